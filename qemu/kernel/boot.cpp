/*
 * Brings a kernel up in a fixed order: serial line, exception handlers, greeting, then the check
 * of the loader's magic. Only after that check is the info address read as a record.
 */
#include "boot.h"

#include "interrupts.h"
#include "machine.h"

namespace ruziru_qemu {

namespace {

// Finds the word anywhere, even inside a longer one; an empty text never matches.
bool Contains(const char* text, const char* word) {
    for (; *text != 0; ++text) {
        uint32_t i = 0;
        while (word[i] != 0 && text[i] == word[i])
            ++i;
        if (word[i] == 0) return true;
    }
    return false;
}

}  // namespace

const MultibootInfo& Boot(uint32_t magic, uint32_t info, const char* greeting) {
    SerialStart();
    InstallExceptionHandlers();
    SerialText(greeting);
    if (magic != kMultibootLoaderMagic) {
        SerialText("{\"refused\":\"not started by a multiboot loader\"}\n");
        ExitMachine(kExitRefused);
    }
    const auto& record = *reinterpret_cast<const MultibootInfo*>(static_cast<uintptr_t>(info));
    // The flag comes first, because without it the command line field holds no valid address.
    if ((record.flags & MultibootInfo::kHasCommandLine) != 0 &&
        Contains(reinterpret_cast<const char*>(static_cast<uintptr_t>(record.command_line)),
                 "raise-exception"))
        __asm__ volatile("ud2");
    return record;
}

}  // namespace ruziru_qemu
