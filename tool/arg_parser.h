// A command's own arguments: declare the positionals, flags and options, each with a sentence
// for the help, then done() parses them (CLI11 underneath) and throws UsageError, naming the
// command and its usage, for anything missing, extra or malformed, or HelpRequested when the
// arguments hold --help. Numbers take decimal or 0x hex (the tool's own reading, never octal).
// Board options among the arguments (`set 800x600x16 --json`) are set apart for the command
// line; a name the command declares itself is the command's.
//
//   tool::ArgParser parser("match", args);
//   std::string mode;
//   std::optional<uint32_t> pitch;
//   bool conservative = false;
//   parser.positional("MODE", mode, "the mode, WIDTHxHEIGHTxBPP[@HZ]");
//   parser.option("--pitch N", pitch, "the pitch in pixels").range(8, 8191);
//   parser.flag("--conservative", conservative, "choose the refresh rate conservatively");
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
#include "names.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace tool {

class ArgParser {
  public:
    static constexpr size_t kUnlimited = std::numeric_limits<size_t>::max();

    // A declared argument, to which limits and names can be added.
    class Argument {
      public:
        // Numbers outside low..high are refused (checked after names are read).
        Argument& range(uint32_t low, uint32_t high);
        // Names standing for numbers, read in any letter case; numbers keep working.
        Argument& names(NameTable table);
        // Only these words, in any letter case; the value comes out spelt as here.
        Argument& choices(const std::vector<std::string>& words);

      private:
        friend class ArgParser;
        explicit Argument(CLI::Option* option) : option_(option) {}
        CLI::Option* option_;
    };

    ArgParser(std::string command, const Args& args);
    ~ArgParser();
    ArgParser(const ArgParser&) = delete;
    ArgParser& operator=(const ArgParser&) = delete;

    // Required positionals, in the order declared.
    Argument positional(const std::string& name, std::string& out, const std::string& help);
    Argument positional(const std::string& name, uint32_t& out, const std::string& help);
    // An optional positional after the required ones.
    Argument positional(const std::string& name, std::optional<std::string>& out,
                        const std::string& help);
    Argument positional(const std::string& name, std::optional<uint32_t>& out,
                        const std::string& help);
    // The remaining positionals: between min and max of them.
    Argument positionals(const std::string& name, std::vector<std::string>& out,
                         const std::string& help, size_t min = 0, size_t max = kUnlimited);
    Argument positionals(const std::string& name, std::vector<uint32_t>& out,
                         const std::string& help, size_t min = 0, size_t max = kUnlimited);

    // "--name": present or not.
    void flag(const std::string& name, bool& out, const std::string& help);
    // "--name VALUE"; spec is the name and what its value is called, e.g. "--svg FILE".
    Argument option(const std::string& spec, std::optional<std::string>& out,
                    const std::string& help);
    Argument option(const std::string& spec, std::optional<uint32_t>& out, const std::string& help);
    // "--name V1 … Vcount", e.g. "--reserve LINES BYTES".
    Argument option(const std::string& spec, std::optional<std::vector<uint32_t>>& out,
                    size_t count, const std::string& help);

    // More help after the arguments, e.g. the table of names a number may be given by.
    void epilog(const std::string& text);

    // Parses; throws HelpRequested for --help, UsageError for a missing, extra or malformed
    // argument.
    void done();
    // The board options that were among the arguments, with their values, as typed.
    const Args& board_args() const { return board_args_; }

    // "<command>: <message> (usage: <usage>)", as every argument error of a command reads.
    [[noreturn]] void fail(const std::string& message) const;
    // A parsed number that goes into a 16-bit field of a record; fails when it does not fit.
    uint16_t word16(const char* name, uint32_t value) const;

  private:
    std::string Usage() const;
    std::string Help() const;
    std::string& Text();  // storage for one parsed string, stable until the parser goes
    std::string UnexpectedText(const std::vector<std::string>& extras) const;
    void SetBoardOptionsApart();

    std::string command_;
    Args args_;
    Args board_args_;
    std::unique_ptr<CLI::App> app_;
    std::string epilog_;
    // Conversions of the parsed strings into the callers' variables, run by done().
    std::vector<std::function<void()>> conversions_;
    std::vector<std::unique_ptr<std::string>> text_;
    std::vector<std::unique_ptr<std::vector<std::string>>> texts_;
    bool done_ = false;
};

}  // namespace tool
