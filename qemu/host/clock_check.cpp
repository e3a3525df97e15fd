#include "clock_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "bochs_clock.h"
#include "bochs_status.h"
#include "bochs_timer.h"
#include "qemu_timer.h"

namespace ruziru_qemu {

namespace {

constexpr uint16_t kTimerCounter = 0x42;
constexpr uint16_t kTimerCommand = 0x43;
constexpr uint16_t kSystemControl = 0x61;
constexpr uint16_t kInputStatus1 = 0x3DA;
constexpr uint8_t kGateBit = 0x01, kSpeakerBit = 0x02, kRefreshBit = 0x10, kOutputBit = 0x20;
constexpr uint64_t kRefreshMicroseconds = 15;
constexpr size_t kFaultsListed = 12;
constexpr size_t kOutliers = 3;
// QEMU's virtual clock under -icount shift=3, which its time stamp counter counts.
constexpr uint64_t kQemuNanosecondsPerInstruction = 8;

// A read whose value the clock predicts: the value, and which of its bits are known.
struct Prediction {
    size_t at;  // among all the run's accesses
    uint32_t value;
    uint8_t known;
    ClockTally ClockCheck::*tally;
    const char* what;
    std::string when;  // the moment in the machine's own unit
};

// Bochs's devices at the instruction of each access.
class BochsModel {
  public:
    void write(const StepAccess& a, uint64_t instruction) {
        const uint64_t clock = BochsInputClocks(BochsMicroseconds(instruction));
        const auto byte = static_cast<uint8_t>(a.value);
        if (a.bits != 8) {
            status_.write(a);
        } else if (a.port == kTimerCommand) {
            timer_.control_word(byte, clock);
        } else if (a.port == kTimerCounter) {
            timer_.count_byte(byte, clock);
        } else if (a.port == kSystemControl) {
            timer_.gate((byte & kGateBit) != 0, clock);
            control_written_ = byte;
        } else {
            status_.write(a);
        }
    }

    std::optional<Prediction> read(const StepAccess& a, size_t at, uint64_t instruction) {
        const uint64_t us = BochsMicroseconds(instruction);
        const uint64_t clock = BochsInputClocks(us);
        if (a.bits != 8) return std::nullopt;
        if (a.port == kTimerCounter) {
            const auto value = timer_.read(clock);
            if (!value) return std::nullopt;
            return Prediction{at,
                              *value,
                              0xFF,
                              &ClockCheck::counts,
                              "timer 2's count",
                              fmt::format("microsecond {}", us)};
        }
        if (a.port == kSystemControl) {
            uint32_t value = (us / kRefreshMicroseconds) % 2 != 0 ? kRefreshBit : 0;
            uint32_t known = ~uint32_t{kGateBit | kSpeakerBit | kOutputBit} & 0xFF;
            if (control_written_) {
                value |= *control_written_ & uint32_t{kGateBit | kSpeakerBit};
                known |= kGateBit | kSpeakerBit;
            }
            if (const auto high = timer_.output(clock)) {
                value |= *high ? kOutputBit : 0u;
                known |= kOutputBit;
            }
            return Prediction{at,
                              value,
                              static_cast<uint8_t>(known),
                              &ClockCheck::control,
                              "port 0x61",
                              fmt::format("microsecond {}", us)};
        }
        if (a.port == kInputStatus1)
            return Prediction{at,
                              status_.read(us),
                              0xFF,
                              &ClockCheck::status,
                              "input status 1",
                              fmt::format("microsecond {}", us)};
        return std::nullopt;
    }

  private:
    BochsChannel2 timer_;
    BochsInputStatus status_;
    std::optional<uint8_t> control_written_;
};

// QEMU's timer at the nanosecond of each access.
class QemuModel {
  public:
    void write(const StepAccess& a, uint64_t ns) {
        if (a.bits != 8) return;
        const auto byte = static_cast<uint8_t>(a.value);
        if (a.port == kTimerCommand) timer_.control_word(byte, ns);
        if (a.port == kTimerCounter) timer_.count_byte(byte, ns);
    }

    std::optional<Prediction> read(const StepAccess& a, size_t at, uint64_t ns) {
        if (a.bits != 8 || a.port != kTimerCounter) return std::nullopt;
        const auto value = timer_.read(ns);
        if (!value) return std::nullopt;
        return Prediction{at,
                          *value,
                          0xFF,
                          &ClockCheck::counts,
                          "timer 2's count",
                          fmt::format("nanosecond {}", ns)};
    }

  private:
    QemuChannel2 timer_;
};

// The run's accesses in order under one pair of offsets, each read the clock predicts handed
// to `judge`, which returns false to stop.
template <typename Model, typename Judge>
void Walk(const std::vector<StepAccess>& accesses, ClockOffsets offsets, uint64_t per_instruction,
          Judge judge) {
    Model model;
    for (size_t i = 0; i < accesses.size(); ++i) {
        const StepAccess& a = accesses[i];
        const uint64_t moment =
            *a.time + per_instruction * (a.write ? offsets.write : offsets.read);
        if (a.write) {
            model.write(a, moment);
            continue;
        }
        const std::optional<Prediction> p = model.read(a, i, moment);
        if (p && !judge(*p, a)) return;
    }
}

bool Agrees(const Prediction& p, const StepAccess& a) {
    return ((p.value ^ a.value) & p.known) == 0;
}

// The index of each access among its step's, as the comparison's faults give it.
std::vector<size_t> IndexesInSteps(const std::vector<StepAccess>& accesses) {
    std::vector<size_t> indexes, seen;
    for (const StepAccess& a : accesses) {
        if (a.step >= seen.size()) seen.resize(a.step + 1);
        indexes.push_back(seen[a.step]++);
    }
    return indexes;
}

// The check under one machine's model: `per_instruction` time stamp counts an instruction.
template <typename Model>
ClockCheck Check(const std::vector<StepAccess>& accesses, uint64_t per_instruction,
                 const char* machine) {
    ClockCheck check;
    const std::vector<size_t> in_step = IndexesInSteps(accesses);
    auto fault = [&](size_t at, std::string text) {
        check.faults.push_back({accesses[at].step, in_step[at], false, std::move(text)});
    };
    for (size_t i = 0; i < accesses.size(); ++i) {
        if (!accesses[i].time) {
            fault(i, fmt::format("{}'s log gives this access no time stamp, where others have "
                                 "one: its clock cannot be judged",
                                 machine));
            return check;
        }
        if (i > 0 && *accesses[i].time <= *accesses[i - 1].time) {
            fault(i, fmt::format("the time stamp {:#x} is not past the access before's, {:#x}: "
                                 "each access takes instructions",
                                 *accesses[i].time, *accesses[i - 1].time));
            return check;
        }
    }
    check.timed = true;
    // The first pair of offsets under which every read is as predicted; or else the one whose
    // kOutliers-th differing read comes last (fewest differing on a tie): a read edited, or
    // another machine's, stands out under the build's own offsets, where other offsets that
    // happen to fit it soon differ elsewhere.
    size_t best_reach = 0, fewest = SIZE_MAX;
    for (uint32_t read = 0; read < kMaxClockOffset && fewest != 0; ++read)
        for (uint32_t write = 0; write < kMaxClockOffset && fewest != 0; ++write) {
            size_t differing = 0, reach = SIZE_MAX;
            Walk<Model>(accesses, {read, write}, per_instruction,
                        [&](const Prediction& p, const StepAccess& a) {
                            if (Agrees(p, a)) return true;
                            // Past the best's count it cannot win even a tie of reaches.
                            if (++differing < kOutliers && differing <= fewest) return true;
                            reach = differing < kOutliers ? 0 : p.at;
                            return false;
                        });
            if (reach > best_reach || (reach == best_reach && differing < fewest)) {
                best_reach = reach;
                fewest = differing;
                check.offsets = {read, write};
            }
        }
    check.fits = fewest == 0;
    size_t differing = 0;
    Walk<Model>(accesses, *check.offsets, per_instruction,
                [&](const Prediction& p, const StepAccess& a) {
                    ClockTally& tally = check.*p.tally;
                    ++tally.predicted;
                    if (Agrees(p, a)) {
                        ++tally.agreeing;
                    } else if (differing++ < kFaultsListed) {
                        fault(p.at, fmt::format("{} read {:#04x} where {}'s clock gives {:#04x} "
                                                "(bits {:#04x} known) at {} (the time stamp and "
                                                "{} instructions to a read, {} to a write)",
                                                p.what, a.value, machine, p.value, p.known, p.when,
                                                check.offsets->read, check.offsets->write));
                    }
                    return true;
                });
    if (differing > kFaultsListed)
        check.faults.push_back({accesses.back().step, in_step.back(), false,
                                fmt::format("and {} more reads {}'s clock does not give",
                                            differing - kFaultsListed, machine)});
    return check;
}

}  // namespace

ClockCheck CheckClock(const std::vector<StepAccess>& accesses, Machine machine) {
    // A log without any time stamp (QEMU's own trace of the DLL's run, a kernel that logs
    // none) leaves the timer to be judged as a counter.
    if (std::none_of(accesses.begin(), accesses.end(),
                     [](const StepAccess& a) { return a.time.has_value(); }))
        return {};
    if (machine == Machine::Bochs) return Check<BochsModel>(accesses, 1, "Bochs");
    return Check<QemuModel>(accesses, kQemuNanosecondsPerInstruction, "QEMU");
}

}  // namespace ruziru_qemu
