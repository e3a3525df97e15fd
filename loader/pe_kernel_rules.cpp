/*
 * Tests an opened image against the kernel-mode rules and returns the first one it breaks,
 * whole-image rules before sections.
 */
#include "loader/pe_kernel_rules.h"

namespace pe {

Error CheckKernelImage(const Image& image) {
    const Headers& h = image.headers();
    Error e;
    if ((h.characteristics & Headers::kDll) == 0) {
        e.reason = "not a DLL";
    } else if ((h.characteristics & Headers::kRelocsStripped) != 0) {
        e.reason =
            "its base relocations are stripped, so it cannot be moved from its preferred base";
    } else if (h.subsystem != Headers::kSubsystemNative) {
        e.reason = "its subsystem is {d0}, not native (1)";
        e.value[0] = h.subsystem;
    } else if (h.entry_point >= h.image_size) {
        // Kept apart from the next case so that an address beyond the image is reported as such.
        e.reason = "its entry point {x0} lies outside the image";
        e.value[0] = h.entry_point;
    } else if (h.entry_point != 0) {
        e.reason = "it has an entry point ({x0}), which this loader would not run";
        e.value[0] = h.entry_point;
    } else if (image.directory(kTlsDirectory).size != 0) {
        e.reason = "it has a TLS directory, whose callbacks this loader would not run";
    }
    if (!e.ok()) return e;
    constexpr uint32_t kWriteExecute = Section::kWrite | Section::kExecute;
    for (uint32_t i = 0; i < h.section_count; ++i) {
        const Section s = image.section(i);
        // Both bits must be set together: code that is executable alone and data that is writable
        // alone pass. An empty section occupies no memory, so its flags do not count.
        if (!s.empty() && (s.characteristics & kWriteExecute) == kWriteExecute) {
            e.reason = "{s0} is writable and executable";
            e.section[0] = s.label;
            return e;
        }
    }
    return e;
}

}  // namespace pe
