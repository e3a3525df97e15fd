#include "arg_parser.h"

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <algorithm>

#include "parse.h"

namespace tool {

namespace {
// CLI11's default help and its parse errors are replaced by the tool's own: an unknown
// "--help" is then an extra argument like any other.
std::unique_ptr<CLI::App> MakeApp(const std::string& command) {
    auto app = std::make_unique<CLI::App>(command);
    app->set_help_flag();
    app->allow_extras(false);
    return app;
}
}  // namespace

ArgParser::ArgParser(std::string command, const Args& args)
    : command_(std::move(command)), args_(args), app_(MakeApp(command_)) {}

ArgParser::~ArgParser() = default;

void ArgParser::positional(const std::string& name, std::string& out) {
    app_->add_option(name, out)->required();
}

void ArgParser::positional(const std::string& name, uint32_t& out) {
    auto& text = Text();
    app_->add_option(name, text)->required();
    conversions_.push_back([&text, &out, name] { out = ParseU32(text, name); });
}

void ArgParser::positional(const std::string& name, std::optional<std::string>& out) {
    auto& text = Text();
    CLI::Option* option = app_->add_option(name, text);
    conversions_.push_back([&text, &out, option] {
        if (option->count() > 0) out = text;
    });
}

void ArgParser::positional(const std::string& name, std::optional<uint32_t>& out) {
    auto& text = Text();
    CLI::Option* option = app_->add_option(name, text);
    conversions_.push_back([&text, &out, option, name] {
        if (option->count() > 0) out = ParseU32(text, name);
    });
}

void ArgParser::positionals(const std::string& name, std::vector<std::string>& out, size_t min,
                            size_t max) {
    auto& text = *texts_.emplace_back(std::make_unique<std::vector<std::string>>());
    app_->add_option(name, text);
    conversions_.push_back([this, &text, &out, name, min, max] {
        if (text.size() < min || text.size() > max) {
            if (min == max) fail(fmt::format("{} takes {} values, got {}", name, min, text.size()));
            if (max == kUnlimited)
                fail(fmt::format("{} takes at least {} values, got {}", name, min, text.size()));
            fail(fmt::format("{} takes {} to {} values, got {}", name, min, max, text.size()));
        }
        out = text;
    });
}

void ArgParser::positionals(const std::string& name, std::vector<uint32_t>& out, size_t min,
                            size_t max) {
    auto& strings = *texts_.emplace_back(std::make_unique<std::vector<std::string>>());
    positionals(name, strings, min, max);
    conversions_.push_back([&strings, &out, name] {
        out.clear();
        for (const auto& s : strings)
            out.push_back(ParseU32(s, name));
    });
}

void ArgParser::flag(const std::string& name, bool& out) {
    app_->add_flag(name, out);
}

void ArgParser::option(const std::string& name, std::optional<std::string>& out) {
    auto& text = Text();
    CLI::Option* option = app_->add_option(name, text)
                              ->type_name("VALUE")
                              ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    conversions_.push_back([&text, &out, option] {
        if (option->count() > 0) out = text;
    });
}

void ArgParser::option(const std::string& name, std::optional<uint32_t>& out) {
    auto& text = Text();
    CLI::Option* option = app_->add_option(name, text)
                              ->type_name("VALUE")
                              ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    conversions_.push_back([&text, &out, option, name] {
        if (option->count() > 0) out = ParseU32(text, name);
    });
}

void ArgParser::option(const std::string& name, std::optional<std::vector<uint32_t>>& out,
                       size_t count) {
    auto& text = *texts_.emplace_back(std::make_unique<std::vector<std::string>>());
    app_->add_option(name, text)
        ->expected(static_cast<int>(count))
        ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    conversions_.push_back([&text, &out, name] {
        if (text.empty()) return;
        std::vector<uint32_t> values;
        for (const auto& s : text)
            values.push_back(ParseU32(s, name));
        out = std::move(values);
    });
}

void ArgParser::done() {
    if (done_) return;
    done_ = true;
    Args reversed(args_.rbegin(), args_.rend());
    try {
        app_->parse(reversed);
    } catch (const CLI::ParseError& e) {
        fail(e.what());
    }
    try {
        for (auto& convert : conversions_)
            convert();
    } catch (const UsageError& e) {
        if (std::string(e.what()).starts_with(command_ + ": ")) throw;
        fail(e.what());
    }
}

std::string& ArgParser::Text() {
    return *text_.emplace_back(std::make_unique<std::string>());
}

std::string ArgParser::Usage() const {
    const Command* command = FindCommand(command_);
    return command != nullptr ? command->usage : command_;
}

void ArgParser::fail(const std::string& message) const {
    throw UsageError(fmt::format("{}: {} (usage: {})", command_, message, Usage()));
}

uint16_t ArgParser::word16(const char* name, uint32_t value) const {
    if (value > 0xFFFF) fail(fmt::format("{} {} does not fit 16 bits", name, value));
    return static_cast<uint16_t>(value);
}

}  // namespace tool
