// modes: EnumerateModes, sized first and then filled, as a display driver calls it.
#include <fmt/format.h>

#include <string>
#include <vector>

#include "arg_parser.h"
#include "command.h"
#include "mode_enumeration.h"
#include "modes/matching.h"
#include "modes/mode_table.h"
#include "session.h"

namespace {

using json = nlohmann::ordered_json;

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

// The row a match of the descriptor's mode (its width, height, depth and rate) gets: for a mode
// that does not fit, another resolution, since matching passes it over instead of refusing.
// MatchMode makes no port access and leaves the context as it found it. -1: none.
int32_t MatchedRow(TimingContext* context, const ModeDescriptor& d) {
    const uint32_t bits = d.Words[6] == 15 ? 16 : d.Words[6];
    ModeRequest request{d.Words[2], d.Words[3], bits, 0, 0, 0, d.Words[7], 0};
    int32_t row = -1;
    if (ruziru::MatchMode(context, row, request) < 0) return -1;
    return row;
}

std::string ServedInstead(int32_t row) {
    if (row < 0 || static_cast<uint32_t>(row) >= ruziru::kModeRows)
        return "  * too large: no mode serves it";
    const ruziru::ModeEntry& e = ruziru::ModeTable[static_cast<uint32_t>(row)];
    return fmt::format("  * too large: a match serves {}x{} instead (row {})", e.Width, e.Height,
                       row);
}

std::string DescriptorLine(const ModeDescriptor& d, bool fits, int32_t matched) {
    const uint32_t* w = d.Words;
    return fmt::format("  {:3}  {:4} x {:<4} {:3} Hz  line {:5} bytes ({} pixels), {} lines{}\n",
                       w[1], w[2], w[3], w[7], w[4], w[17], w[18],
                       fits ? "" : ServedInstead(matched));
}

// One block per depth, in the order the library reports them.
std::string ModesText(TimingContext& context, int32_t result,
                      const std::vector<ModeDescriptor>& modes) {
    std::string text = fmt::format("EnumerateModes: {}\n", result);
    size_t i = 0;
    size_t refused = 0;
    while (i < modes.size()) {
        const uint32_t bits = modes[i].Words[6];
        size_t end = i;
        while (end < modes.size() && modes[end].Words[6] == bits)
            ++end;
        text += fmt::format("{} bits per pixel: {} modes\n", bits, end - i);
        for (; i < end; ++i) {
            const bool fits = FitsMemory(context, modes[i]);
            refused += fits ? 0 : 1;
            text += DescriptorLine(modes[i], fits, fits ? -1 : MatchedRow(&context, modes[i]));
        }
    }
    if (refused > 0)
        text += fmt::format(
            "* {} mode{} offered that {} not fit the video memory (less the reservation): "
            "EnumerateModes does not test the memory; a match passes {} over without a "
            "refusal, serves another resolution that fits (the line names it) and answers 1, "
            "matched with changes\n",
            refused, refused == 1 ? "" : "s", refused == 1 ? "does" : "do",
            refused == 1 ? "it" : "them");
    return text;
}

tool::CommandResult RunModes(tool::Session& session) {
    const auto [result, modes] = tool::EnumerateModes(session);
    TimingContext& context = *session.context();
    if (!session.json()) return {nullptr, ModesText(context, result, modes), 0};
    json list = json::array();
    for (const ModeDescriptor& d : modes)
        list.push_back({{"words", std::vector<uint32_t>(std::begin(d.Words), std::end(d.Words))},
                        {"fits_memory", FitsMemory(context, d)},
                        {"matched_row", MatchedRow(&context, d)}});
    return {{{"result", result}, {"modes", list}}, {}, 0};
}

tool::Invocation ParseModes(tool::ArgParser& parser) {
    parser.epilog(
        "A mode marked * does not fit the video memory (less the reservation): EnumerateModes "
        "does not\ntest the memory, and a match of it is not refused but serves another "
        "resolution, named on the\nline, answering 1 (matched with changes). The rates are the "
        "rows' (50 Hz rows reported as 60).\n");
    parser.done();
    return tool::Invoke(RunModes);
}

const tool::Registrar kModes({"modes", "modes", "EnumerateModes: every mode the adapter offers",
                              tool::UsesBoard::Yes, tool::Where::Everywhere,
                              tool::Settings::OnlyRead, ParseModes});

}  // namespace
