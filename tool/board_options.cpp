/*
 * Turns the words of the command line into a CommandLine and supplies the names and help text of
 * the same options. MakeApp declares each option once, bound to a field of a RawOptions, and
 * ParseRaw runs CLI11 to fill those fields. Fill then checks what spans several options and has
 * Convert build the board's settings from the raw texts. ParseCommandLine does this for the words
 * before the command, and AddBoardOptions repeats it over the old and new options together. The
 * name and help queries parse nothing: they build the same app and read its declarations, so a new
 * option needs no second list for them.
 */
#include "board_options.h"

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <cstddef>
#include <memory>
#include <optional>

#include "board/option_reading.h"
#include "cli_checks.h"
#include "echo.h"
#include "help_text.h"
#include "loader/hosted_library.h"

namespace tool {

namespace {

// The help text of --bus-ns spells these two limits out by hand, so a change here needs the same
// change there.
constexpr uint32_t kMinBusNs = 10;
constexpr uint32_t kMaxBusNs = 100000;

// The raw texts of the options, checked and converted once CLI11 has split them.
struct RawOptions {
    // An optional left empty means the option was not given, which is different from one given an
    // empty value: Convert passes the second on and skips the first.
    std::optional<std::string> memory, tv_connected, memory_type_bits, memory_timing, board_state,
        registry, trace, bus_ns, tv_fault, store_fault, vcd, timer_fault, power_on, library,
        library_stack;
    std::vector<std::string> numbers, texts, rest;
    bool no_monitor = false, no_tv = false, json = false, blanking_stuck = false, help = false,
         version = false, record_mode_sets = false;
};

// The words of an option that takes one of a few, each with what it sets; the checked
// transformer passes the word on spelt as here, whatever letter case was typed.
template <typename T>
struct Word {
    const char* word;
    T value;
};

// Only the words of these tables reach the parser and the help. Convert hands the chosen word on
// as text, so a spelling added here must also be one that board::SetBoardOption reads.
constexpr Word<board::TvConnection> kTvConnections[] = {{"NONE", board::TvConnection::None},
                                                        {"A", board::TvConnection::A},
                                                        {"B", board::TvConnection::B},
                                                        {"BOTH", board::TvConnection::Both}};
constexpr Word<board::PowerOn> kPowerOn[] = {{"graphics", board::PowerOn::Graphics},
                                             {"text", board::PowerOn::Text}};
constexpr Word<board::StoreFault> kStoreFaults[] = {{"reads", board::StoreFault::Reads},
                                                    {"writes", board::StoreFault::Writes}};
constexpr Word<board::TimerFault> kTimerFaults[] = {{"frozen", board::TimerFault::Frozen},
                                                    {"backwards", board::TimerFault::Backwards}};

// Taking the array by reference lets the compiler deduce N, so a table can grow without a count to
// update. The words keep the table's order, which is the order the help shows them in.
template <typename T, size_t N>
std::vector<std::string> WordsOf(const Word<T> (&words)[N]) {
    std::vector<std::string> out;
    for (const Word<T>& w : words)
        out.push_back(w.word);
    return out;
}

// The group of the options that are not about the board: the help lists it apart.
constexpr const char* kToolOptions = "the tool";

// The options in the groups the help shows them in. Each registration below joins the group
// named last.
std::unique_ptr<CLI::App> MakeApp(RawOptions& raw) {
    // The app holds references to raw's fields and writes to them during the parse, so raw has to
    // outlive it and stay in place. The callers declare raw before the app for this reason.
    auto app = std::make_unique<CLI::App>("", "ruziru");
    // Called without a name, this removes CLI11's built-in help flag. -h and --help can then be
    // declared below as an ordinary flag that sets raw.help, where the built-in one would end the
    // parse with an exception.
    app->set_help_flag();
    // The lambdas capture this by reference and read it at each call, so moving a registration
    // past an assignment to group moves it to another section of the help.
    std::string group;
    // An option of this kind given twice is an error, not a silent choice of the last value.
    // AddBoardOptions relies on it: --bus-ns 10 before the command and --bus-ns 20 after it are
    // parsed as one list and refused.
    auto value = [&](const char* name, std::optional<std::string>& out, const char* type,
                     const char* what) -> CLI::Option* {
        return app->add_option(name, out, what)
            ->type_name(type)
            ->multi_option_policy(CLI::MultiOptionPolicy::Throw)
            ->group(group);
    };
    // A vector option in CLI11 would otherwise go on taking the words after its first value. With
    // one value per use, "--number A=1 set" leaves "set" to be the command, while "--number A=1
    // --number B=2" still collects both items in order.
    auto repeated = [&](const char* name, std::vector<std::string>& out, const char* type,
                        const char* what) {
        app->add_option(name, out, what)
            ->type_name(type)
            ->allow_extra_args(false)
            ->take_all()
            ->group(group);
    };
    auto flag = [&](const char* name, bool& out, const char* what) {
        app->add_flag(name, out, what)->group(group);
    };
    // The words joined by bars become the value's type name, so --store-fault is shown as taking
    // reads|writes. The joined string is a temporary, which is enough because type_name keeps its
    // own copy.
    auto choice = [&](const char* name, std::optional<std::string>& out,
                      const std::vector<std::string>& words, const char* what) {
        value(name, out, fmt::format("{}", fmt::join(words, "|")).c_str(), what)
            ->transform(OneOf(words));
    };
    group = kToolOptions;
    flag("-h,--help", raw.help, "this text; ruziru COMMAND --help explains a command");
    flag("--version", raw.version, "the version, one line");
    group = "the board";
    value("--memory", raw.memory, "SIZE",
          "the video memory the miniport reports: bytes, or with K or M (8M); it replaces a "
          "HardwareInformation.MemorySize of the --registry file (said on stderr), which only "
          "--number sets");
    flag("--no-monitor", raw.no_monitor, "no monitor: the DAC comparator trips as without a load");
    flag("--no-tv", raw.no_tv, "no TV encoder: nothing answers at bus address 0x75 (0xEA/0xEB)");
    choice("--tv-connected", raw.tv_connected, WordsOf(kTvConnections),
           "what the encoder's connection sensing finds (BOTH)");
    value("--memory-type-bits", raw.memory_type_bits, "N",
          "bits 3 and 4 of window register 0x100000 (0x18)");
    value("--memory-timing", raw.memory_timing, "N",
          "power-on value of window register 0x100204 (0xC1015173)");
    value("--board-state", raw.board_state, "N", "the board state byte at start (0)");
    // The transform runs before the check, so the range is tested on the number as read and not on
    // the text as typed.
    value("--bus-ns", raw.bus_ns, "N", "virtual time of one port access, 10 to 100000 ns (1000)")
        ->transform(NumberReading("--bus-ns"))
        ->check(InRange(kMinBusNs, kMaxBusNs));
    choice("--power-on", raw.power_on, WordsOf(kPowerOn),
           "the VGA at start: the firmware's 640x480 graphics, or a PC BIOS's 80x25 text "
           "(graphics)");
    flag("--record-mode-sets", raw.record_mode_sets,
         "the miniport records mode sets and answers them without programming the board");
    group = "the settings store";
    value("--registry", raw.registry, "FILE",
          "the settings store as a .reg file: read at start when it exists, rewritten after "
          "every write");
    repeated("--number", raw.numbers, "NAME=VALUE",
             "a 4-byte number put in the store before start (decimal or 0x hex)");
    repeated("--text", raw.texts, "NAME=TEXT", "a text value put in the store before start");
    group = "faults";
    value("--tv-fault", raw.tv_fault, "nak|forget:REG|sda-low",
          "the encoder does not acknowledge, does not keep register REG, or holds the data line "
          "low");
    flag("--blanking-stuck", raw.blanking_stuck, "the display never leaves blanking");
    choice("--store-fault", raw.store_fault, WordsOf(kStoreFaults),
           "the miniport fails every settings read, or every settings write");
    choice("--timer-fault", raw.timer_fault, WordsOf(kTimerFaults),
           "channel 2 of the interval timer stands still at its loaded count, or counts upward");
    group = "output";
    flag("--json", raw.json, "JSON on stdout instead of tables");
    value("--trace", raw.trace, "FILE", "every port access, one line each (- for stdout)");
    value("--vcd", raw.vcd, "FILE", "the two-wire bus lines as a VCD waveform (- for stdout)");
    group = "the library";
    value("--library", raw.library, "FILE",
          "every library call through the kernel-mode DLL FILE (ruziru.dll of the nt build), "
          "loaded and run on the board; i386 build only");
    value("--library-stack", raw.library_stack, "SIZE",
          "the stack each call of the DLL runs on, as a kernel thread's: bytes, or with K "
          "(12K), a multiple of 4K from 4K to 1M; running out of it ends the command");
    // Parsing stops at the first word that is no option or option value, and that word and
    // everything after it are kept for remaining(). Without this CLI11 would reject the command
    // name as an unexpected argument.
    app->prefix_command();
    return app;
}

// The options' values as the board reads them: the same meanings as for the board's C
// interface. CLI11 has split them and checked the choices and ranges it shows in the help.
board::BoardOptions Convert(const RawOptions& raw) {
    // Starts from the defaults every time, so the result depends on raw alone and nothing carries
    // over from an earlier conversion. Options apply in the order written below, whatever order
    // they were typed in; only repeated --number and --text items keep their typed order among
    // themselves.
    board::BoardOptions b;
    auto set = [&](const char* name, const std::optional<std::string>& value) {
        if (value) board::SetBoardOption(b, name, value);
    };
    auto flag = [&](const char* name, bool on) {
        if (on) board::SetBoardOption(b, name, std::nullopt);
    };
    try {
        set("--memory", raw.memory);
        flag("--no-monitor", raw.no_monitor);
        flag("--no-tv", raw.no_tv);
        set("--tv-connected", raw.tv_connected);
        set("--memory-type-bits", raw.memory_type_bits);
        set("--memory-timing", raw.memory_timing);
        set("--board-state", raw.board_state);
        set("--registry", raw.registry);
        for (const std::string& item : raw.numbers)
            set("--number", item);
        for (const std::string& item : raw.texts)
            set("--text", item);
        set("--trace", raw.trace);
        set("--bus-ns", raw.bus_ns);
        set("--tv-fault", raw.tv_fault);
        flag("--blanking-stuck", raw.blanking_stuck);
        set("--store-fault", raw.store_fault);
        set("--vcd", raw.vcd);
        set("--timer-fault", raw.timer_fault);
        set("--power-on", raw.power_on);
        flag("--record-mode-sets", raw.record_mode_sets);
    } catch (const board::OptionError& e) {
        // Callers have one kind of exception to handle, whether CLI11 or the board's own reading
        // refused the value.
        throw UsageError(e.what());
    }
    return b;
}

}  // namespace

namespace {

// The board options of args, up to the first word that is none (the command).
void ParseRaw(std::unique_ptr<CLI::App>& app, RawOptions& raw, const Args& args) {
    app = MakeApp(raw);
    // CLI11's parse of a vector takes its words from the back, so the list must be given in
    // reverse: "--json set" goes in as "set", "--json".
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app->parse(reversed);
    } catch (const CLI::ParseError& e) {
        throw UsageError(fmt::format("{} (see ruziru --help)", CliMessage(e.what())));
    }
}

// Throws UsageError when a value or a combination is refused. The board settings are assigned
// first, so after a throw from a later check the line may be partly updated.
void Fill(CommandLine& line, const RawOptions& raw) {
    line.board = Convert(raw);
    line.json = raw.json;
    line.version = raw.version;
    if (raw.library && !loader::HostedLibrary::kSupported)
        throw UsageError("--library: only the i386 build can host the library's DLL");
    line.library = raw.library;
    if (raw.library_stack) {
        // Tested before the size is read, so a malformed size without --library is reported as the
        // missing --library.
        if (!raw.library) throw UsageError("--library-stack: only with --library");
        uint32_t bytes = 0;
        try {
            bytes = board::ReadMemorySize(*raw.library_stack);
        } catch (const board::OptionError&) {
            throw UsageError(fmt::format("--library-stack: '{}' is not bytes, nK or nM",
                                         Echo(*raw.library_stack)));
        }
        // The smallest size is also the step. 12K is 12288 bytes, three steps of 4096, and passes;
        // 6K is 6144, which leaves 2048 over and is refused.
        if (bytes < loader::CallStack::kMinBytes || bytes > loader::CallStack::kMaxBytes ||
            bytes % loader::CallStack::kMinBytes != 0)
            throw UsageError(fmt::format(
                "--library-stack: {} bytes is not a multiple of 4K from 4K to 1M", bytes));
        line.library_stack = bytes;
    }
}

}  // namespace

// Throws UsageError for options that cannot be parsed or converted. A line without a command
// leaves line.command unset.
CommandLine ParseCommandLine(const std::vector<std::string>& argv, bool& help) {
    RawOptions raw;
    std::unique_ptr<CLI::App> app;
    ParseRaw(app, raw, argv);
    // Set before Fill, which can throw: the caller's flag already tells whether help was asked for
    // when another option's value is refused.
    help = raw.help;
    CommandLine line;
    Fill(line, raw);
    std::vector<std::string> rest = app->remaining();
    // The words left over are the tail of argv, so their count marks where the board options end.
    // For "--json set 800x600x16" two words remain, board_args gets "--json", the command is "set"
    // and its one argument is the mode.
    line.board_args.assign(argv.begin(), argv.end() - static_cast<std::ptrdiff_t>(rest.size()));
    if (!rest.empty()) {
        line.command = rest.front();  // given, even when empty
        line.args.assign(rest.begin() + 1, rest.end());
    }
    return line;
}

// Adds options found after the command, leaving the command and its arguments alone. Old and new
// words are parsed again as one list because some rules span both: --library before the command
// and --library-stack after it are accepted together.
void AddBoardOptions(CommandLine& line, const Args& more) {
    if (more.empty()) return;
    Args all = line.board_args;
    all.insert(all.end(), more.begin(), more.end());
    RawOptions raw;
    std::unique_ptr<CLI::App> app;
    ParseRaw(app, raw, all);
    Fill(line, raw);
    // Replaced only once everything has been accepted, so a throw leaves the recorded words as
    // they were.
    line.board_args = std::move(all);
}

// Tells how many words following the name belong to it: 1 for --bus-ns, 0 for --json, and nullopt
// for a name that is no board option.
std::optional<size_t> BoardOptionValueCount(const std::string& name) {
    // These two are declared in the app like the rest, so without this line they would be taken
    // for board options that follow a command.
    if (name == "--help" || name == "--version") return std::nullopt;
    RawOptions raw;
    const auto app = MakeApp(raw);
    const CLI::Option* option = app->get_option_no_throw(name);
    if (option == nullptr) return std::nullopt;
    // A flag's type size is not 0 in CLI11: it takes the value it may be given inline.
    return option->get_items_expected_min() > 0 ? 1 : 0;
}

// Long names only, with the dashes CLI11 strips put back; the short -h is not listed. --help and
// --version are included, although BoardOptionValueCount does not count them as board options.
std::vector<std::string> BoardOptionNames() {
    RawOptions raw;
    auto app = MakeApp(raw);
    std::vector<std::string> names;
    for (const CLI::Option* option : app->get_options())
        for (const std::string& name : option->get_lnames())
            names.push_back("--" + name);
    return names;
}

namespace {

// The commands in the groups a newcomer looks for them in, in the order of the help.
constexpr const char* kCommandGroups[] = {
    "Library calls on the board",
    "Calculators (no board; the built-in library's functions, never --library)",
    "Reports (they only look: no port access, no cost)",
    "Running many commands on one board",
    "Library calls in a script only",
};

// The result is an index into kCommandGroups, so the two change together. The order of the tests
// decides overlaps: a script-only command that needs no board lands among the calculators (1), and
// only one that uses the board fully reaches group 4.
size_t CommandGroup(const Command& command) {
    if (command.where == Where::CommandLineOnly) return 3;
    if (command.uses_board == UsesBoard::No) return 1;
    if (command.uses_board == UsesBoard::Looks) return 2;
    return command.where == Where::ScriptOnly ? 4 : 0;
}

}  // namespace

std::string HelpText() {
    RawOptions raw;
    auto app = MakeApp(raw);
    std::string text =
        "Usage: ruziru [BOARD OPTIONS] [COMMAND [ARGS]]\n"
        "  or:  ruziru [COMMAND] --help\n"
        "  or:  ruziru --version\n"
        "\n"
        "Plays the display driver on a virtual board: calls the ruziru library as the driver\n"
        "does and reports what the hardware and the monitor end up with. Without a command:\n"
        "demo. Numbers take decimal or 0x hex. ruziru COMMAND --help explains a command.\n"
        "Board options may also follow the command (ruziru set 800x600x16 --json); where the\n"
        "command has an option of the same name, the command's wins, and --help after a command\n"
        "explains the command.\n";
    // Goes through the commands once per group, so within a group they keep the order of
    // Commands(). A group without commands gets no heading.
    for (size_t group = 0; group < std::size(kCommandGroups); ++group) {
        std::vector<std::pair<std::string, std::string>> rows;
        for (const Command& command : Commands())
            if (CommandGroup(command) == group) rows.emplace_back(command.usage, command.summary);
        if (!rows.empty())
            text.append("\n").append(kCommandGroups[group]).append(":\n").append(HelpRows(rows));
    }
    // The sections come from the group names MakeApp assigned, so an option registered there
    // appears here without further work.
    for (const std::string& group : app->get_groups()) {
        std::vector<std::pair<std::string, std::string>> rows;
        for (const CLI::Option* option : app->get_options()) {
            if (option->get_group() != group) continue;
            std::string name = option->get_name();
            if (!option->get_type_name().empty() && option->get_type_size() > 0)
                name.append(" ").append(option->get_type_name());
            rows.emplace_back(name, option->get_description());
        }
        // --help and --version build no board: they are the tool's own options.
        const std::string heading =
            group == kToolOptions ? std::string("Options") : "Board options, " + group;
        text.append("\n").append(heading).append(":\n").append(HelpRows(rows));
    }
    return text;
}

}  // namespace tool
