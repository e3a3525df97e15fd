#include "compare_options.h"

#include <fmt/format.h>

#include <cstdlib>

namespace ruziru_qemu {

namespace {

constexpr uint32_t kMinBusNs = 10;
constexpr uint32_t kMaxBusNs = 100000;

uint32_t Number(const std::string& name, const std::string& text) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    if (text.empty() || text[0] == '-' || *end != '\0' || value > 0xFFFFFFFFull)
        throw OptionError(fmt::format("{}: expected a 32-bit number, got '{}'", name, text));
    return static_cast<uint32_t>(value);
}

std::pair<std::string, std::string> NameAndValue(const std::string& name, const std::string& item) {
    const size_t at = item.find('=');
    if (at == std::string::npos || at == 0)
        throw OptionError(fmt::format("{}: expected NAME=VALUE, got '{}'", name, item));
    return {item.substr(0, at), item.substr(at + 1)};
}

struct Option {
    const char* name;
    bool takes_value;
    void (*apply)(board::BoardOptions& o, const std::string& name, const std::string& value);
};

// clang-format off
constexpr Option kOptions[] = {
    {"--bus-ns", true, [](board::BoardOptions& o, const std::string& n, const std::string& v) {
         o.bus_ns = Number(n, v);
         if (o.bus_ns < kMinBusNs || o.bus_ns > kMaxBusNs)
             throw OptionError(fmt::format("{}: {} is not 10 to 100000", n, o.bus_ns));
     }},
    {"--memory-timing", true, [](board::BoardOptions& o, const std::string& n,
                                 const std::string& v) { o.memory_timing = Number(n, v); }},
    {"--memory-type-bits", true, [](board::BoardOptions& o, const std::string& n,
                                    const std::string& v) {
         o.memory_type_bits = Number(n, v);
         if ((o.memory_type_bits & ~0x18u) != 0)
             throw OptionError(fmt::format("{}: only bits 3 and 4 (0x18) may be set", n));
     }},
    {"--board-state", true, [](board::BoardOptions& o, const std::string& n,
                               const std::string& v) {
         const uint32_t state = Number(n, v);
         if (state > 0xFF) throw OptionError(fmt::format("{}: {:#x} is not a byte", n, state));
         o.board_state = static_cast<uint8_t>(state);
     }},
    {"--memory", true, [](board::BoardOptions& o, const std::string& n, const std::string& v) {
         std::string digits = v;
         uint32_t unit = 1;
         if (!digits.empty() && (digits.back() == 'K' || digits.back() == 'k')) unit = 1u << 10;
         if (!digits.empty() && (digits.back() == 'M' || digits.back() == 'm')) unit = 1u << 20;
         if (unit != 1) digits.pop_back();
         const uint64_t bytes = uint64_t{Number(n, digits)} * unit;
         if (bytes > 0xFFFFFFFFull) throw OptionError(fmt::format("{}: {} is too large", n, v));
         o.memory_size = static_cast<uint32_t>(bytes);
     }},
    {"--number", true, [](board::BoardOptions& o, const std::string& n, const std::string& v) {
         auto [name, value] = NameAndValue(n, v);
         o.numbers.emplace_back(name, Number(n + " " + name, value));
     }},
    {"--text", true, [](board::BoardOptions& o, const std::string& n, const std::string& v) {
         o.texts.push_back(NameAndValue(n, v));
     }},
    {"--tv-fault", true, [](board::BoardOptions& o, const std::string& n, const std::string& v) {
         if (v == "nak") {
             o.tv_fault = {board::TvFaultKind::Nak, 0};
         } else if (v == "sda-low") {
             o.tv_fault = {board::TvFaultKind::SdaLow, 0};
         } else if (v.starts_with("forget:")) {
             const uint32_t reg = Number(n, v.substr(7));
             if (reg > 0xFF) throw OptionError(fmt::format("{}: {} is not a register", n, reg));
             o.tv_fault = {board::TvFaultKind::Forget, static_cast<uint8_t>(reg)};
         } else {
             throw OptionError(fmt::format("{}: expected nak, forget:REG or sda-low", n));
         }
     }},
    {"--blanking-stuck", false, [](board::BoardOptions& o, const std::string&,
                                   const std::string&) { o.blanking_stuck = true; }},
    {"--store-fault", true, [](board::BoardOptions& o, const std::string& n,
                               const std::string& v) {
         if (v != "reads" && v != "writes")
             throw OptionError(fmt::format("{}: expected reads or writes", n));
         o.store_fault = v == "reads" ? board::StoreFault::Reads : board::StoreFault::Writes;
     }},
    {"--timer-fault", true, [](board::BoardOptions& o, const std::string& n,
                               const std::string& v) {
         if (v != "frozen" && v != "backwards")
             throw OptionError(fmt::format("{}: expected frozen or backwards", n));
         o.timer_fault = v == "frozen" ? board::TimerFault::Frozen : board::TimerFault::Backwards;
     }},
};
// clang-format on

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
    option->apply(options, name, value);
}

}  // namespace ruziru_qemu
