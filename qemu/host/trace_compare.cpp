/*
 * Compares two runs of the call script step by step. Each step's accesses are split into events,
 * with a timer delay or a row of status polls counted as one, since the number of polls can differ
 * between machines. The event lists are aligned by signatures that leave out the values read, so a
 * read that differs still meets its partner. StepComparer compares the pairs and records what has
 * no partner as a divergence. Knowledge of what was written and the values read from 0x61 carry
 * over between steps, so steps must be taken in order.
 */
#include "trace_compare.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

namespace ruziru_qemu {

namespace {

constexpr uint16_t kCrtcIndex = 0x3D4;
constexpr uint16_t kCrtcData = 0x3D5;
constexpr uint16_t kInputStatus1 = 0x3DA;
constexpr uint16_t kTimerCounter = 0x42;
constexpr uint16_t kTimerCommand = 0x43;
constexpr uint16_t kSystemControl = 0x61;
// A CRTC index above this one counts as an extension register.
constexpr uint8_t kLastStandardCrtc = 0x18;
// The 8254's counter latch command for channel 2: it freezes a count for reading and leaves the
// counter's mode alone.
constexpr uint8_t kLatchChannel2 = 0x80;
// This bit changes with time, so it is judged by its behaviour over the whole run and not read by
// read.
constexpr uint8_t kRefreshBit = 0x10;
constexpr uint8_t kFixedControlBits = 0x0F;  // gate, speaker and the two check enables

// Port 0x61 belongs here because it holds channel 2's gate and shows its output.
bool IsTimerPort(uint16_t port) {
    return (port >= 0x40 && port <= 0x43) || port == kSystemControl;
}

// Holds positions, not copies, so an event means something only together with the access list it
// was split from.
struct Event {
    enum Kind { Access, StatusWait, Delay } kind;
    size_t first;  // index into the step's accesses
    size_t count;
    uint8_t crtc_index;  // the CRTC index in force, for an access to 0x3D5
};

using Accesses = std::vector<StepAccess>;

std::vector<Event> SplitEvents(const Accesses& accesses) {
    std::vector<Event> events;
    uint8_t crtc_index = 0;
    for (size_t i = 0; i < accesses.size();) {
        const StepAccess& a = accesses[i];
        size_t end = i + 1;
        // A read of 0x61 opens a delay, which takes in the timer accesses after it up to the next
        // read of 0x61 or the first access to another port. Back-to-back delays therefore stay
        // separate events.
        if (!a.write && a.port == kSystemControl) {
            while (end < accesses.size() && IsTimerPort(accesses[end].port) &&
                   !(accesses[end].port == kSystemControl && !accesses[end].write))
                ++end;
            events.push_back({Event::Delay, i, end - i, crtc_index});
        } else if (!a.write && a.port == kInputStatus1) {
            // Polls in a row make one wait; a write or a read of another port ends it.
            while (end < accesses.size() && !accesses[end].write &&
                   accesses[end].port == kInputStatus1)
                ++end;
            events.push_back({Event::StatusWait, i, end - i, crtc_index});
        } else {
            if (a.write && a.port == kCrtcIndex) crtc_index = static_cast<uint8_t>(a.value);
            events.push_back({Event::Access, i, 1, crtc_index});
        }
        i = end;
    }
    return events;
}

// A write shows its value and a read does not, as in out8 0x3d4 0x11 and in8 0x3d5. Signature
// relies on this to pair reads whose values differ.
std::string Describe(const StepAccess& a) {
    return fmt::format("{}{} {:#x}{}", a.write ? "out" : "in", a.bits, a.port,
                       a.write ? fmt::format(" {:#x}", a.value) : "");
}

std::string DescribeEvent(const Accesses& accesses, const Event& e) {
    switch (e.kind) {
        case Event::StatusWait:
            return fmt::format("wait on 0x3da ({} reads)", e.count);
        case Event::Delay:
            return fmt::format("timer delay ({} accesses)", e.count);
        default:
            return Describe(accesses[e.first]);
    }
}

// The text is the key by which differences are grouped and verdicts looked up, so changing it here
// separates a read from its verdict. Index 0x11 gives CRTC 0x11, while the indexes above 0x18
// share one key.
std::string ReadKey(const StepAccess& a, uint8_t crtc_index) {
    if (a.port == kCrtcData)
        return crtc_index <= kLastStandardCrtc ? fmt::format("CRTC {:#04x}", crtc_index)
                                               : "CRTC extension registers (0x19 and up)";
    if (a.port == 0x3D0 || a.port == 0x3D2) return "register window data port";
    if (a.port == 0x3C9) return "DAC data";
    return fmt::format("port {:#x}", a.port);
}

bool IsExtension(const StepAccess& a, uint8_t crtc_index) {
    return (a.port == kCrtcData && crtc_index > kLastStandardCrtc) || a.port == 0x3D0 ||
           a.port == 0x3D2;
}

// A write to one of these selects a register or palette entry, so its value decides what the next
// data access means.
bool IsIndexPort(uint16_t port) {
    return port == kCrtcIndex || port == 0x3C4 || port == 0x3C7 || port == 0x3C8;
}

// What the library has written so far in the run, on the board's side (the aligned accesses
// are the same on both): a later read of it tests the machine's keeping of it, not its
// power-on state.
struct Written {
    bool crtc[256] = {};
    bool sequencer[256] = {};
    // One flag for the whole palette: after the first write, later DAC reads count as reads of
    // what the library wrote.
    bool dac = false;
    uint8_t sequencer_index = 0;
};

// What a delay's accesses show of the timer, as named facts both machines must share.
struct DelayProtocol {
    // The order matters, since DifferingFacts compares the two lists by position.
    std::vector<std::pair<std::string, std::string>> facts;
    std::vector<uint8_t> control_reads;  // every read of 0x61 (one per delay)

    std::string summary() const {
        std::string text;
        for (const auto& [name, value] : facts)
            text += fmt::format("{}{}: {}", text.empty() ? "" : "; ", name, value);
        return text;
    }
};

// In mode 3 the 8254 counts down by two through even values: an odd reload is loaded less one.
DelayProtocol ReadDelay(const Accesses& accesses, const Event& e) {
    // The counts themselves depend on the moment of reading, so they are not kept as facts. What
    // is kept is the control bits, commands and reload in the order they occur, then four
    // statements about the readings taken together.
    DelayProtocol protocol;
    auto fact = [&](const char* name, std::string value) {
        protocol.facts.emplace_back(name, std::move(value));
    };
    // A reload of 0 means 65536 to the 8254. Starting from that also puts any nonzero count in
    // range until a reload is seen.
    uint32_t reload = 0x10000;
    // The counter is read low byte first; this holds that byte until the high one comes.
    std::optional<uint8_t> pending_low;
    bool latched = false;
    uint32_t latched_counts = 0, free_counts = 0, odd = 0, outside = 0;
    std::vector<uint8_t> counter_writes;
    for (size_t i = e.first; i < e.first + e.count; ++i) {
        const StepAccess& a = accesses[i];
        if (a.port == kSystemControl) {
            if (!a.write) protocol.control_reads.push_back(static_cast<uint8_t>(a.value));
            // The upper bits change with time, so the fact has the low four only; the full value
            // read goes to control_reads.
            fact(a.write ? "0x61 written, bits 0-3" : "0x61 read, bits 0-3",
                 fmt::format("{:#04x}", a.value & kFixedControlBits));
        } else if (a.port == kTimerCommand && a.write) {
            // Latching is repeated for each reading, so it is noted for the next count and not
            // listed as a fact, which would make the list depend on the number of polls.
            if (a.value == kLatchChannel2) {
                latched = true;
            } else {
                fact("command", fmt::format("{:#04x}", a.value));
                // A new command starts the low and high byte sequence again.
                counter_writes.clear();
            }
        } else if (a.port == kTimerCounter && a.write) {
            counter_writes.push_back(static_cast<uint8_t>(a.value));
            // The low byte comes first: 0x34 then 0x12 makes 0x1234.
            if (counter_writes.size() == 2) {
                reload = static_cast<uint32_t>(counter_writes[0] | counter_writes[1] << 8);
                if (reload == 0) reload = 0x10000;
                fact("reload", fmt::format("{:#06x}", reload));
            }
        } else if (a.port == kTimerCounter) {
            if (!pending_low) {
                pending_low = static_cast<uint8_t>(a.value);
                continue;
            }
            // Likewise 0xFE then 0x12 is the count 0x12FE.
            const uint32_t count = *pending_low | (a.value & 0xFF) << 8;
            pending_low.reset();
            (latched ? latched_counts : free_counts) += 1;
            // A latch serves one two-byte reading, so the next one needs its own to count as
            // latched.
            latched = false;
            if ((count & 1) != 0) ++odd;
            // With a reload of 0x1234 the counts 1 to 0x1234 are in range, and 0 or 0x1235 is not.
            if (count == 0 || count > reload) ++outside;
        } else {
            fact("other access", Describe(a));
        }
    }
    // Says which sorts of reading occurred, not how many; a delay without any reads as latched
    // none.
    fact("readings", fmt::format("{}latched", free_counts > 0 ? "unlatched, then " : "") +
                         (latched_counts > 0 ? "" : " none"));
    fact("count parity", odd == 0 ? "even" : "odd");
    fact("count range", outside == 0 ? "within the reload" : "outside the reload");
    // A low byte still waiting means the counter was read an odd number of times.
    fact("byte order", pending_low ? "a low byte without its high byte" : "low, then high");
    return protocol;
}

// The names of the facts that differ, or empty when the protocols agree.
std::string DifferingFacts(const DelayProtocol& a, const DelayProtocol& b) {
    std::string names;
    const size_t n = std::max(a.facts.size(), b.facts.size());
    // Compared by position, so a fact present on one side only also shifts those after it, and
    // they may be named too.
    for (size_t i = 0; i < n; ++i) {
        const bool same = i < a.facts.size() && i < b.facts.size() && a.facts[i] == b.facts[i];
        if (same) continue;
        const std::string& name = i < a.facts.size() ? a.facts[i].first : b.facts[i].first;
        names += (names.empty() ? "" : ", ") + name;
    }
    return names;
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
        if (!SharedPort(a.port)) continue;
        // Steps without accesses in between become empty lists; the result ends at the last step
        // that touched a shared port.
        if (a.step >= steps.size()) steps.resize(a.step + 1);
        steps[a.step].push_back(a);
    }
    return steps;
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

// What an event must share with its partner on the other machine to be aligned with it: the
// access itself (and the register an index write selects), or the kind of wait or delay.
std::string Signature(const Accesses& accesses, const Event& e) {
    const StepAccess& a = accesses[e.first];
    switch (e.kind) {
        case Event::StatusWait:
            return "wait";
        case Event::Delay: {
            // The reload bytes are part of the signature, so delays of different length do not
            // pair; the number of polls is left out.
            std::string reload;
            for (size_t i = e.first; i < e.first + e.count; ++i)
                if (accesses[i].port == kTimerCounter && accesses[i].write)
                    reload += fmt::format("{:02x}", accesses[i].value);
            return "delay " + reload;
        }
        default: {
            // An index write keeps its value, so it pairs only with a write of the same index. Any
            // other access is described with value 0: a data write pairs whatever it wrote, and
            // compare reports the difference.
            const bool index_write = a.write && IsIndexPort(a.port);
            return Describe(index_write ? a : StepAccess{a.step, a.write, a.bits, a.port, 0});
        }
    }
}

// The pairs of a longest common subsequence of the two signature lists: the common prefix and
// suffix directly, the middle by dynamic programming.
std::vector<std::pair<size_t, size_t>> Align(const std::vector<std::string>& a,
                                             const std::vector<std::string>& b) {
    // Lists that are equal are dealt with here alone, leaving a table of a single entry.
    size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix])
        ++prefix;
    size_t suffix = 0;
    // The bounds keep the suffix from reusing the prefix: for x against x x the prefix takes one
    // pair and the suffix none, so the second x stays unpaired.
    while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
           a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    const size_t n = a.size() - prefix - suffix;
    const size_t m = b.size() - prefix - suffix;
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t i = 0; i < prefix; ++i)
        pairs.emplace_back(i, i);
    // Entry (i, j) is the length of the longest common subsequence of the two middles from i and j
    // to their ends. The extra row and column stay 0 and start the recurrence, which is why the
    // table is filled backwards.
    std::vector<uint32_t> table((n + 1) * (m + 1), 0);
    auto at = [&](size_t i, size_t j) -> uint32_t& { return table[i * (m + 1) + j]; };
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            at(i, j) = a[prefix + i] == b[prefix + j] ? at(i + 1, j + 1) + 1
                                                      : std::max(at(i + 1, j), at(i, j + 1));
    for (size_t i = 0, j = 0; i < n && j < m;) {
        // Equal heads can be paired at once without shortening the result. On a tie below, the
        // first list moves on: for R W against W R the two Ws are paired and both Rs are left
        // over.
        if (a[prefix + i] == b[prefix + j]) {
            pairs.emplace_back(prefix + i, prefix + j);
            ++i;
            ++j;
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            ++i;
        } else {
            ++j;
        }
    }
    // Added last, so the pairs rise in both positions; run finds the gaps between pairs by relying
    // on that.
    for (size_t k = 0; k < suffix; ++k)
        pairs.emplace_back(a.size() - suffix + k, b.size() - suffix + k);
    return pairs;
}

// A wait or a delay counts as one read however many accesses it holds.
size_t ReadsIn(const Accesses& accesses, const std::vector<Event>& events, size_t from, size_t to) {
    size_t reads = 0;
    for (size_t i = from; i < to; ++i)
        reads += events[i].kind != Event::Access || !accesses[events[i].first].write;
    return reads;
}

std::string DescribeRun(const Accesses& accesses, const std::vector<Event>& events, size_t from,
                        size_t to) {
    if (from == to) return "nothing";
    return fmt::format("{} events from {}", to - from, DescribeEvent(accesses, events[from]));
}

class StepComparer {
  public:
    // Made anew for each step, so the last difference starts empty, while the comparison, the
    // control values and the record of writes are the caller's and go on growing.
    StepComparer(uint32_t step, const Accesses& ours, const Accesses& theirs,
                 TraceComparison& comparison, std::vector<uint8_t>& our_controls,
                 std::vector<uint8_t>& their_controls, Written& written)
        : step_(step),
          ours_(ours),
          theirs_(theirs),
          comparison_(comparison),
          our_controls_(our_controls),
          their_controls_(their_controls),
          written_(written) {}

    void run() {
        const std::vector<Event> a = SplitEvents(ours_);
        const std::vector<Event> b = SplitEvents(theirs_);
        std::vector<std::string> sa, sb;
        for (const Event& e : a)
            sa.push_back(Signature(ours_, e));
        for (const Event& e : b)
            sb.push_back(Signature(theirs_, e));
        // The first event on each side that is not yet paired or reported.
        size_t next_a = 0, next_b = 0;
        for (const auto& [i, j] : Align(sa, sb)) {
            // The gap comes before the pair that ends it, so it has to be recorded first: after
            // compare, the last difference could name a read that follows the parting.
            unmatched(a, next_a, i, b, next_b, j);
            compare(a[i], b[j]);
            next_a = i + 1;
            next_b = j + 1;
        }
        unmatched(a, next_a, a.size(), b, next_b, b.size());
    }

  private:
    void unmatched(const std::vector<Event>& a, size_t a_from, size_t a_to,
                   const std::vector<Event>& b, size_t b_from, size_t b_to) {
        if (a_from == a_to && b_from == b_to) return;
        // The position is the access at which our side parts, or the length of our list when it
        // had nothing left.
        comparison_.divergences.push_back(
            {step_, a_from < a.size() ? a[a_from].first : ours_.size(),
             DescribeRun(ours_, a, a_from, a_to), DescribeRun(theirs_, b, b_from, b_to),
             last_difference_,
             ReadsIn(ours_, a, a_from, a_to) + ReadsIn(theirs_, b, b_from, b_to)});
    }

    // An agreeing read clears the last difference: if CRTC 0x11 differs and CRTC 0x12 then agrees,
    // a parting after them has no cause.
    void add(ReadComparison read) {
        // A delay is one event however its readings go, so they cannot turn the library's path;
        // a written value turns nothing either. Any other read is the last that could have.
        if (read.kind != ReadKind::Timer && read.kind != ReadKind::Written)
            last_difference_ = read.agree ? std::string() : read.key;
        comparison_.reads.push_back(std::move(read));
    }

    ReadKind kind_of_read(const StepAccess& a, uint8_t crtc_index) const {
        // Tested first, so an extension register keeps its own kind even after the library has
        // written it.
        if (IsExtension(a, crtc_index)) return ReadKind::Extension;
        const bool wrote = (a.port == kCrtcData && written_.crtc[crtc_index]) ||
                           (a.port == 0x3C5 && written_.sequencer[written_.sequencer_index]) ||
                           (a.port == 0x3C9 && written_.dac);
        return wrote ? ReadKind::LibraryWrote : ReadKind::PowerOn;
    }

    // The CRTC index comes with the event, but the sequencer's is followed here and lasts from
    // step to step. Writes without a partner do not get this far, so they leave a register counted
    // as power-on state.
    void note_write(const StepAccess& a, uint8_t crtc_index) {
        if (a.port == kCrtcData) written_.crtc[crtc_index] = true;
        if (a.port == 0x3C4) written_.sequencer_index = static_cast<uint8_t>(a.value);
        if (a.port == 0x3C5) written_.sequencer[written_.sequencer_index] = true;
        if (a.port == 0x3C9) written_.dac = true;
    }

    void compare(const Event& x, const Event& y) {
        // Equal signatures mean the same kind of event and, for a single access, the same
        // direction, width and port, so looking at our side is enough to choose the case.
        const StepAccess& first_ours = ours_[x.first];
        const StepAccess& first_theirs = theirs_[y.first];
        if (x.kind == Event::Delay) {
            DelayProtocol p = ReadDelay(ours_, x);
            DelayProtocol q = ReadDelay(theirs_, y);
            our_controls_.insert(our_controls_.end(), p.control_reads.begin(),
                                 p.control_reads.end());
            their_controls_.insert(their_controls_.end(), q.control_reads.begin(),
                                   q.control_reads.end());
            const std::string differing = DifferingFacts(p, q);
            // The differing facts are part of the key, so each combination of them needs a verdict
            // of its own.
            add({step_, ReadKind::Timer,
                 differing.empty() ? "timer delay" : "timer delay: " + differing, p.summary(),
                 q.summary(), differing.empty()});
        } else if (x.kind == Event::StatusWait) {
            // Only the value that ended the wait is compared, not the number of polls before it.
            const StepAccess& end_ours = ours_[x.first + x.count - 1];
            const StepAccess& end_theirs = theirs_[y.first + y.count - 1];
            add({step_, ReadKind::PowerOn, "wait on port 0x3da",
                 fmt::format("ended on {:#04x}", end_ours.value),
                 fmt::format("ended on {:#04x}", end_theirs.value),
                 end_ours.value == end_theirs.value});
        } else if (!first_ours.write) {
            // Unlike the other cases, this one also passes on where our read stands in the step
            // and the value the other machine gave.
            add({step_, kind_of_read(first_ours, x.crtc_index), ReadKey(first_ours, x.crtc_index),
                 fmt::format("{:#x}", first_ours.value), fmt::format("{:#x}", first_theirs.value),
                 first_ours.value == first_theirs.value, x.first, first_theirs.value});
        } else {
            note_write(first_ours, x.crtc_index);
            // An index write is aligned only with the same index; any other write's value is
            // compared here.
            if (!IsIndexPort(first_ours.port))
                add({step_, ReadKind::Written, ReadKey(first_ours, x.crtc_index) + " written",
                     fmt::format("{:#x}", first_ours.value),
                     fmt::format("{:#x}", first_theirs.value),
                     first_ours.value == first_theirs.value});
        }
    }

    uint32_t step_;
    const Accesses& ours_;
    const Accesses& theirs_;
    TraceComparison& comparison_;
    std::vector<uint8_t>& our_controls_;
    std::vector<uint8_t>& their_controls_;
    Written& written_;
    std::string last_difference_;  // the key of the last read compared, when it differed
};

}  // namespace

const char* ReadKindName(ReadKind kind) {
    switch (kind) {
        case ReadKind::LibraryWrote:
            return "reads of what the library wrote";
        case ReadKind::PowerOn:
            return "reads of the power-on state";
        case ReadKind::Extension:
            return "reads of the extension registers and the register window";
        case ReadKind::Written:
            return "values the library wrote";
        default:
            return "timer protocol";
    }
}

// The VGA's ports and the timer's. ByStep filters both runs through this, so a change here affects
// the two sides alike.
bool SharedPort(uint16_t port) {
    return (port >= 0x3C0 && port <= 0x3DF) || IsTimerPort(port);
}

size_t TraceComparison::agreeing() const {
    return static_cast<size_t>(
        std::count_if(reads.begin(), reads.end(), [](const ReadComparison& r) { return r.agree; }));
}

TraceComparison CompareRuns(const ScriptRun& board, const ScriptRun& qemu) {
    TraceComparison comparison;
    const std::vector<Accesses> ours = ByStep(board);
    const std::vector<Accesses> theirs = ByStep(qemu);
    // The longest of the four, so a run that stopped early is still compared to the end of the
    // other, with empty access lists and none for its missing lines.
    const size_t steps =
        std::max({ours.size(), theirs.size(), board.lines.size(), qemu.lines.size()});
    std::vector<uint8_t> our_controls, their_controls;
    Written written;
    static const Accesses kNone;
    for (uint32_t step = 0; step < steps; ++step) {
        StepComparer(step, step < ours.size() ? ours[step] : kNone,
                     step < theirs.size() ? theirs[step] : kNone, comparison, our_controls,
                     their_controls, written)
            .run();
        // The context's size follows the build's pointer width, not the machine.
        const bool size_query = sizeof(void*) != 4 && step < board.lines.size() &&
                                board.lines[step].find("\"function\":0,") != std::string::npos;
        if (size_query) continue;
        const std::string a = step < board.lines.size() ? ResultPart(board.lines[step]) : "none";
        const std::string b = step < qemu.lines.size() ? ResultPart(qemu.lines[step]) : "none";
        if (a != b) comparison.results.push_back({step, a, b});
    }
    // A finding about the whole run, filed under the last step. It goes straight into the reads,
    // since no path can depend on it.
    const uint32_t last = steps == 0 ? 0 : static_cast<uint32_t>(steps - 1);
    comparison.reads.push_back(
        {last, ReadKind::Timer, "port 0x61 bit 4 over the run",
         BitBehaviour(our_controls, kRefreshBit), BitBehaviour(their_controls, kRefreshBit),
         BitBehaviour(our_controls, kRefreshBit) == BitBehaviour(their_controls, kRefreshBit)});
    // Bit 5 (timer 2's output) is not compared over the run: when a delay reads it depends on
    // how long the machine took since the last reload, a matter of its clock, not its model.
    return comparison;
}

}  // namespace ruziru_qemu
