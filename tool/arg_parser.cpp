/*
 * Declares one command's arguments on a CLI11 app, parses the command line in a single step and
 * reports errors with the command's name and usage. Numbers and optional values are first
 * collected as text that the parser owns, and conversions queued at declaration carry that text
 * into the caller's variables. Declarations therefore come first, then done(), and the caller's
 * variables must still exist at that point. done() throws for help, moves board options to
 * board_args_, parses the rest, rejects leftovers and runs the conversions in the order they were
 * queued.
 */
#include "arg_parser.h"

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>

#include "board_options.h"
#include "cli_checks.h"
#include "echo.h"
#include "help_text.h"
#include "parse.h"

namespace tool {

namespace {

// CLI11's own help flag and error texts are replaced by the tool's: done() looks for --help
// itself, and unexpected arguments are reported in the order they were typed.
std::unique_ptr<CLI::App> MakeApp(const std::string& command) {
    auto app = std::make_unique<CLI::App>(command);
    app->set_help_flag();
    // Leftover words are collected for remaining() instead of making parse() throw, which lets
    // done() word the error.
    app->allow_extras(true);
    return app;
}

bool IsHelp(const std::string& arg) {
    return arg == "--help" || arg == "-h";
}

// "--svg FILE" -> ("--svg", "FILE"); "--pitch" -> ("--pitch", "VALUE").
std::pair<std::string, std::string> NameAndType(const std::string& spec) {
    // Only the first space splits, so "--at X Y" gives the name "--at" and the type "X Y".
    const size_t space = spec.find(' ');
    if (space == std::string::npos) return {spec, "VALUE"};
    return {spec.substr(0, space), spec.substr(space + 1)};
}

}  // namespace

ArgParser::Argument& ArgParser::Argument::range(uint32_t low, uint32_t high) {
    // CLI11 appends a check to the option's validators but puts a transform in front of them. The
    // range is thus tested after the transforms, whichever order the calls are chained in.
    option_->check(InRange(low, high));
    return *this;
}

ArgParser::Argument& ArgParser::Argument::names(NameTable table) {
    // The number reading was attached when the argument was declared. A later transform goes ahead
    // of it, so a name can become a number before the text is read as one.
    option_->transform(NameReading(table));  // runs before the number is read
    return *this;
}

ArgParser::Argument& ArgParser::Argument::choices(const std::vector<std::string>& words) {
    option_->transform(OneOf(words));
    return *this;
}

// app_ is built from command_, so command_ must stay declared before app_ in the class: members
// are initialised in declaration order, not in the order written here.
ArgParser::ArgParser(std::string command, const Args& args)
    : command_(std::move(command)), args_(args), app_(MakeApp(command_)) {}

// Defined here, where CLI::App is a complete type, as deleting it through a unique_ptr requires.
ArgParser::~ArgParser() = default;

ArgParser::Argument ArgParser::positional(const std::string& name, std::string& out,
                                          const std::string& help) {
    // Bound straight to the caller's string, so parse() fills it and no conversion is queued.
    return Argument(app_->add_option(name, out, help)->required());
}

ArgParser::Argument ArgParser::positional(const std::string& name, uint32_t& out,
                                          const std::string& help) {
    auto& text = Text();
    CLI::Option* option = app_->add_option(name, text, help)->required();
    option->transform(NumberReading(name));
    // Runs in done(), long after this call has returned: text and out are held by reference and
    // must outlive it, while name is copied.
    conversions_.push_back([&text, &out, name] { out = ParseU32(text, name); });
    return Argument(option);
}

ArgParser::Argument ArgParser::positional(const std::string& name, std::optional<std::string>& out,
                                          const std::string& help) {
    auto& text = Text();
    CLI::Option* option = app_->add_option(name, text, help);
    conversions_.push_back([&text, &out, option] {
        // The count tells an omitted argument from an empty one: omitted leaves out untouched,
        // while "" sets it to an empty string.
        if (option->count() > 0) out = text;
    });
    return Argument(option);
}

ArgParser::Argument ArgParser::positional(const std::string& name, std::optional<uint32_t>& out,
                                          const std::string& help) {
    auto& text = Text();
    CLI::Option* option = app_->add_option(name, text, help);
    option->transform(NumberReading(name));
    conversions_.push_back([&text, &out, option, name] {
        if (option->count() > 0) out = ParseU32(text, name);
    });
    return Argument(option);
}

ArgParser::Argument ArgParser::positionals(const std::string& name, std::vector<std::string>& out,
                                           const std::string& help, size_t min, size_t max) {
    auto& text = *texts_.emplace_back(std::make_unique<std::vector<std::string>>());
    CLI::Option* option = app_->add_option(name, text, help);
    // The count is checked here and not by CLI11, so the message can state the limits. With min
    // and max both 2 and three words given, it reads "takes 2 values, got 3"; with max at
    // kUnlimited only the lower limit is named.
    conversions_.push_back([this, &text, &out, name, min, max] {
        if (text.size() < min || text.size() > max) {
            if (min == max) fail(fmt::format("{} takes {} values, got {}", name, min, text.size()));
            if (max == kUnlimited)
                fail(fmt::format("{} takes at least {} values, got {}", name, min, text.size()));
            fail(fmt::format("{} takes {} to {} values, got {}", name, min, max, text.size()));
        }
        out = text;
    });
    return Argument(option);
}

ArgParser::Argument ArgParser::positionals(const std::string& name, std::vector<uint32_t>& out,
                                           const std::string& help, size_t min, size_t max) {
    auto& strings = *texts_.emplace_back(std::make_unique<std::vector<std::string>>());
    // The string overload queues its conversion first, so the count is checked and strings is
    // filled before the conversion queued below reads it. Swapping the two would convert an empty
    // list.
    Argument argument = positionals(name, strings, help, min, max);
    argument.option_->transform(NumberReading(name));
    conversions_.push_back([&strings, &out, name] {
        out.clear();
        for (const auto& s : strings)
            out.push_back(ParseU32(s, name));
    });
    return argument;
}

void ArgParser::flag(const std::string& name, bool& out, const std::string& help) {
    app_->add_flag(name, out, help);
}

ArgParser::Argument ArgParser::option(const std::string& spec, std::optional<std::string>& out,
                                      const std::string& help) {
    const auto [name, type] = NameAndType(spec);
    auto& text = Text();
    CLI::Option* option = app_->add_option(name, text, help)
                              ->type_name(type)
                              ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    conversions_.push_back([&text, &out, option] {
        if (option->count() > 0) out = text;
    });
    return Argument(option);
}

ArgParser::Argument ArgParser::option(const std::string& spec, std::optional<uint32_t>& out,
                                      const std::string& help) {
    const auto [name, type] = NameAndType(spec);
    auto& text = Text();
    CLI::Option* option = app_->add_option(name, text, help)
                              ->type_name(type)
                              ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    option->transform(NumberReading(name));
    // The init-capture copies the name out of the structured binding, which is gone by the time
    // the conversion runs.
    conversions_.push_back([&text, &out, option, name = name] {
        if (option->count() > 0) out = ParseU32(text, name);
    });
    return Argument(option);
}

ArgParser::Argument ArgParser::option(const std::string& spec,
                                      std::optional<std::vector<uint32_t>>& out, size_t count,
                                      const std::string& help) {
    const auto [name, type] = NameAndType(spec);
    auto& text = *texts_.emplace_back(std::make_unique<std::vector<std::string>>());
    CLI::Option* option = app_->add_option(name, text, help)
                              ->type_name(type)
                              ->expected(static_cast<int>(count))
                              ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    option->transform(NumberReading(name));
    conversions_.push_back([&text, &out, name = name] {
        // No text means the option was not given, and out stays as the caller left it.
        if (text.empty()) return;
        // Values gather in a local vector, so a number that fails to parse leaves out unchanged.
        std::vector<uint32_t> values;
        for (const auto& s : text)
            values.push_back(ParseU32(s, name));
        out = std::move(values);
    });
    return Argument(option);
}

void ArgParser::epilog(const std::string& text) {
    epilog_ += text;
}

void ArgParser::done() {
    // A second call does nothing, even if the first one threw.
    if (done_) return;
    done_ = true;
    // Help wins over every other error because it is looked for before parsing, anywhere in the
    // arguments, even after "--" or in the place of an option's value.
    if (std::any_of(args_.begin(), args_.end(), IsHelp)) throw HelpRequested{Help()};
    // Needs all of the command's options declared already, since a name the command knows is kept
    // from the board options.
    SetBoardOptionsApart();
    Args reversed(args_.rbegin(), args_.rend());  // CLI11 takes the arguments last first
    try {
        app_->parse(reversed);
    } catch (const CLI::ParseError& e) {
        fail(CliMessage(e.what()));
    } catch (const UsageError& e) {
        fail(e.what());
    }
    const std::vector<std::string> extras = app_->remaining();
    if (!extras.empty()) fail(UnexpectedText(extras));
    try {
        for (auto& convert : conversions_)
            convert();
    } catch (const UsageError& e) {
        // A conversion that called fail() already carries the command and usage, so it passes
        // through unchanged; adding them again would print both twice. Other usage errors get them
        // here.
        if (std::string(e.what()).starts_with(command_ + ": ")) throw;
        fail(e.what());
    }
}

// Each "--name" or "--name=VALUE" that is not the command's own and that names a board option
// moves, with the values it takes, to board_args_; "--" ends the options.
void ArgParser::SetBoardOptionsApart() {
    Args own;
    for (size_t i = 0; i < args_.size(); ++i) {
        const std::string& arg = args_[i];
        if (arg == "--") {
            own.insert(own.end(), args_.begin() + static_cast<std::ptrdiff_t>(i), args_.end());
            break;
        }
        const std::string name = arg.substr(0, arg.find('='));
        // With "--name=VALUE" the name is shorter than the word; without "=" find() gives npos and
        // substr() keeps the whole word.
        const bool value_inline = name.size() != arg.size();
        Args* to = &own;
        size_t values = 0;
        if (!arg.starts_with("--")) {
        } else if (const CLI::Option* option = app_->get_option_no_throw(name)) {
            // The option's own values are stepped over with it, so a value that looks like a board
            // option stays with the command. The minimum is clamped at 0 before the cast to
            // unsigned.
            values = static_cast<size_t>(std::max(0, option->get_items_expected_min()));
        } else if (const std::optional<size_t> count = BoardOptionValueCount(name)) {
            to = &board_args_;
            values = *count;
        }
        if (value_inline) values = 0;
        // Clamped to the end of the list, for an option typed last without its values.
        const size_t end = std::min(args_.size(), i + 1 + values);
        to->insert(to->end(), args_.begin() + static_cast<std::ptrdiff_t>(i),
                   args_.begin() + static_cast<std::ptrdiff_t>(end));
        // The loop's ++i then lands on end. At i = 2 with one value, end is 4: words 2 and 3 are
        // copied, i becomes 3 and the next word looked at is 4.
        i = end - 1;
    }
    args_ = std::move(own);
}

std::string ArgParser::UnexpectedText(const std::vector<std::string>& extras) const {
    const std::string& first = extras.front();
    // A lone "-" or a negative number such as "-5" counts as a stray argument, not as an unknown
    // option. Only the first leftover decides which message is given.
    if (first.starts_with("-") && first.size() > 1 &&
        !std::isdigit(static_cast<unsigned char>(first[1]))) {
        std::vector<std::string> names;
        for (const CLI::Option* option : app_->get_options())
            if (option->nonpositional()) names.push_back(option->get_name());
        return fmt::format("unknown option '{}'{}", Echo(first), Suggestion(first, names));
    }
    std::vector<std::string> quoted;
    for (const std::string& extra : extras)
        quoted.push_back(fmt::format("'{}'", Echo(extra)));
    return fmt::format("unexpected argument{} {}", extras.size() == 1 ? "" : "s",
                       fmt::join(quoted, " "));
}

std::string& ArgParser::Text() {
    // Each string has its own heap allocation, so references held by CLI11 and the conversions
    // stay valid when text_ grows.
    return *text_.emplace_back(std::make_unique<std::string>());
}

std::string ArgParser::Usage() const {
    const Command* command = FindCommand(command_);
    return command != nullptr ? command->usage : command_;
}

std::string ArgParser::Help() const {
    const Command* command = FindCommand(command_);
    // One line for each form of the command ("crtc encode ... | crtc decode ...").
    std::string text;
    const std::string usage = Usage();
    // A calculator builds no board, so it takes no board options.
    const bool board = command == nullptr || TakesBoardOptions(*command);
    for (size_t start = 0; start < usage.size();) {
        // The last form has no bar after it, so npos is cut to the text's length. For "crtc encode
        // A | crtc decode B" (29 characters) bar is 13 and start becomes 16; then bar is 29 and
        // start 32, which ends the loop.
        const size_t bar = std::min(usage.find(" | ", start), usage.size());
        text += fmt::format("{} ruziru {}{}\n", start == 0 ? "usage:" : "      ",
                            board ? "[BOARD OPTIONS] " : "", usage.substr(start, bar - start));
        start = bar + 3;
    }
    if (command != nullptr) text += fmt::format("\n{}.\n", command->summary);
    std::vector<std::pair<std::string, std::string>> positionals, options;
    for (const CLI::Option* option : app_->get_options()) {
        if (!option->nonpositional()) {
            positionals.emplace_back(option->get_name(), option->get_description());
        } else {
            std::string name = option->get_name();
            // A flag takes no value and has type size 0, so it is listed by name alone.
            if (option->get_type_size() > 0 && !option->get_type_name().empty())
                name.append(" ").append(option->get_type_name());
            options.emplace_back(name, option->get_description());
        }
    }
    if (!positionals.empty()) text.append("\narguments:\n").append(HelpRows(positionals));
    if (!options.empty()) text.append("\noptions:\n").append(HelpRows(options));
    if (!epilog_.empty()) text.append("\n").append(epilog_);
    text += board ? "\nNumbers take decimal or 0x hex. Board options, before or after the command: "
                    "see ruziru --help.\n"
                  : "\nNumbers take decimal or 0x hex.\n";
    return text;
}

void ArgParser::fail(const std::string& message) const {
    // Always throws, so callers rely on nothing after it running. The "command: " prefix is what
    // done() tests for before rethrowing.
    throw UsageError(fmt::format("{}: {} (usage: {})", command_, message, Usage()));
}

uint16_t ArgParser::word16(const char* name, uint32_t value) const {
    // 65535 passes and 65536 fails, so the cast below never drops bits.
    if (value > 0xFFFF) fail(fmt::format("{} {} does not fit 16 bits", name, value));
    return static_cast<uint16_t>(value);
}

}  // namespace tool
