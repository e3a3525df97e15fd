/*
 * Reads a kernel's serial output into its parts and then tells whether it is whole. Each line is
 * filed by how it opens, and a malformed one stops the parsing with KernelOutputError. A line that
 * is merely absent does not: Incomplete looks for that afterwards and returns the reason, or an
 * empty string when nothing lacks. The accesses are split into the script's and the clock probe's
 * only after the last line, and Incomplete adds the two together again to check the trailer's
 * count.
 */
#include "kernel_output.h"

#include <fmt/format.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace ruziru_qemu {

namespace {

// "io STEP in8|out8|out16|in32|out32 PORT VALUE [t=TIME]", numbers of the port, the value and
// the time in hex.
bool ParseAccess(const std::string& line, StepAccess& access) {
    std::istringstream words(line);
    std::string io, kind;
    uint32_t step = 0, port = 0, value = 0;
    // std::hex stands after the step, so the step is read as decimal and the port and value as
    // hex. A number too large for 32 bits fails the stream and refuses the line.
    if (!(words >> io >> step >> kind >> std::hex >> port >> value) || io != "io") return false;
    std::optional<uint64_t> time;
    std::string rest;
    if (words >> rest) {
        // "t=" and 1 to 16 digits make 3 to 18 characters; 16 hex digits just fill 64 bits, so the
        // shifts below lose nothing.
        if (!rest.starts_with("t=") || rest.size() < 3 || rest.size() > 18) return false;
        uint64_t stamp = 0;
        // Only lower-case digits are taken, each moving the earlier ones up by four bits: "1f"
        // gives 1, then 1 * 16 + 15 = 31.
        for (const char c : rest.substr(2)) {
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                     : -1;
            if (digit < 0) return false;
            stamp = stamp << 4 | static_cast<uint64_t>(digit);
        }
        time = stamp;
        if (words >> rest) return false;
    }
    bool write = kind.starts_with("out");
    // This must come before the width is cut out: once the kind is known to start with "in" or
    // "out", the substr below cannot run past its end.
    if (!write && !kind.starts_with("in")) return false;
    const std::string bits = kind.substr(write ? 3 : 2);
    if (bits != "8" && bits != "16" && bits != "32") return false;
    if (port > 0xFFFF) return false;
    // Written only after all checks have passed, so a refused line leaves the caller's access as
    // it was.
    access = {step,  write, static_cast<uint8_t>(std::stoul(bits)), static_cast<uint16_t>(port),
              value, time};
    return true;
}

// The number after "\"name\":" in a line of the kernel's own.
bool NumberAfter(const std::string& line, const char* name, uint32_t& value) {
    const std::string key = fmt::format("\"{}\":", name);
    const size_t at = line.find(key);
    if (at == std::string::npos) return false;
    // std::stoul stops at the first character that is no digit, so the rest of the JSON line does
    // no harm. Where no number follows it throws a std::logic_error, which ParseKernelOutput turns
    // into its own error. Where the name is absent the value keeps what it held.
    value = static_cast<uint32_t>(std::stoul(line.substr(at + key.size())));
    return true;
}

// One line of the kernel's output, filed in `out`.
void ReadLine(const std::string& line, size_t number, KernelOutput& out) {
    StepAccess access;
    if (line.starts_with("io ")) {
        if (!ParseAccess(line, access))
            throw KernelOutputError(fmt::format("line {}: not an access: {}", number, line));
        out.run.accesses.push_back(access);
    } else if (line.starts_with("{\"step\":")) {
        // The quote after "step" in the prefix keeps the closing line, which opens with "steps",
        // from being taken for a step.
        out.run.lines.push_back(line);
    } else if (line.starts_with("{\"kernel\":")) {
        out.started = true;
    } else if (line.starts_with("{\"accesses\":")) {
        NumberAfter(line, "accesses", out.accesses);
        NumberAfter(line, "dropped", out.dropped);
        out.counted = true;
    } else if (line.starts_with("{\"exit\":")) {
        uint32_t code = 0;
        NumberAfter(line, "exit", code);
        // Incomplete takes a code below zero to mean that no exit line was read.
        out.exit_code = static_cast<int>(code);
    } else if (line.starts_with("{\"exception\":")) {
        out.exception = line;
    } else if (line.starts_with("{\"refused\":")) {
        out.refused = line;
    } else if (line.starts_with("{\"module\":")) {
        out.module = line;
    } else if (line.starts_with("{\"timer_checks\":")) {
        out.run.timer_checks = line;
    } else if (line.starts_with("{\"pc_parts_checks\":")) {
        out.run.pc_parts_checks = line;
    } else if (line.starts_with("{\"loaded\":")) {
        out.loaded = line;
    } else if (line.starts_with("{\"steps\":")) {
        NumberAfter(line, "steps", out.steps);
        NumberAfter(line, "mode_sets", out.mode_sets);
        out.finished = true;
    } else if (out.started) {
        // Once the kernel has greeted, a line of no known form is an error, since it may be a
        // damaged access or step line that would otherwise be lost unseen.
        throw KernelOutputError(fmt::format("line {}: unexpected: {}", number, line));
    }
}

}  // namespace

KernelOutput ParseKernelOutput(const std::string& text) {
    KernelOutput out;
    std::istringstream in(text);
    size_t number = 0;
    for (std::string line; std::getline(in, line);) {
        // Blank lines are counted too, so the numbers in the messages match the lines of the text.
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        // Noted before the line is parsed, for CutAfter to show where the output stopped.
        out.lines = number;
        out.last_line = line;
        try {
            ReadLine(line, number, out);
        } catch (const std::logic_error&) {  // a number std::stoul cannot read
            throw KernelOutputError(
                fmt::format("line {}: not a number where one is due: {}", number, line));
        }
        // Before the greeting: whatever the firmware printed.
    }
    // The accesses past the script's steps are the clock probe's.
    const auto probe =
        std::stable_partition(out.run.accesses.begin(), out.run.accesses.end(),
                              [&](const StepAccess& a) { return a.step < out.run.lines.size(); });
    // This waits for the end because the number of step lines is known only then: with 3 of them,
    // accesses of steps 0 to 2 stay and those from step 3 on move. The partition is stable, so
    // both lists keep the order of the log. The copy must come before the erase, which drops these
    // elements.
    out.run.probe.assign(probe, out.run.accesses.end());
    out.run.accesses.erase(probe, out.run.accesses.end());
    return out;
}

// Where a cut output ends, and what it lacks.
std::string CutAfter(const KernelOutput& output, const char* without) {
    const std::string last =
        output.last_line.size() > 80 ? output.last_line.substr(0, 80) + "..." : output.last_line;
    return fmt::format(
        "the kernel's output was cut after line {} ({} steps, {} accesses read): it ends in '{}', "
        "without {}",
        output.lines, output.run.lines.size(), output.run.accesses.size(), last, without);
}

std::string Incomplete(const KernelOutput& output) {
    // Asked first, because a cut output would also fail the counts below and the message would
    // then hide the real cause.
    if (!output.finished) return CutAfter(output, "the closing line");
    if (output.dropped != 0)
        return fmt::format("the kernel's log had no room for {} accesses", output.dropped);
    if (output.steps != output.run.lines.size())
        return fmt::format("the closing line counts {} steps, {} step lines were read",
                           output.steps, output.run.lines.size());
    // The trailer counts the script's and the probe's accesses together: 500 and 20 must match a
    // trailer of 520.
    const size_t read = output.run.accesses.size() + output.run.probe.size();
    if (output.counted && output.accesses != read)
        return fmt::format("the trailer counts {} accesses, {} access lines were read",
                           output.accesses, read);
    // The kernel that logs its accesses counts them in its trailer before the closing line.
    if (!output.counted && read != 0)
        return fmt::format("{} access lines were read, but no trailer counts them", read);
    // The exit line comes last: without it the output was cut after the closing line.
    if (output.exit_code < 0) return CutAfter(output, "the exit line");
    if (output.exit_code != 0)
        return fmt::format("the kernel ended with exit code {}", output.exit_code);
    return "";
}

}  // namespace ruziru_qemu
