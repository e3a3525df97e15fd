// modes: EnumerateModes, sized first and then filled, as a display driver calls it.
#include <fmt/format.h>

#include <string>
#include <vector>

#include "arg_parser.h"
#include "command.h"
#include "session.h"

namespace {

using json = nlohmann::ordered_json;

// The fill call takes its buffer size in bytes, so RunModes multiplies the descriptor count by
// this.
constexpr uint32_t kDescriptorBytes = sizeof(ModeDescriptor);

// Whether matching can grant the descriptor's mode: EnumerateModes does not test the memory,
// MatchMode does: the lines of the mode's pitch that fit MemorySize - ReservedBytes, less
// ReservedLines, must cover its height, else it passes the resolution over.
bool FitsMemory(const TimingContext& c, const ModeDescriptor& d) {
    const uint32_t pitch = d.Words[4];
    // A zero pitch would divide by zero below, and a reservation as large as the memory would wrap
    // the unsigned subtraction or leave nothing.
    if (pitch == 0 || c.ReservedBytes >= c.AdapterInfo.MemorySize) return false;
    const uint32_t lines = (c.AdapterInfo.MemorySize - c.ReservedBytes) / pitch;
    // The first test keeps the subtraction from wrapping. With 4194304 bytes free and a pitch of
    // 2048 there are 2048 lines: reserving 1280 leaves 768, enough for a height of 768, and
    // reserving 1281 does not.
    return lines >= c.ReservedLines && lines - c.ReservedLines >= d.Words[3];
}

std::string DescriptorLine(const ModeDescriptor& d, bool fits) {
    const uint32_t* w = d.Words;
    return fmt::format("  {:3}  {:4} x {:<4} {:3} Hz  line {:5} bytes ({} pixels), {} lines{}\n",
                       w[1], w[2], w[3], w[7], w[4], w[17], w[18],
                       fits ? "" : "  * too large: matching refuses it");
}

// One block per depth, in the order the library reports them.
std::string ModesText(const TimingContext& context, int32_t result,
                      const std::vector<ModeDescriptor>& modes) {
    std::string text = fmt::format("EnumerateModes: {}\n", result);
    size_t i = 0;
    size_t refused = 0;
    while (i < modes.size()) {
        const uint32_t bits = modes[i].Words[6];
        size_t end = i;
        // Only neighbours of equal depth are grouped, so a depth that returned later would get a
        // second block. The first comparison matches modes[i] with itself, so each pass moves on
        // by at least one.
        while (end < modes.size() && modes[end].Words[6] == bits)
            ++end;
        text += fmt::format("{} bits per pixel: {} modes\n", bits, end - i);
        for (; i < end; ++i) {
            const bool fits = FitsMemory(context, modes[i]);
            refused += fits ? 0 : 1;
            text += DescriptorLine(modes[i], fits);
        }
    }
    // Explains the asterisk from DescriptorLine, and so appears only when some line carries it.
    if (refused > 0)
        text += fmt::format(
            "* {} mode{} offered that {} not fit the video memory (less the reservation): "
            "EnumerateModes does not test the memory, a match passes {} over\n",
            refused, refused == 1 ? "" : "s", refused == 1 ? "does" : "do",
            refused == 1 ? "it" : "them");
    return text;
}

tool::CommandResult RunModes(tool::Session& session) {
    std::vector<ModeDescriptor> modes;
    int32_t result = session.Call(RuziruEnumerateModes, 0, nullptr);
    // Zero or a negative result skips the second call and leaves the list empty.
    if (result > 0) {
        modes.resize(static_cast<size_t>(result));
        result = session.Call(RuziruEnumerateModes,
                              static_cast<uint32_t>(modes.size()) * kDescriptorBytes, modes.data());
        // The vector was already sized with zeroed entries; clearing it keeps them from being
        // listed as modes after a failed fill.
        if (result < 0) modes.clear();
        // A fill that reports fewer modes than the sizing call cuts off the unused tail.
        if (result >= 0 && static_cast<size_t>(result) < modes.size())
            modes.resize(static_cast<size_t>(result));
    }
    const TimingContext& context = *session.context();
    json list = json::array();
    for (const ModeDescriptor& d : modes)
        list.push_back({{"words", std::vector<uint32_t>(std::begin(d.Words), std::end(d.Words))},
                        {"fits_memory", FitsMemory(context, d)}});
    // The result is the fill call's when there was one, otherwise the sizing call's. The exit
    // status is 0 even when it is negative.
    return {{{"result", result}, {"modes", list}}, ModesText(context, result, modes), 0};
}

tool::Invocation ParseModes(tool::ArgParser&) {
    return tool::Invoke(RunModes);
}

const tool::Registrar kModes({"modes", "modes", "EnumerateModes: every mode the adapter offers",
                              tool::UsesBoard::Yes, tool::Where::Everywhere,
                              tool::Settings::OnlyRead, ParseModes});

}  // namespace
