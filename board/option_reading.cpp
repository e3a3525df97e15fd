/*
 * Turns command-line words into BoardOptions through one table, kOptions, whose rows hold an
 * option's name, whether it takes a value and the setter that parses and stores it.
 * ReadBoardOptions splits the words into names and values and refuses repeats, then hands them on
 * to SetBoardOption, which finds the row, checks that a value is present or absent as the row
 * says, and runs the setter. Number parsing is layered: ReadDigits and ReadUnsigned return nothing
 * on bad input, and their callers turn that into an OptionError that names the option.
 */
#include "board/option_reading.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>
#include <set>

#include "files/echo.h"

namespace board {

namespace {

using files::Echo;

// Both limits are accepted values. The error text of --bus-ns spells them out, so change the two
// together.
constexpr uint32_t kMinBusNs = 10;
constexpr uint32_t kMaxBusNs = 100000;
constexpr uint32_t kMemoryTypeBits = 0x18;  // the only bits of 0x100000 the option sets

std::string Hex(uint32_t value) {
    // The longest result, 0xffffffff, takes 10 characters and a NUL.
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

std::string Upper(std::string text) {
    // The unsigned char parameter matters: toupper is undefined for a negative value other than
    // EOF, which a plain char above 0x7F could be.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The words of an option that takes one of a few, each with what it sets, read in any case.
template <typename T>
struct Word {
    const char* word;
    T value;
};

constexpr Word<TvConnection> kTvConnections[] = {{"NONE", TvConnection::None},
                                                 {"A", TvConnection::A},
                                                 {"B", TvConnection::B},
                                                 {"BOTH", TvConnection::Both}};
constexpr Word<PowerOn> kPowerOn[] = {{"graphics", PowerOn::Graphics}, {"text", PowerOn::Text}};
constexpr Word<StoreFault> kStoreFaults[] = {{"reads", StoreFault::Reads},
                                             {"writes", StoreFault::Writes}};
constexpr Word<TimerFault> kTimerFaults[] = {{"frozen", TimerFault::Frozen},
                                             {"backwards", TimerFault::Backwards}};

template <typename T, size_t N>
T WordValue(const Word<T> (&words)[N], std::string_view option, const std::string& text) {
    // The list for the error message grows while the words are tried, and is dropped when one
    // matches. The separator depends on the position, which gives "NONE, A, B or BOTH" for four
    // words and "graphics or text" for two.
    std::string listed;
    for (size_t i = 0; i < N; ++i) {
        if (Upper(text) == Upper(words[i].word)) return words[i].value;
        listed += (i == 0 ? "" : i + 1 == N ? " or " : ", ") + std::string(words[i].word);
    }
    throw OptionError(std::string(option) + ": '" + Echo(text) + "' is not one of " + listed);
}

// Splits at the first '=', so the value may hold more of them: "A=b=c" gives "A" and "b=c". An
// empty name is refused; an empty value is passed on, and it is up to the caller whether that is
// acceptable.
std::pair<std::string, std::string> NameAndValue(const std::string& item, const char* option) {
    const size_t at = item.find('=');
    if (at == std::string::npos || at == 0)
        throw OptionError(std::string(option) + ": expected NAME=VALUE, got '" + Echo(item) + "'");
    return {item.substr(0, at), item.substr(at + 1)};
}

TvFault ReadTvFault(const std::string& text) {
    // The keywords are compared in lower case, while the original text is kept for the messages
    // and for the register number.
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "nak") return {TvFaultKind::Nak, 0};
    if (lower == "sda-low") return {TvFaultKind::SdaLow, 0};
    // The prefix is 7 characters long, hence substr(7): "forget:0x1F" gives register 31. The range
    // is checked before the cast, which would otherwise turn 256 into 0.
    if (lower.starts_with("forget:")) {
        const uint32_t reg = ReadOptionNumber(text.substr(7), "--tv-fault forget:REG");
        if (reg > 0xFF)
            throw OptionError("--tv-fault: register " + std::to_string(reg) +
                              " is not an 8-bit number");
        return {TvFaultKind::Forget, static_cast<uint8_t>(reg)};
    }
    throw OptionError("--tv-fault: expected nak, forget:REG or sda-low, got '" + Echo(text) + "'");
}

using Setter = void (*)(BoardOptions& options, const std::string& value);

struct Option {
    const char* name;
    bool takes_value;
    // A plain function pointer, so the lambdas in the table must capture nothing. An option that
    // takes no value gets an empty string here and ignores it.
    Setter set;
};

// Every board option with what its value sets, in the order of the tool's help.
const Option kOptions[] = {
    {"--memory", true,
     [](BoardOptions& o, const std::string& v) { o.memory_size = ReadMemorySize(v); }},
    {"--no-monitor", false, [](BoardOptions& o, const std::string&) { o.monitor = false; }},
    {"--no-tv", false, [](BoardOptions& o, const std::string&) { o.tv_encoder = false; }},
    {"--tv-connected", true,
     [](BoardOptions& o, const std::string& v) {
         o.tv_connected = WordValue(kTvConnections, "--tv-connected", v);
     }},
    {"--memory-type-bits", true,
     [](BoardOptions& o, const std::string& v) {
         o.memory_type_bits = ReadOptionNumber(v, "--memory-type-bits");
         // Refuses a value with a bit outside the mask: 0x10 passes, 0x20 does not.
         if ((o.memory_type_bits & ~kMemoryTypeBits) != 0)
             throw OptionError("--memory-type-bits: only bits 3 and 4 (0x18) may be set, got " +
                               Hex(o.memory_type_bits));
     }},
    {"--memory-timing", true,
     [](BoardOptions& o, const std::string& v) {
         o.memory_timing = ReadOptionNumber(v, "--memory-timing");
     }},
    {"--board-state", true,
     [](BoardOptions& o, const std::string& v) {
         // Read at full width first, so that 0x100 is refused instead of being narrowed to 0.
         const uint32_t state = ReadOptionNumber(v, "--board-state");
         if (state > 0xFF) throw OptionError("--board-state: " + Hex(state) + " is not a byte");
         o.board_state = static_cast<uint8_t>(state);
     }},
    {"--bus-ns", true,
     [](BoardOptions& o, const std::string& v) {
         o.bus_ns = ReadOptionNumber(v, "--bus-ns");
         if (o.bus_ns < kMinBusNs || o.bus_ns > kMaxBusNs)
             throw OptionError("--bus-ns must be 10 to 100000, got " + std::to_string(o.bus_ns));
     }},
    {"--power-on", true,
     [](BoardOptions& o, const std::string& v) {
         o.power_on = WordValue(kPowerOn, "--power-on", v);
     }},
    {"--record-mode-sets", false,
     [](BoardOptions& o, const std::string&) { o.record_mode_sets = true; }},
    {"--registry", true, [](BoardOptions& o, const std::string& v) { o.registry_path = v; }},
    {"--number", true,
     [](BoardOptions& o, const std::string& v) {
         // The name joins the option in the message prefix, so that a bad value among several
         // --number options can be traced to its entry. Entries are appended, and the miniport
         // applies them in this order.
         auto [name, value] = NameAndValue(v, "--number");
         o.numbers.emplace_back(name, ReadOptionNumber(value, "--number " + name));
     }},
    {"--text", true,
     [](BoardOptions& o, const std::string& v) { o.texts.push_back(NameAndValue(v, "--text")); }},
    {"--tv-fault", true,
     [](BoardOptions& o, const std::string& v) { o.tv_fault = ReadTvFault(v); }},
    {"--blanking-stuck", false,
     [](BoardOptions& o, const std::string&) { o.blanking_stuck = true; }},
    {"--store-fault", true,
     [](BoardOptions& o, const std::string& v) {
         o.store_fault = WordValue(kStoreFaults, "--store-fault", v);
     }},
    {"--timer-fault", true,
     [](BoardOptions& o, const std::string& v) {
         o.timer_fault = WordValue(kTimerFaults, "--timer-fault", v);
     }},
    {"--trace", true, [](BoardOptions& o, const std::string& v) { o.trace_path = v; }},
    {"--vcd", true, [](BoardOptions& o, const std::string& v) { o.vcd_path = v; }},
};

// The match is exact and case-sensitive, unlike that of the option words. The result points into
// the static table, so it stays valid; null means an unknown name.
const Option* FindOption(std::string_view name) {
    for (const Option& option : kOptions)
        if (name == option.name) return &option;
    return nullptr;
}

// These are the options whose setters append to a list; the others set a single field. A new
// option that appends must be named here too, or its second use is refused.
bool Repeatable(std::string_view name) {
    return name == "--number" || name == "--text";
}

}  // namespace

// Accepts digits alone: a sign, a space or an empty text gives nothing. Letters count as digits
// only in base 16.
std::optional<uint64_t> ReadDigits(std::string_view text, unsigned base) {
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        // Tests for overflow before it can happen, by rearranging value * base + digit <= max. In
        // decimal with value 1844674407370955161, a next digit of 5 just reaches the 64-bit
        // maximum, and 6 is refused.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / base) return std::nullopt;
        value = value * base + digit;
    }
    return value;
}

std::optional<uint64_t> ReadUnsigned(std::string_view text) {
    // A leading zero without x stays decimal, so "010" is ten. A bare "0x" leaves no digits and is
    // refused.
    if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return ReadDigits(text.substr(2), 16);
    return ReadDigits(text, 10);
}

uint32_t ReadOptionNumber(const std::string& text, const std::string& what) {
    const auto value = ReadUnsigned(text);
    if (!value)
        throw OptionError(what + ": '" + Echo(text) + "' is not a number (decimal or 0x hex)");
    if (*value > std::numeric_limits<uint32_t>::max())
        throw OptionError(what + ": " + Echo(text) + " does not fit 32 bits");
    return static_cast<uint32_t>(*value);
}

uint32_t ReadMemorySize(const std::string& text) {
    const std::string what = "memory size";
    // Must come before text.back(), which is undefined on an empty string.
    if (text.empty()) throw OptionError(what + ": '' is not a number (decimal or 0x hex)");
    uint64_t unit = 1;
    std::string digits = text;
    const char last = text.back();
    if (last == 'K' || last == 'k') unit = uint64_t{1} << 10;
    if (last == 'M' || last == 'm') unit = uint64_t{1} << 20;
    // The suffix is cut before parsing, and hex works with it too: "4M" gives 4194304 and "0x400K"
    // gives 1048576. A lone "K" leaves no digits and is refused below.
    if (unit != 1) digits.pop_back();
    const auto value = ReadUnsigned(digits);
    if (!value) throw OptionError(what + ": '" + Echo(text) + "' is not bytes, nK or nM");
    // Dividing the limit avoids overflowing the product. With M the quotient is 4095, so 4095M is
    // accepted and 4096M refused.
    if (*value > std::numeric_limits<uint32_t>::max() / unit)
        throw OptionError(what + ": " + Echo(text) + " does not fit 32 bits");
    return static_cast<uint32_t>(*value * unit);
}

// Applies one option to options that may already hold others. Repeats are not checked here: a
// second call for a single field overwrites the first.
void SetBoardOption(BoardOptions& options, std::string_view name,
                    const std::optional<std::string>& value) {
    const Option* option = FindOption(name);
    if (option == nullptr) throw OptionError("'" + Echo(name) + "' is not a board option");
    if (option->takes_value && !value) throw OptionError(std::string(name) + " needs a value");
    if (!option->takes_value && value) throw OptionError(std::string(name) + " takes no value");
    // An absent value and an empty one differ in the checks above, but reach the setter alike as
    // an empty string.
    option->set(options, value.value_or(""));
}

BoardOptions ReadBoardOptions(const std::vector<std::string>& words) {
    BoardOptions options;
    std::set<std::string, std::less<>> given;
    for (size_t i = 0; i < words.size(); ++i) {
        std::string name = words[i];
        std::optional<std::string> value;
        const size_t equals = name.find('=');
        // The first '=' ends the name, so "--number=Foo=1" gives "--number" and "Foo=1". The value
        // is copied out before resize cuts it off.
        if (name.starts_with("--") && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        const Option* option = FindOption(name);
        if (option != nullptr && option->takes_value && !value) {
            if (i + 1 == words.size()) throw OptionError(name + " needs a value");
            // The next word is taken as the value whatever it looks like, even if it starts with
            // "--", and the index moves past it.
            value = words[++i];
        }
        // Both spellings, "--memory 4M" and "--memory=4M", count as the same name here. An unknown
        // name skips these checks and is refused by SetBoardOption.
        if (option != nullptr && !Repeatable(name) && !given.insert(name).second)
            throw OptionError(name + " is given twice");
        SetBoardOption(options, name, value);
    }
    return options;
}

}  // namespace board
