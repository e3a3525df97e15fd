/*
 * Rebuilds the counter readings of one delay from raw port accesses, then judges them in two
 * independent ways. ReadTimerDelay pairs the bytes into a TimerDelay, which both checks read
 * without changing it. CheckTimerDelay needs no clock and holds the readings against each other
 * and the reload, while CountsAgainstBusTime predicts a count from the number of accesses since
 * the load. Both collect faults as an access index with a text.
 */
#include "timer_delay.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

namespace ruziru_qemu {

namespace {

constexpr uint16_t kTimerCounter = 0x42;
constexpr uint16_t kTimerCommand = 0x43;
constexpr uint8_t kLatchChannel2 = 0x80;
// Two counts: one input clock of a counter in mode 3.
constexpr uint32_t kOneClock = 2;

}  // namespace

// Walks accesses from first up to but not including end, so end must not exceed the vector's size;
// other ports, such as 0x61, are passed over.
TimerDelay ReadTimerDelay(const std::vector<StepAccess>& accesses, size_t first, size_t end) {
    TimerDelay delay;
    delay.first = first;
    std::vector<uint8_t> counter_writes;
    size_t low_at = SIZE_MAX;  // where the count's low byte was read, until its high byte
    uint8_t low = 0;
    bool latched = false;
    size_t latched_at = SIZE_MAX;
    for (size_t i = first; i < end; ++i) {
        const StepAccess& a = accesses[i];
        if (a.port == kTimerCommand && a.write) {
            if (a.value == kLatchChannel2) {
                if (!latched) latched_at = i;  // a second latch command keeps the first count
                latched = true;
            } else {
                counter_writes.clear();
            }
        } else if (a.port == kTimerCounter && a.write) {
            counter_writes.push_back(static_cast<uint8_t>(a.value));
            // The second byte completes the load: 0x34 then 0x12 give 0x1234, and loaded_at is the
            // access of the 0x12.
            if (counter_writes.size() == 2) {
                delay.reload = static_cast<uint32_t>(counter_writes[0] | counter_writes[1] << 8);
                if (delay.reload == 0) delay.reload = 0x10000;
                delay.loaded_at = i;
            }
        } else if (a.port == kTimerCounter) {
            if (low_at == SIZE_MAX) {
                low_at = i;
                low = static_cast<uint8_t>(a.value);
                continue;
            }
            delay.readings.push_back(
                {low_at, low | (a.value & 0xFF) << 8, latched, latched ? latched_at : SIZE_MAX});
            low_at = SIZE_MAX;
            // A latch serves one pair of bytes; the next reading is unlatched unless a new latch
            // command comes first.
            latched = false;
        }
    }
    delay.low_byte_alone = low_at != SIZE_MAX;
    return delay;
}

DelayCheck CheckTimerDelay(const TimerDelay& delay) {
    DelayCheck check;
    auto fault = [&](size_t index, std::string text) {
        check.faults.emplace_back(index, std::move(text));
    };
    if (delay.low_byte_alone) fault(delay.first, "a count's low byte read without its high byte");
    bool even = false, odd = false;
    for (const TimerReading& r : delay.readings) {
        ((r.count & 1) != 0 ? odd : even) = true;
        if (delay.reload != 0 && r.count > delay.reload)
            fault(r.index,
                  fmt::format("count {:#06x} above the reload {:#06x}", r.count, delay.reload));
    }
    check.parity = even && odd ? "both" : odd ? "odd" : even ? "even" : "none";
    if (even && odd) {
        // Both parities were seen, so the search finds a reading and first_odd can be
        // dereferenced. It is the first to differ from reading 0, whether that one is even or odd.
        const auto first_odd = std::find_if(
            delay.readings.begin(), delay.readings.end(),
            [&](const TimerReading& r) { return (r.count & 1) != (delay.readings[0].count & 1); });
        fault(first_odd->index, fmt::format("count {:#06x} of the other parity than {:#06x}: a "
                                            "counter in mode 3 steps by two",
                                            first_odd->count, delay.readings[0].count));
    }
    // The steps between latched readings, around the reload (an odd reload counts from the
    // even value below it, or from itself, as the machines differ: the even one above).
    const uint32_t period = delay.reload == 0 ? 0x10000 : (delay.reload + 1) & ~1u;
    const TimerReading* previous = nullptr;
    uint32_t fewest = UINT32_MAX, most = 0, moved = 0;
    size_t at_most = 0;
    for (const TimerReading& r : delay.readings) {
        if (!r.latched) continue;
        if (previous != nullptr) {
            // Adding period first keeps the unsigned difference from going below zero when the
            // counter passed its reload: with period 0x10000, 0x0004 then 0xFFFE is 4 + 65536 -
            // 65534 = 6 counts.
            const uint32_t step = (previous->count + period - r.count) % period;
            check.steps.push_back(step);
            moved += step;
            if (step < fewest) fewest = step;
            if (step > most) most = step, at_most = r.index;
        }
        previous = &r;
    }
    // Fewer than two latched readings leave no step to judge, and stood_still stays false.
    if (check.steps.empty()) return check;
    if (moved == 0) {
        // A slow clock against quick polls stands still over one delay too: over the run, see
        // StoodStill.
        check.stood_still = true;
    } else if (fewest > period * 3 / 4) {
        // An upward move comes out as nearly a whole period: up by 2 with period 0x10000 gives a
        // step of 65534, above the bound of 49152.
        fault(delay.first, "the counter runs upward");
    } else if (most - fewest > kOneClock) {
        fault(at_most, fmt::format("the counter moves {} to {} counts a poll: not one clock "
                                   "running at one rate through polls of the same code",
                                   fewest, most));
    }
    return check;
}

std::vector<std::pair<size_t, std::string>> CountsAgainstBusTime(const TimerDelay& delay,
                                                                 uint32_t ns_per_access) {
    constexpr uint64_t kInputHz = 1'193'182, kNsPerSecond = 1'000'000'000;
    std::vector<std::pair<size_t, std::string>> faults;
    if (ns_per_access == 0 || delay.loaded_at == SIZE_MAX) return faults;
    const uint32_t even = delay.reload & ~1u, half = even / 2;
    // A reload of 1 leaves half at 0, and clocks % half would divide by zero.
    if (half == 0) return faults;
    // The count `accesses` after the load's.
    auto count_after = [&](size_t access) {
        const uint64_t ns = uint64_t{access - delay.loaded_at} * ns_per_access;
        // Whole seconds and the remainder are converted apart to keep the products within 64 bits;
        // a second holds a whole number of clocks, so the rounding matches a single division.
        const uint64_t clocks =
            ns / kNsPerSecond * kInputHz + ns % kNsPerSecond * kInputHz / kNsPerSecond;
        return (even - 2 * static_cast<uint32_t>(clocks % half)) & 0xFFFF;
    };
    for (const TimerReading& r : delay.readings) {
        if (r.index < delay.loaded_at) continue;
        // A latched count is that of its latch command. An unlatched one can mix two counts:
        // 0x1200 at the low byte and 0x11FE at the high byte give 0x1100.
        const uint32_t expected =
            r.latched ? count_after(r.latched_at)
                      : (count_after(r.index) & 0xFF) | (count_after(r.index + 1) & 0xFF00);
        if (r.count != expected)
            faults.emplace_back(
                r.index,
                fmt::format("count {:#06x} where a counter {} ns after its load gives "
                            "{:#06x} ({} ns an access)",
                            r.count,
                            uint64_t{(r.latched ? r.latched_at : r.index) - delay.loaded_at} *
                                ns_per_access,
                            expected, ns_per_access));
    }
    return faults;
}

}  // namespace ruziru_qemu
