// A command's own arguments: declare the positionals, flags and options, then done() parses
// them (CLI11 underneath) and throws UsageError, naming the command and its usage, for anything
// missing, extra or malformed. Numbers take decimal or 0x hex.
//
//   tool::ArgParser parser("match", args);
//   std::string mode;
//   std::optional<uint32_t> pitch;
//   bool conservative = false;
//   std::optional<std::vector<uint32_t>> reserve;
//   parser.positional("MODE", mode);
//   parser.option("--pitch", pitch);
//   parser.flag("--conservative", conservative);
//   parser.option("--reserve", reserve, 2);
//   parser.done();
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command.h"

namespace CLI {
class App;
}

namespace tool {

class ArgParser {
  public:
    static constexpr size_t kUnlimited = std::numeric_limits<size_t>::max();

    ArgParser(std::string command, const Args& args);
    ~ArgParser();
    ArgParser(const ArgParser&) = delete;
    ArgParser& operator=(const ArgParser&) = delete;

    // Required positionals, in the order declared.
    void positional(const std::string& name, std::string& out);
    void positional(const std::string& name, uint32_t& out);
    // An optional positional after the required ones.
    void positional(const std::string& name, std::optional<std::string>& out);
    void positional(const std::string& name, std::optional<uint32_t>& out);
    // The remaining positionals: between min and max of them.
    void positionals(const std::string& name, std::vector<std::string>& out, size_t min = 0,
                     size_t max = kUnlimited);
    void positionals(const std::string& name, std::vector<uint32_t>& out, size_t min = 0,
                     size_t max = kUnlimited);

    // "--name": present or not.
    void flag(const std::string& name, bool& out);
    // "--name VALUE".
    void option(const std::string& name, std::optional<std::string>& out);
    void option(const std::string& name, std::optional<uint32_t>& out);
    // "--name V1 … Vcount".
    void option(const std::string& name, std::optional<std::vector<uint32_t>>& out, size_t count);

    // Parses; throws UsageError for a missing, extra or malformed argument.
    void done();

    // "<command>: <message> (usage: <usage>)", as every argument error of a command reads.
    [[noreturn]] void fail(const std::string& message) const;
    // A parsed number that goes into a 16-bit field of a record; fails when it does not fit.
    uint16_t word16(const char* name, uint32_t value) const;

  private:
    std::string Usage() const;
    std::string& Text();  // storage for one parsed string, stable until the parser goes

    std::string command_;
    Args args_;
    std::unique_ptr<CLI::App> app_;
    // Conversions of the parsed strings into the callers' variables, run by done().
    std::vector<std::function<void()>> conversions_;
    std::vector<std::unique_ptr<std::string>> text_;
    std::vector<std::unique_ptr<std::vector<std::string>>> texts_;
    bool done_ = false;
};

}  // namespace tool
