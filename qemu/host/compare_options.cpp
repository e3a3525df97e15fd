#include "compare_options.h"

#include <optional>

#include "board/option_reading.h"

namespace ruziru_qemu {

namespace {

struct Option {
    const char* name;
    bool takes_value;
};

// The board options that change the board, not the PC the emulators stand for; their values are
// read by the board's one reading of them, as the tool's are.
constexpr Option kOptions[] = {
    {"--bus-ns", true},           {"--timer-fault", true}, {"--memory-timing", true},
    {"--memory-type-bits", true}, {"--board-state", true}, {"--memory", true},
    {"--number", true},           {"--text", true},        {"--tv-fault", true},
    {"--blanking-stuck", false},  {"--store-fault", true},
};

const Option* Find(const std::string& name) {
    for (const Option& option : kOptions)
        if (name == option.name) return &option;
    return nullptr;
}

}  // namespace

bool IsCompareBoardOption(const std::string& name, bool& takes_value) {
    const Option* option = Find(name);
    if (option == nullptr) return false;
    takes_value = option->takes_value;
    return true;
}

std::vector<std::string> CompareBoardOptionNames() {
    std::vector<std::string> names;
    for (const Option& option : kOptions)
        names.emplace_back(option.name);
    return names;
}

void ApplyBoardOption(board::BoardOptions& options, const std::string& name,
                      const std::string& value) {
    const Option* option = Find(name);
    if (option == nullptr) throw OptionError(name + ": not a board option the comparison takes");
    try {
        board::SetBoardOption(
            options, name, option->takes_value ? std::optional<std::string>(value) : std::nullopt);
    } catch (const board::OptionError& e) {
        throw OptionError(e.what());
    }
}

}  // namespace ruziru_qemu
