/*
 * Judges the reads in a traced Bochs run against values worked out from the accesses' time stamps
 * alone. The stamps are checked first, since every later stage reads them unguarded. The run is
 * then walked once for each pair of read and write offsets, with fresh device models each time, to
 * choose the pair that explains it best. A last walk under that pair fills the tallies and the
 * faults.
 */
#include "bochs_clock_check.h"

#include <fmt/format.h>

#include "bochs_clock.h"
#include "bochs_status.h"
#include "bochs_timer.h"

namespace ruziru_qemu {

namespace {

constexpr uint16_t kTimerCounter = 0x42;
constexpr uint16_t kTimerCommand = 0x43;
constexpr uint16_t kSystemControl = 0x61;
constexpr uint16_t kInputStatus1 = 0x3DA;
constexpr uint8_t kGateBit = 0x01, kSpeakerBit = 0x02, kRefreshBit = 0x10, kOutputBit = 0x20;
constexpr uint64_t kRefreshMicroseconds = 15;
constexpr size_t kFaultsListed = 12;

// A read whose value the clock predicts: the value, and which of its bits are known.
struct Prediction {
    size_t at;  // among all the run's accesses
    uint32_t value;
    uint8_t known;
    // The tally this read counts in, as a member pointer, so that the last walk can add to it
    // without looking at the port again.
    ClockTally ClockCheck::*tally;
    const char* what;
    uint64_t microsecond;
};

// The run's accesses in order under one pair of offsets, each read the clock predicts handed
// to `judge`, which returns false to stop.
template <typename Judge>
void Walk(const std::vector<StepAccess>& accesses, ClockOffsets offsets, Judge judge) {
    BochsChannel2 timer;
    BochsInputStatus status;
    std::optional<uint8_t> control_written;
    for (size_t i = 0; i < accesses.size(); ++i) {
        const StepAccess& a = accesses[i];
        // At four instructions a microsecond, one instruction of offset can change a prediction:
        // stamp 58 with offset 1 gives microsecond 14, where the refresh bit is clear, and with
        // offset 2 gives microsecond 15, where it is set.
        const uint64_t instruction = *a.time + (a.write ? offsets.write : offsets.read);
        const uint64_t us = BochsMicroseconds(instruction);
        const uint64_t clock = BochsInputClocks(us);
        const auto byte = static_cast<uint8_t>(a.value);
        if (a.write) {
            if (a.bits != 8) {
                // Only byte writes reach the timer; a wider one goes whole to the status model,
                // whatever its port.
                status.write(a);
            } else if (a.port == kTimerCommand) {
                timer.control_word(byte, clock);
            } else if (a.port == kTimerCounter) {
                timer.count_byte(byte, clock);
            } else if (a.port == kSystemControl) {
                timer.gate((byte & kGateBit) != 0, clock);
                control_written = byte;
            } else {
                status.write(a);
            }
            continue;
        }
        std::optional<Prediction> p;
        if (a.bits == 8 && a.port == kTimerCounter) {
            if (const auto value = timer.read(clock))
                p = {i, *value, 0xFF, &ClockCheck::counts, "timer 2's count", us};
        } else if (a.bits == 8 && a.port == kSystemControl) {
            uint32_t value = (us / kRefreshMicroseconds) % 2 != 0 ? kRefreshBit : 0;
            // Starts at 0xDC: the gate, speaker and output bits are left out until something
            // determines them. A traced write to the port adds the first two (0xDF), and a known
            // timer output the last (0xFF). The remaining bits are expected to read zero.
            uint32_t known = ~uint32_t{kGateBit | kSpeakerBit | kOutputBit} & 0xFF;
            if (control_written) {
                value |= *control_written & uint32_t{kGateBit | kSpeakerBit};
                known |= kGateBit | kSpeakerBit;
            }
            if (const auto high = timer.output(clock)) {
                value |= *high ? kOutputBit : 0u;
                known |= kOutputBit;
            }
            p = {i, value, static_cast<uint8_t>(known), &ClockCheck::control, "port 0x61", us};
        } else if (a.bits == 8 && a.port == kInputStatus1) {
            p = {i, status.read(us), 0xFF, &ClockCheck::status, "input status 1", us};
        }
        if (p && !judge(*p, a)) return;
    }
}

bool Agrees(const Prediction& p, const StepAccess& a) {
    // With 0xDC known, a read of 0x30 agrees with a predicted 0x10, since they differ only in the
    // output bit.
    return ((p.value ^ a.value) & p.known) == 0;
}

// The index of each access among its step's, as the comparison's faults give it.
std::vector<size_t> IndexesInSteps(const std::vector<StepAccess>& accesses) {
    std::vector<size_t> indexes, seen;
    for (const StepAccess& a : accesses) {
        if (a.step >= seen.size()) seen.resize(a.step + 1);
        // New steps start at zero, so accesses of steps 0, 0, 1, 0 get the indexes 0, 1, 0, 2.
        indexes.push_back(seen[a.step]++);
    }
    return indexes;
}

}  // namespace

ClockCheck CheckBochsClock(const std::vector<StepAccess>& accesses) {
    ClockCheck check;
    const std::vector<size_t> in_step = IndexesInSteps(accesses);
    auto fault = [&](size_t at, std::string text) {
        check.faults.push_back({accesses[at].step, in_step[at], false, std::move(text)});
    };
    for (size_t i = 0; i < accesses.size(); ++i) {
        // Walk dereferences each time stamp, so a single missing one ends the check here, with no
        // offsets chosen.
        if (!accesses[i].time) {
            fault(i, "Bochs's log gives this access no time stamp: its clock cannot be judged");
            return check;
        }
        if (i > 0 && *accesses[i].time <= *accesses[i - 1].time) {
            fault(i, fmt::format("the time stamp {:#x} is not past the access before's, {:#x}: "
                                 "each access takes instructions",
                                 *accesses[i].time, *accesses[i - 1].time));
            return check;
        }
    }
    // The pair of offsets under which every read is as predicted, or else the one whose first
    // differing read comes last.
    size_t best_reach = 0;
    for (uint32_t read = 0; read < kMaxClockOffset; ++read)
        for (uint32_t write = 0; write < kMaxClockOffset; ++write) {
            // Stays at SIZE_MAX when no read differs, which also holds for a run with no predicted
            // reads.
            size_t reach = SIZE_MAX;
            Walk(accesses, {read, write}, [&](const Prediction& p, const StepAccess& a) {
                if (Agrees(p, a)) return true;
                reach = p.at;
                return false;
            });
            // The first fitting pair is kept, replacing any partial one; later fitting pairs only
            // raise the count, which shows how far the run pins the offsets down.
            if (reach == SIZE_MAX && check.fitting++ == 0) check.offsets = {read, write};
            // The test for empty offsets takes the first pair even if its very first access
            // differs (reach 0), so the offsets are set before the last walk.
            if (check.fitting == 0 && (!check.offsets || reach > best_reach)) {
                best_reach = reach;
                check.offsets = {read, write};
            }
        }
    size_t differing = 0;
    Walk(accesses, *check.offsets, [&](const Prediction& p, const StepAccess& a) {
        ClockTally& tally = check.*p.tally;
        ++tally.predicted;
        if (Agrees(p, a)) {
            ++tally.agreeing;
        } else if (differing++ < kFaultsListed) {
            fault(p.at, fmt::format("{} read {:#04x} where Bochs's clock gives {:#04x} (bits "
                                    "{:#04x} known) at microsecond {} (the time stamp and {} "
                                    "instructions to a read, {} to a write)",
                                    p.what, a.value, p.value, p.known, p.microsecond,
                                    check.offsets->read, check.offsets->write));
        }
        // Unlike the search, this walk goes on past a difference, so the tallies cover every
        // predicted read.
        return true;
    });
    if (differing > kFaultsListed)
        check.faults.push_back({accesses.back().step, in_step.back(), false,
                                fmt::format("and {} more reads Bochs's clock does not give",
                                            differing - kFaultsListed)});
    return check;
}

}  // namespace ruziru_qemu
