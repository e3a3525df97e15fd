#include "trace_compare.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "timer_delay.h"

namespace ruziru_qemu {

namespace {

constexpr uint16_t kCrtcIndex = 0x3D4;
constexpr uint16_t kCrtcData = 0x3D5;
constexpr uint16_t kSequencerIndex = 0x3C4;
constexpr uint16_t kSequencerData = 0x3C5;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kWindowLow = 0x3D0;
constexpr uint16_t kWindowHigh = 0x3D2;
constexpr uint16_t kInputStatus1 = 0x3DA;
constexpr uint16_t kSystemControl = 0x61;
constexpr uint16_t kTimerCounter = 0x42;
constexpr uint16_t kTimerCommand = 0x43;
constexpr uint8_t kLastStandardCrtc = 0x18;
constexpr uint8_t kRefreshBit = 0x10;
constexpr uint8_t kOutputBit = 0x20;
constexpr uint8_t kFixedControlBits = 0x0F;  // gate, speaker and the two check enables
constexpr uint8_t kBlankingBit = 0x01;       // input status 1: the wait's exit is this bit clear
// The bound on the counter's moves between a delay's last reading and the next delay's read of
// port 0x61, in the machine's own most counts per access seen in its polls, times this.
constexpr uint32_t kGapMargin = 4;
constexpr uint32_t kAccessesPerPoll = 3;  // the latch command and the count's two bytes
constexpr uint64_t kInputClockNs = 838;   // 1 / 1.193182 MHz, rounded down

// Port 0x61 belongs here because it holds channel 2's gate and shows its output.
bool IsTimerPort(uint16_t port) {
    return (port >= 0x40 && port <= 0x43) || port == kSystemControl;
}

using Accesses = std::vector<StepAccess>;

bool SameShape(const StepAccess& a, const StepAccess& b) {
    return a.write == b.write && a.bits == b.bits && a.port == b.port;
}

// Where a delay or a wait that starts at `first` ends.
size_t EventEnd(const Accesses& accesses, size_t first) {
    const StepAccess& a = accesses[first];
    size_t end = first + 1;
    if (!a.write && a.port == kSystemControl) {
        while (end < accesses.size() && IsTimerPort(accesses[end].port) &&
               !(accesses[end].port == kSystemControl && !accesses[end].write))
            ++end;
    } else if (!a.write && a.port == kInputStatus1) {
        while (end < accesses.size() && !accesses[end].write && accesses[end].port == kInputStatus1)
            ++end;
    }
    return end;
}

// What one machine's accesses have put in force, to key the reads and to tell what the library
// wrote from what the machine had at power-on.
struct Registers {
    uint8_t crtc_index = 0;
    uint8_t sequencer_index = 0;
    uint32_t window_address = 0;
    std::optional<uint32_t> crtc[256];
    bool sequencer[256] = {};
    bool dac = false;

    void note_write(const StepAccess& a) {
        if (a.port == kCrtcIndex) {
            crtc_index = static_cast<uint8_t>(a.value);
            if (a.bits == 16) crtc[crtc_index] = (a.value >> 8) & 0xFF;  // index, then data
        }
        if (a.port == kCrtcData) crtc[crtc_index] = a.value & 0xFF;
        if (a.port == kSequencerIndex) sequencer_index = static_cast<uint8_t>(a.value);
        if (a.port == kSequencerData) sequencer[sequencer_index] = true;
        if (a.port == kDacData) dac = true;
        if (a.port == kWindowLow && a.bits == 32) window_address = a.value;
    }
};

struct Key {
    std::string key;
    std::string family;
    ReadKind kind;
};

constexpr char kExtensionFamily[] = "CRTC extension registers (0x19 and up)";
constexpr char kWindowFamily[] = "register window";

Key KeyOf(const StepAccess& a, const Registers& r) {
    if (a.port == kCrtcData) {
        const std::string key = fmt::format("CRTC {:#04x}", r.crtc_index);
        if (r.crtc_index > kLastStandardCrtc) return {key, kExtensionFamily, ReadKind::BoardOwn};
        return {key, key, r.crtc[r.crtc_index] ? ReadKind::LibraryWrote : ReadKind::PowerOn};
    }
    if (a.port == kSequencerData) {
        const std::string key = fmt::format("sequencer {:#04x}", r.sequencer_index);
        return {key, key,
                r.sequencer[r.sequencer_index] ? ReadKind::LibraryWrote : ReadKind::PowerOn};
    }
    if (a.port == kDacData)
        return {"DAC data", "DAC data", r.dac ? ReadKind::LibraryWrote : ReadKind::PowerOn};
    if ((a.port == kWindowLow || a.port == kWindowHigh) && a.write && a.bits == 32)
        return {"window address", kWindowFamily, ReadKind::BoardOwn};
    if (a.port == kWindowLow || a.port == kWindowHigh) {
        const char* half = a.bits == 32 ? "" : a.port == kWindowHigh ? ", high half" : ", low half";
        return {fmt::format("window register {:#x}{}", r.window_address, half), kWindowFamily,
                ReadKind::BoardOwn};
    }
    if (a.port == kSystemControl) return {"port 0x61 bits 0-3", "port 0x61", ReadKind::Timer};
    const std::string key = fmt::format("port {:#x}", a.port);
    return {key, key, ReadKind::PowerOn};
}

// Whether a bit of port 0x61 changes over the run, and the values it took.
std::string BitBehaviour(const std::vector<uint8_t>& reads, uint8_t bit) {
    // An empty list gives always 0, so two runs without a delay agree.
    bool zero = false, one = false;
    for (uint8_t value : reads)
        ((value & bit) ? one : zero) = true;
    if (zero && one) return "changes";
    return one ? "always 1" : "always 0";
}

std::vector<Accesses> ByStep(const ScriptRun& run) {
    std::vector<Accesses> steps;
    for (const StepAccess& a : run.accesses) {
        if (a.step >= steps.size()) steps.resize(a.step + 1);
        steps[a.step].push_back(a);
    }
    return steps;
}

std::string PortCounts(const ScriptRun& run) {
    std::map<uint16_t, size_t> counts;
    for (const StepAccess& a : run.accesses)
        ++counts[a.port];
    std::string text;
    for (const auto& [port, count] : counts)
        text += fmt::format("{}{:#x} {}", text.empty() ? "" : ", ", port, count);
    return text.empty() ? "none" : text;
}

// The result, the changed record and the changed context words of a step's line. The context
// is left out when the board's side is not a 32-bit build, whose context has the target's
// layout.
std::string ResultPart(const std::string& line) {
    const size_t from = line.find("\"result\":");
    // A line without a result is compared whole.
    if (from == std::string::npos) return line;
    constexpr bool kTargetLayout = sizeof(void*) == 4;
    // The board's build decides this for the lines of both machines, so the two are cut in the
    // same way.
    const size_t to = kTargetLayout ? std::string::npos : line.find(",\"context\":");
    return line.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// The most counts the machine's counter moved in one access, over its delays' polls (the
// unlatched reading to the first latched one included).
uint32_t MostCountsPerAccess(const std::vector<Accesses>& steps) {
    uint32_t most = 1;
    for (const Accesses& accesses : steps)
        for (size_t i = 0; i < accesses.size(); ++i) {
            if (accesses[i].write || accesses[i].port != kSystemControl) continue;
            const size_t end = EventEnd(accesses, i);
            const TimerDelay delay = ReadTimerDelay(accesses, i, end);
            for (size_t k = 1; k < delay.readings.size(); ++k) {
                const uint32_t a = delay.readings[k - 1].count, b = delay.readings[k].count;
                if (b <= a)
                    most = std::max(most, (a - b + kAccessesPerPoll - 1) / kAccessesPerPoll);
            }
            i = end - 1;
        }
    return most;
}

// One machine's side of the walk: what it put in force, and what its last delay left running.
struct Side {
    Side(bool on_board, uint32_t counts, uint32_t ns)
        : board(on_board), counts_per_access(counts), ns_per_access(ns) {}

    bool board;
    Registers registers;
    std::vector<uint8_t> control_reads;
    uint32_t counts_per_access = 1;
    // Channel 2 as the last delay of this step left it: its last count, where, and whether
    // that delay's counter was still in the first half of its square wave (output high).
    std::optional<TimerReading> last_reading;
    bool output_high = false;
    TimerFigures figures;
    // Each delay's step from its unlatched reading to its first latched one, and where: the
    // same code every time.
    std::vector<std::pair<uint32_t, std::pair<uint32_t, size_t>>> first_steps;
    // Delays with latched readings to compare, those whose counter moved, and the first that
    // stood still.
    size_t polled_delays = 0, moving_delays = 0;
    std::optional<std::pair<uint32_t, size_t>> first_standing;
    // The virtual time of one access, where it is known (the board's): then each delay whose
    // polls span two input clocks or more must see the counter move.
    uint32_t ns_per_access = 0;
};

void CheckStanding(const Side& side, TraceComparison& comparison) {
    if (side.ns_per_access != 0 || side.polled_delays == 0 || side.moving_delays != 0 ||
        !side.first_standing)
        return;
    comparison.faults.push_back(
        {side.first_standing->first, side.first_standing->second, side.board,
         fmt::format("timer delay: the counter stands still through "
                     "every poll of all {} delays of the run: it is frozen, or its "
                     "clock too slow to tick within these polls",
                     side.polled_delays)});
}

// The first steps of a machine's delays lie within one clock: the band of two neighbouring
// values (two counts apart) that holds most of them; any step outside it is a fault.
void CheckFirstSteps(const Side& side, TraceComparison& comparison) {
    std::map<uint32_t, size_t> counts;
    for (const auto& [step, where] : side.first_steps)
        ++counts[step];
    uint32_t low = 0;
    size_t best = 0;
    for (const auto& [value, count] : counts) {
        const auto next = counts.find(value + 2);
        const size_t held = count + (next == counts.end() ? 0 : next->second);
        if (held > best) best = held, low = value;
    }
    for (const auto& [step, where] : side.first_steps)
        if (step != low && step != low + 2)
            comparison.faults.push_back(
                {where.first, where.second, side.board,
                 fmt::format("timer delay: the counter moved {} counts from the delay's first "
                             "reading to its next, where in {} of the {} delays it moved {} or {}: "
                             "the same code on one clock",
                             step, best, side.first_steps.size(), low, low + 2)});
}

class StepComparer {
  public:
    StepComparer(uint32_t step, const Accesses& ours, const Accesses& theirs,
                 TraceComparison& comparison, Side& our_side, Side& their_side)
        : step_(step),
          ours_(ours),
          theirs_(theirs),
          comparison_(comparison),
          our_side_(our_side),
          their_side_(their_side) {}

    void run() {
        our_side_.last_reading.reset();
        their_side_.last_reading.reset();
        const size_t n = std::min(ours_.size(), theirs_.size());
        size_t same = 0;
        while (same < n && SameShape(ours_[same], theirs_[same]))
            ++same;
        for (size_t i = 0; i < same;) {
            size_t end = EventEnd(theirs_, i);
            // The same shape on both up to `same`: an event cut there ends there on both.
            end = std::min(end, same);
            if (!theirs_[i].write && theirs_[i].port == kSystemControl) {
                delay(i, end);
            } else if (!theirs_[i].write && theirs_[i].port == kInputStatus1) {
                wait(i, end);
            } else {
                single(i);
                end = i + 1;
            }
            i = end;
        }
        if (same < ours_.size() || same < theirs_.size())
            comparison_.divergences.push_back(
                {step_, same, Rest(ours_, same), Rest(theirs_, same)});
    }

  private:
    static std::string Rest(const Accesses& accesses, size_t from) {
        if (from >= accesses.size()) return "nothing more";
        return fmt::format("{} ({} accesses from here)", DescribeAccess(accesses[from]),
                           accesses.size() - from);
    }

    void fault(const Side& side, size_t index, std::string text) {
        comparison_.faults.push_back({step_, index, side.board, std::move(text)});
    }

    void single(size_t i) {
        const StepAccess& a = ours_[i];
        const StepAccess& b = theirs_[i];
        const Key key = KeyOf(b, their_side_.registers);
        const Key our_key = KeyOf(a, our_side_.registers);
        if (b.write) {
            comparison_.reads.push_back({step_,
                                         i,
                                         ReadKind::Written,
                                         key.key + " written",
                                         key.family + " written",
                                         fmt::format("{:#x}", a.value),
                                         fmt::format("{:#x}", b.value),
                                         a.value == b.value,
                                         b.value,
                                         b.bits,
                                         {}});
            our_side_.registers.note_write(a);
            their_side_.registers.note_write(b);
            return;
        }
        std::optional<uint32_t> written;
        if (b.port == kCrtcData)
            written = their_side_.registers.crtc[their_side_.registers.crtc_index];
        comparison_.reads.push_back({step_, i, our_key.kind, key.key, key.family,
                                     fmt::format("{:#x}", a.value), fmt::format("{:#x}", b.value),
                                     a.value == b.value, b.value, b.bits, written});
    }

    // A status wait: the emulator's reads are the ones the library acted on (the board's, in
    // the replay, are not), so only the emulator's are held to the wait's exit.
    void wait(size_t first, size_t end) {
        for (size_t i = first; i < end; ++i)
            comparison_.their_status_reads.push_back(
                {step_, i, static_cast<uint8_t>(theirs_[i].value)});
        bool held = true;
        for (size_t i = first; i + 1 < end; ++i)
            if ((theirs_[i].value & kBlankingBit) == 0) {
                fault(their_side_, i,
                      fmt::format("read {} of the wait's {} on port 0x3da ({:#04x}) already "
                                  "showed the active display the wait ends on",
                                  i - first + 1, end - first, theirs_[i].value));
                held = false;
                break;
            }
        comparison_.reads.push_back({step_,
                                     first,
                                     ReadKind::Wait,
                                     "wait on port 0x3da",
                                     "wait on port 0x3da",
                                     fmt::format("{} reads", end - first),
                                     fmt::format("{} reads", end - first),
                                     held,
                                     theirs_[end - 1].value,
                                     8,
                                     {}});
    }

    // Port 0x61 bit 5, timer 2's output, against what the side's last delay in this step left:
    // a counter in the high half of its square wave stays high until its count runs out, and
    // the accesses between cannot have taken that long.
    void output_bit(Side& side, const Accesses& accesses, size_t at) {
        if (!side.last_reading || !side.output_high) return;
        const size_t gap = at - side.last_reading->index;
        const uint64_t most_moved = uint64_t{gap} * side.counts_per_access * kGapMargin;
        if (most_moved >= side.last_reading->count) return;
        if ((accesses[at].value & kOutputBit) == 0)
            fault(side, at,
                  fmt::format("port 0x61 bit 5 (timer 2's output) read low {} accesses after a "
                              "count of {:#06x} in the high half of its square wave: at most "
                              "{} counts can have passed",
                              gap, side.last_reading->count, most_moved));
    }

    void delay(size_t first, size_t end) {
        // The accesses inside the delay: writes compared as any write, the read of port 0x61
        // by its bits 0-3, the counts on each machine by what a counter can do.
        for (size_t i = first; i < end; ++i)
            if (theirs_[i].write || theirs_[i].port == kSystemControl) {
                if (!theirs_[i].write) {
                    const uint8_t a = static_cast<uint8_t>(ours_[i].value);
                    const uint8_t b = static_cast<uint8_t>(theirs_[i].value);
                    our_side_.control_reads.push_back(a);
                    their_side_.control_reads.push_back(b);
                    output_bit(our_side_, ours_, i);
                    output_bit(their_side_, theirs_, i);
                    comparison_.reads.push_back({step_,
                                                 i,
                                                 ReadKind::Timer,
                                                 "port 0x61 bits 0-3",
                                                 "port 0x61 bits 0-3",
                                                 fmt::format("{:#04x}", a & kFixedControlBits),
                                                 fmt::format("{:#04x}", b & kFixedControlBits),
                                                 (a & kFixedControlBits) == (b & kFixedControlBits),
                                                 b,
                                                 8,
                                                 {}});
                } else {
                    single(i);
                }
            }
        const std::string our_parity = check_delay(our_side_, ours_, first, end);
        const std::string their_parity = check_delay(their_side_, theirs_, first, end);
        const bool agree = our_parity == their_parity;
        comparison_.reads.push_back({step_,
                                     first,
                                     ReadKind::Timer,
                                     agree ? "timer delay" : "timer delay: count parity",
                                     agree ? "timer delay" : "timer delay: count parity",
                                     our_parity,
                                     their_parity,
                                     agree,
                                     0,
                                     8,
                                     {}});
    }

    std::string check_delay(Side& side, const Accesses& accesses, size_t first, size_t end) {
        const TimerDelay delay = ReadTimerDelay(accesses, first, end);
        const DelayCheck check = CheckTimerDelay(delay);
        for (const auto& [index, text] : check.faults)
            fault(side, index, "timer delay: " + text);
        // The board's accesses each take its bus time, so its counts are known to the clock.
        if (side.board)
            for (const auto& [index, text] : CountsAgainstBusTime(delay, side.ns_per_access))
                fault(side, index, "timer delay: " + text);
        if (check.stood_still && side.ns_per_access != 0) {
            size_t first_latched = SIZE_MAX;
            for (const TimerReading& r : delay.readings)
                if (r.latched && first_latched == SIZE_MAX) first_latched = r.index;
            const uint64_t span_ns =
                uint64_t{delay.readings.back().index - first_latched} * side.ns_per_access;
            if (span_ns >= 2 * kInputClockNs)
                fault(side, first,
                      fmt::format("timer delay: the counter stands still at {:#06x} through polls "
                                  "that span {} ns, {} input clocks",
                                  delay.readings.back().count, span_ns, span_ns / kInputClockNs));
        }
        if (!check.steps.empty()) {
            ++side.polled_delays;
            if (!check.stood_still) ++side.moving_delays;
            if (check.stood_still && !side.first_standing) side.first_standing = {{step_, first}};
        }
        if (!side.board) comparison_.their_delays.push_back({step_, first, delay.readings});
        TimerFigures& f = side.figures;
        ++f.delays;
        for (uint32_t step : check.steps) {
            f.fewest_counts = std::min(f.fewest_counts, step);
            f.most_counts = std::max(f.most_counts, step);
            ++f.polls;
        }
        if (delay.readings.size() >= 2 && !delay.readings[0].latched && delay.readings[1].latched &&
            delay.readings[1].count <= delay.readings[0].count)
            side.first_steps.push_back({delay.readings[0].count - delay.readings[1].count,
                                        {step_, delay.readings[1].index}});
        if (!delay.readings.empty()) {
            side.last_reading = delay.readings.back();
            // Still in the high half while the first pass from the reload down to 0 runs: the
            // readings' steps went past no reload.
            uint32_t total = 0;
            for (uint32_t step : check.steps)
                total += step;
            side.output_high = check.faults.empty() && delay.reload != 0 && total < delay.reload;
        }
        return check.parity;
    }

    uint32_t step_;
    const Accesses& ours_;
    const Accesses& theirs_;
    TraceComparison& comparison_;
    Side& our_side_;
    Side& their_side_;
};

// The checks after the script, field by field: {"timer_checks":{"name":value,...}}, and the
// same for "pc_parts_checks".
std::vector<std::pair<std::string, std::string>> CheckFields(const std::string& line) {
    std::vector<std::pair<std::string, std::string>> fields;
    const size_t open = line.find("{\"", line.find(':'));
    if (open == std::string::npos) return fields;
    size_t at = open + 1;
    while (at < line.size() && line[at] == '"') {
        const size_t name_end = line.find('"', at + 1);
        if (name_end == std::string::npos || name_end + 1 >= line.size()) break;
        const std::string name = line.substr(at + 1, name_end - at - 1);
        size_t value_end = line.find_first_of(",}", name_end + 2);
        if (value_end == std::string::npos) break;
        std::string value = line.substr(name_end + 2, value_end - name_end - 2);
        if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
        fields.emplace_back(name, value);
        at = value_end + 1;
    }
    return fields;
}

}  // namespace

void FindOwnPaths(const ScriptRun& own, const ScriptRun& emulator, TraceComparison& comparison) {
    const std::vector<Accesses> ours = ByStep(own);
    const std::vector<Accesses> theirs = ByStep(emulator);
    static const Accesses kNone;
    Registers registers;
    for (uint32_t step = 0; step < std::max(ours.size(), theirs.size()); ++step) {
        const Accesses& a = step < ours.size() ? ours[step] : kNone;
        const Accesses& b = step < theirs.size() ? theirs[step] : kNone;
        OwnPath turn{step, 0, {}, {}, {}, a.size(), b.size()};
        // A delay or a wait is one event whatever its number of polls (each machine's clock
        // sets it), so it turns no path: the two are passed over each to its own end.
        size_t i = 0, j = 0;
        // A write of another value is the first thing the library does otherwise.
        while (i < a.size() && j < b.size() && SameShape(a[i], b[j]) &&
               (!b[j].write || a[i].value == b[j].value)) {
            const bool event =
                !b[j].write && (b[j].port == kSystemControl || b[j].port == kInputStatus1);
            if (event) {
                i = EventEnd(a, i);
                j = EventEnd(b, j);
                continue;
            }
            if (b[j].write) {
                registers.note_write(b[j]);
            } else if (a[i].value != b[j].value) {
                turn.cause = KeyOf(b[j], registers).key;
                turn.ours = fmt::format("{:#x}", a[i].value);
                turn.theirs = fmt::format("{:#x}", b[j].value);
            }
            ++i;
            ++j;
        }
        // The emulator's writes past the parting still set its registers for the steps after.
        for (size_t k = j; k < b.size(); ++k)
            if (b[k].write) registers.note_write(b[k]);
        if (i == a.size() && j == b.size()) continue;
        turn.index = i;
        comparison.own_paths.push_back(std::move(turn));
    }
}

std::string DescribeAccess(const StepAccess& a) {
    return fmt::format("{}{} {:#x}{}", a.write ? "out" : "in", a.bits, a.port,
                       a.write ? fmt::format(" {:#x}", a.value) : "");
}

const char* ReadKindName(ReadKind kind) {
    switch (kind) {
        case ReadKind::LibraryWrote:
            return "reads of what the library wrote";
        case ReadKind::PowerOn:
            return "reads of the power-on state";
        case ReadKind::BoardOwn:
            return "reads of the board's own registers (CRTC 0x19 and up, the register window)";
        case ReadKind::Written:
            return "values the library wrote, given the emulator's reads";
        case ReadKind::Timer:
            return "timer: delays, port 0x61, the checks after the script";
        case ReadKind::PcParts:
            return "the VGA's and the 8254's parts the library does not use";
        default:
            return "status waits";
    }
}

size_t TraceComparison::agreeing() const {
    return static_cast<size_t>(
        std::count_if(reads.begin(), reads.end(), [](const ReadComparison& r) { return r.agree; }));
}

TraceComparison CompareRuns(const ScriptRun& board, const ScriptRun& emulator,
                            uint32_t board_ns_per_access) {
    TraceComparison comparison;
    const std::vector<Accesses> ours = ByStep(board);
    const std::vector<Accesses> theirs = ByStep(emulator);
    const size_t steps =
        std::max({ours.size(), theirs.size(), board.lines.size(), emulator.lines.size()});
    Side our_side(true, MostCountsPerAccess(ours), board_ns_per_access);
    Side their_side(false, MostCountsPerAccess(theirs), 0);
    static const Accesses kNone;
    for (uint32_t step = 0; step < steps; ++step) {
        StepComparer(step, step < ours.size() ? ours[step] : kNone,
                     step < theirs.size() ? theirs[step] : kNone, comparison, our_side, their_side)
            .run();
        // The context's size follows the build's pointer width, not the machine.
        const bool size_query = sizeof(void*) != 4 && step < board.lines.size() &&
                                board.lines[step].find("\"function\":0,") != std::string::npos;
        if (size_query) continue;
        const std::string a = step < board.lines.size() ? ResultPart(board.lines[step]) : "none";
        const std::string b =
            step < emulator.lines.size() ? ResultPart(emulator.lines[step]) : "none";
        if (a != b) comparison.results.push_back({step, a, b});
    }
    const uint32_t last = steps == 0 ? 0 : static_cast<uint32_t>(steps - 1);
    const std::string our_bit4 = BitBehaviour(our_side.control_reads, kRefreshBit);
    const std::string their_bit4 = BitBehaviour(their_side.control_reads, kRefreshBit);
    comparison.reads.push_back({last,
                                SIZE_MAX,
                                ReadKind::Timer,
                                "port 0x61 bit 4 over the run",
                                "port 0x61 bit 4 over the run",
                                our_bit4,
                                their_bit4,
                                our_bit4 == their_bit4,
                                0,
                                8,
                                {}});
    // The checks after the script, where both machines made them.
    auto compare_checks = [&](const std::string& our_line, const std::string& their_line,
                              ReadKind kind, const char* label) {
        if (our_line.empty() || their_line.empty()) return;
        const auto our_checks = CheckFields(our_line);
        const auto their_checks = CheckFields(their_line);
        for (const auto& [name, value] : our_checks) {
            std::string their_field = "none";
            for (const auto& [their_name, their_value] : their_checks)
                if (their_name == name) their_field = their_value;
            const std::string key = label + name;
            comparison.reads.push_back({last,
                                        SIZE_MAX,
                                        kind,
                                        key,
                                        key,
                                        value,
                                        their_field,
                                        value == their_field,
                                        0,
                                        8,
                                        {}});
        }
    };
    compare_checks(board.timer_checks, emulator.timer_checks, ReadKind::Timer, "timer check: ");
    compare_checks(board.pc_parts_checks, emulator.pc_parts_checks, ReadKind::PcParts,
                   "PC parts check: ");
    CheckStanding(our_side, comparison);
    CheckStanding(their_side, comparison);
    CheckFirstSteps(our_side, comparison);
    CheckFirstSteps(their_side, comparison);
    comparison.our_timer = our_side.figures;
    comparison.their_timer = their_side.figures;
    comparison.our_ports = PortCounts(board);
    comparison.their_ports = PortCounts(emulator);
    comparison.their_accesses = emulator.accesses;
    comparison.their_accesses.insert(comparison.their_accesses.end(), emulator.probe.begin(),
                                     emulator.probe.end());
    // The probe's reads of input status 1 follow the script's, with no other read between.
    std::vector<size_t> in_step;
    for (const StepAccess& a : emulator.probe) {
        if (a.step >= in_step.size()) in_step.resize(a.step + 1);
        const size_t index = in_step[a.step]++;
        // The clock probe reaches the timer, port 0x61 and input status 1, nothing else: an
        // access elsewhere is not the probe's, and no clock judges it.
        if (a.port != kTimerCounter && a.port != kTimerCommand && a.port != kSystemControl &&
            a.port != kInputStatus1)
            comparison.faults.push_back(
                {a.step, index, false,
                 fmt::format("the clock probe's {}: the probe reaches only the timer, port 0x61 "
                             "and input status 1",
                             DescribeAccess(a))});
        if (!a.write && a.port == kInputStatus1)
            comparison.their_status_reads.push_back({a.step, index, static_cast<uint8_t>(a.value)});
    }
    return comparison;
}

}  // namespace ruziru_qemu
