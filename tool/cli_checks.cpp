/*
 * Wraps CLI11's checks so that a refused argument is reported in the tool's wording. A validator
 * returns an empty string to accept and a message to refuse. The text comes in by reference, so
 * rewriting it changes what later steps read.
 */
#include "cli_checks.h"

#include <fmt/format.h>

#include <map>

#include "echo.h"
#include "parse.h"

namespace tool {

CLI::Validator NumberReading(const std::string& what) {
    return CLI::Validator(
        [what](std::string& text) {
            // "0x10" leaves here as "16", so a check that follows can count on decimal.
            text = std::to_string(ParseU32(text, what));
            return std::string();
        },
        "", "number");
}

CLI::Validator InRange(uint32_t low, uint32_t high) {
    const CLI::Validator range = CLI::Range(low, high);
    return CLI::Validator(
        [range, low, high](std::string& text) {
            // The range gets a copy, so the refusal quotes the text as it came in.
            std::string copy = text;
            if (range(copy).empty()) return std::string();
            return fmt::format("must be {} to {}, got {}", low, high, text);
        },
        "", "range");
}

CLI::Validator NameReading(NameTable table) {
    std::map<std::string, std::string> numbers;
    // emplace keeps the first number when a name is listed twice.
    for (const Named& entry : table)
        numbers.emplace(entry.name, std::to_string(entry.number));
    return CLI::Transformer(numbers, CLI::ignore_case);
}

CLI::Validator OneOf(const std::vector<std::string>& words) {
    std::map<std::string, std::string> spelt;
    for (const std::string& word : words)
        spelt.emplace(word, word);
    const CLI::Validator checked = CLI::CheckedTransformer(spelt, CLI::ignore_case);
    return CLI::Validator(
        [checked, words](std::string& text) {
            const std::string typed = text;
            if (checked(text).empty()) return std::string();
            return fmt::format("expected {}, got '{}'", Alternatives(words), Echo(typed));
        },
        "", "choice");
}

std::string Alternatives(const std::vector<std::string>& words) {
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) {
        // Testing for the first word before the last keeps a lone word bare; two words give "A or
        // B".
        text += i == 0 ? "" : i + 1 == words.size() ? " or " : ", ";
        text += words[i];
    }
    return text;
}

}  // namespace tool
