/*
 * Turns a trace of port accesses into what happened on the two-wire bus, in stages. BusSteps picks
 * out the line writes, samples and timed waits; Segments follows the two lines through those steps
 * and cuts them into transfers of nine-bit bytes; EncoderAccesses matches the transfers against
 * the register write and read patterns and prints the rest raw. Each stage needs its input in
 * trace order, since line levels and the CRTC index carry over from one access to the next.
 */
#include "tv_support.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "concat.h"

namespace tv_support {

board::BoardOptions WithoutEncoder() {
    board::BoardOptions options;
    options.tv_encoder = false;
    return options;
}

board::BoardOptions WithFault(board::TvFaultKind kind, uint8_t reg) {
    board::BoardOptions options;
    options.tv_fault = {kind, reg};
    return options;
}

board::BoardOptions WithConnection(board::TvConnection connection) {
    board::BoardOptions options;
    options.tv_connected = connection;
    return options;
}

uint64_t LongUnits(const BusStep& wait) {
    // Adding half a unit before dividing rounds to the nearest: 1,710,000 ns gives 2,280,000 /
    // 1,140,000 = 2 units.
    return (wait.wait_ns + 570'000) / 1'140'000;
}

std::vector<BusStep> BusSteps(const std::vector<board::PortAccess>& accesses) {
    std::vector<BusStep> steps;
    uint8_t index = 0;
    int timer_bytes = -1;  // counter bytes still to come after a mode write to 0x43
    uint16_t reload = 0;
    // The wait step whose end is not seen yet (a plain index: GCC 12 at -O3 warns falsely that
    // an optional one may be read uninitialised).
    constexpr size_t kNoWait = SIZE_MAX;
    size_t open_wait = kNoWait;
    for (const auto& a : accesses) {
        bool timer = a.port == 0x42 || a.port == 0x43 || a.port == 0x61;
        // Accesses to the timer ports belong to the wait itself, so the first access elsewhere
        // ends it. A wait that the trace ends in keeps wait_ns at 0.
        if (open_wait != kNoWait && !timer) {
            steps[open_wait].wait_ns = a.ns - steps[open_wait].ns;
            open_wait = kNoWait;
        }
        if (a.write && a.port == 0x3D4) index = static_cast<uint8_t>(a.value);
        // The data port means the line register only while the last index written was 0x3F. Bit 5
        // is the clock and bit 4 the data: 0x20 is clock high, data low.
        if (a.write && a.port == 0x3D5 && index == 0x3F)
            steps.push_back({BusStep::Lines, (a.value & 0x20) != 0, (a.value & 0x10) != 0, a.ns});
        if (!a.write && a.port == 0x3D5 && index == 0x3E)
            steps.push_back({BusStep::Sample, false, (a.value & 0x08) != 0, a.ns});
        if (a.write && a.port == 0x43 && a.value == 0xB6) {
            timer_bytes = 2;
            reload = 0;
        } else if (a.write && a.port == 0x42 && timer_bytes > 0) {
            // The low byte comes first, then the high one: 0x50 and 0x05 make 0x0550. Any other
            // reload than the two delays gives no step.
            reload = static_cast<uint16_t>(reload | a.value << (timer_bytes == 2 ? 0 : 8));
            if (--timer_bytes == 0) {
                if (reload == 0xFFFF) steps.push_back({BusStep::ShortWait, false, false, a.ns});
                if (reload == 0x0550) steps.push_back({BusStep::LongWait, false, false, a.ns});
                if (reload == 0xFFFF || reload == 0x0550) open_wait = steps.size() - 1;
            }
        }
    }
    return steps;
}

std::vector<std::string> StepWords(const std::vector<BusStep>& steps) {
    std::vector<std::string> words;
    for (const auto& s : steps) {
        switch (s.kind) {
            case BusStep::Lines:
                words.push_back(std::string{s.scl ? '1' : '0', s.sda ? '1' : '0'});
                break;
            case BusStep::Sample:
                words.push_back(s.sda ? "r1" : "r0");
                break;
            case BusStep::ShortWait:
                words.push_back("d");
                break;
            case BusStep::LongWait:
                words.push_back(Concat("D", std::to_string(LongUnits(s))));
                break;
        }
    }
    return words;
}

std::vector<Segment> Segments(const std::vector<BusStep>& steps) {
    std::vector<Segment> segments;
    bool scl = true, sda = true, in_transfer = false;
    std::optional<bool> sample;
    bool driven = true;
    bool pulse = false;  // a clock pulse began since the last start or stop
    unsigned bits = 0;
    uint16_t shift = 0;
    for (size_t index = 0; index < steps.size(); ++index) {
        const BusStep& s = steps[index];
        // Only a sample taken with the clock high counts, and the last one in a pulse wins.
        if (s.kind == BusStep::Sample && scl) sample = s.sda;
        if (s.kind != BusStep::Lines) continue;
        // Data changing while the clock stays high is a start (falling) or a stop (rising).
        // Clearing pulse here keeps the clock rise that led up to it from being counted as a data
        // bit when the clock falls.
        if (scl && s.scl && s.sda != sda) {
            if (!s.sda) {  // start
                if (in_transfer && !segments.empty()) segments.back().loose_bits = bits;
                segments.emplace_back();
                segments.back().first_step = index;
                in_transfer = true;
            } else if (in_transfer) {  // stop
                segments.back().stopped = true;
                segments.back().loose_bits = bits;
                in_transfer = false;
            }
            bits = 0;
            shift = 0;
            pulse = false;
        } else if (!scl && s.scl) {
            // A sample from an earlier pulse must not decide this bit; without a new one the
            // driven level does.
            sample.reset();
            driven = s.sda;
            pulse = true;
        } else if (scl && !s.scl && pulse && in_transfer) {
            pulse = false;
            shift = static_cast<uint16_t>(shift << 1 | (sample.value_or(driven) ? 1 : 0));
            // Eight data bits, highest first, then the acknowledge bit: 0xEA acknowledged is
            // shifted in as 0x1D4, which splits into 0x1D4 >> 1 = 0xEA and a ninth bit of 0.
            if (++bits == 9) {
                segments.back().bytes.push_back(
                    {static_cast<uint8_t>(shift >> 1), (shift & 1) != 0});
                bits = 0;
                shift = 0;
            }
        }
        scl = s.scl;
        sda = s.sda;
    }
    return segments;
}

std::string Hex(uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02x", unsigned{value});
    return text;
}

std::vector<std::string> EncoderAccesses(const std::vector<BusStep>& steps, bool long_waits) {
    std::vector<std::pair<size_t, std::string>> found;  // step index, word
    std::vector<Segment> segments = Segments(steps);
    auto raw = [](const Segment& part) {
        std::string text = "?";
        for (const auto& b : part.bytes)
            text += Concat(" ", Hex(b.value), b.ninth ? "-" : "+");
        if (part.loose_bits) text += Concat(" (", std::to_string(part.loose_bits), " bits)");
        return text + (part.stopped ? " P" : " Sr");
    };
    for (size_t i = 0; i < segments.size(); ++i) {
        const Segment& s = segments[i];
        const auto& b = s.bytes;
        bool framed = s.loose_bits == 0;
        // The address and register bytes must be acknowledged; a refusal of the value byte still
        // counts as a write and is marked. The register is printed in decimal, the value in hex.
        if (framed && s.stopped && b.size() == 3 && b[0].value == 0xEA && !b[0].ninth &&
            !b[1].ninth) {
            found.emplace_back(s.first_step, Concat("W", std::to_string(b[1].value), "=",
                                                    Hex(b[2].value), b[2].ninth ? " nak" : ""));
            continue;
        }
        // A read takes two segments: the register number, ended by a repeated start, then address
        // 0xEB and one byte left unacknowledged. If the second does not fit, the first is shown
        // raw and the second is judged by itself on the next turn.
        if (framed && !s.stopped && b.size() == 2 && b[0].value == 0xEA && !b[0].ninth &&
            !b[1].ninth && i + 1 < segments.size()) {
            const Segment& r = segments[i + 1];
            if (r.loose_bits == 0 && r.stopped && r.bytes.size() == 2 && r.bytes[0].value == 0xEB &&
                !r.bytes[0].ninth && r.bytes[1].ninth) {
                found.emplace_back(s.first_step, Concat("R", std::to_string(b[1].value), "=",
                                                        Hex(r.bytes[1].value)));
                ++i;
                continue;
            }
        }
        found.emplace_back(s.first_step, raw(s));
    }
    if (long_waits)
        for (size_t i = 0; i < steps.size(); ++i)
            if (steps[i].kind == BusStep::LongWait)
                found.emplace_back(i, Concat("D", std::to_string(LongUnits(steps[i]))));
    // The waits were appended after all the transfers, so sorting by step index puts them back
    // between them.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (auto& entry : found)
        out.push_back(std::move(entry.second));
    return out;
}
}  // namespace tv_support
