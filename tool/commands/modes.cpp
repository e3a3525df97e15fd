// modes: EnumerateModes, sized first and then filled, as a display driver calls it.
#include <fmt/format.h>

#include <string>
#include <vector>

#include "arg_parser.h"
#include "command.h"
#include "session.h"

namespace {

using json = nlohmann::ordered_json;

constexpr uint32_t kDescriptorBytes = sizeof(ModeDescriptor);

std::string DescriptorLine(const ModeDescriptor& d) {
    const uint32_t* w = d.Words;
    return fmt::format("  {:3}  {:4} x {:<4} {:3} Hz  line {:5} bytes ({} pixels), {} lines\n",
                       w[1], w[2], w[3], w[7], w[4], w[17], w[18]);
}

// One block per depth, in the order the library reports them.
std::string ModesText(int32_t result, const std::vector<ModeDescriptor>& modes) {
    std::string text = fmt::format("EnumerateModes: {}\n", result);
    size_t i = 0;
    while (i < modes.size()) {
        const uint32_t bits = modes[i].Words[6];
        size_t end = i;
        while (end < modes.size() && modes[end].Words[6] == bits)
            ++end;
        text += fmt::format("{} bits per pixel: {} modes\n", bits, end - i);
        for (; i < end; ++i)
            text += DescriptorLine(modes[i]);
    }
    return text;
}

tool::CommandResult RunModes(tool::Session& session, const tool::Args& args) {
    tool::ArgParser parser("modes", args);
    parser.done();
    std::vector<ModeDescriptor> modes;
    int32_t result = session.Call(RuziruEnumerateModes, 0, nullptr);
    if (result > 0) {
        modes.resize(static_cast<size_t>(result));
        result = session.Call(RuziruEnumerateModes,
                              static_cast<uint32_t>(modes.size()) * kDescriptorBytes, modes.data());
        if (result < 0) modes.clear();
        if (result >= 0 && static_cast<size_t>(result) < modes.size())
            modes.resize(static_cast<size_t>(result));
    }
    json list = json::array();
    for (const ModeDescriptor& d : modes)
        list.push_back({{"words", std::vector<uint32_t>(std::begin(d.Words), std::end(d.Words))}});
    return {{{"result", result}, {"modes", list}}, ModesText(result, modes), 0};
}

const tool::Registrar kModes({"modes", "modes", "EnumerateModes: every mode the adapter offers",
                              tool::UsesBoard::Yes, tool::Where::Everywhere, RunModes});

}  // namespace
