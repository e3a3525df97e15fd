/*
 * Judges how an emulator's readings differ from the board's, using a fixed table whose rows tie a
 * register family and its machines to a model of the emulator's answer. FindVerdict picks the row
 * through FamilyVerdict and excuses a reading only if ModelHolds accepts the emulator's value;
 * SharedReadModelBreak puts the same test to readings that agree. The status, delay and clock
 * checks work without the table, from sequences of accesses. These four checks return a sentence
 * for the first break they meet, or an empty string, and no state is kept between calls.
 */
#include "verdicts.h"

#include <fmt/format.h>

#include <map>

#include "clock_check.h"

namespace ruziru_qemu {

namespace {

constexpr char kExtensionQemu[] =
    "A VGA's CRTC ends at register 0x18. Past it lie the board controller's own registers: "
    "timing extension bits (0x1A, 0x25, 0x2D), the register window control (0x38) and the "
    "two-wire bus to the TV encoder (0x3E, 0x3F). QEMU keeps all 256 CRTC indexes as plain "
    "storage: each reads back what was last written there, 0 where nothing was. So its bus "
    "lines read back what the library drove, where the board's released lines read high.";
constexpr char kExtensionBochs[] =
    "A VGA's CRTC ends at register 0x18. Past it lie the board controller's own registers; "
    "Bochs decodes none of them: every index past 0x18 reads 0 and takes no write.";
constexpr char kWindow[] =
    "Ports 0x3D0 and 0x3D2 carry the board's 32-bit register window (memory type and timing, "
    "bus tuning, the clock synthesisers). A VGA decodes nothing there, and on both emulators' "
    "buses a read of them gives all ones.";
// Goes with the value "odd": any other parity text on QEMU still finds this row but fails its
// model, so the difference stays unexcused.
constexpr char kParity[] =
    "In mode 3 with the odd reload 0xFFFF, QEMU's counter reads 0xFFFF, 0xFFFD, 0xFFFB: it "
    "steps by two through odd values. The 8254 data sheet has an odd count loaded less one, an "
    "even number, and counted down by two through even values, as the board and Bochs do. The "
    "library takes only differences of readings, so its delays last the same either way.";
constexpr char kGateLow[] =
    "The 8254 data sheet disables counting while the gate is low in mode 3, as the board and "
    "Bochs do; QEMU's channel 2 counts on whatever its gate.";
constexpr char kCheckEnables[] =
    "On the PC/AT port 0x61 reads back bits 0-3 as written (bit 2 enables the RAM parity check, "
    "bit 3 the I/O channel check; IBM PC/AT Technical Reference, system board, port 61h). Both "
    "emulators model only the gate, the speaker and bits 4 and 5 there.";

constexpr char kDacEntryWhole[] =
    "The VGA's PEL data register is one 18-bit register loaded six bits a write: the colour "
    "register is written, and the write address moves on, at the third byte (VGA register "
    "reference, PEL address write mode). QEMU holds the bytes so, as the board does; Bochs "
    "writes each byte to the palette at once.";

// clang-format off
constexpr Verdict kVerdicts[] = {
    {"CRTC extension registers (0x19 and up)", true, false, VerdictKind::BoardOwnHardware,
     Model::ReadsBackWritten, nullptr, kExtensionQemu},
    {"CRTC extension registers (0x19 and up)", false, true, VerdictKind::BoardOwnHardware,
     Model::ReadsZero, nullptr, kExtensionBochs},
    {"register window", true, true, VerdictKind::BoardOwnHardware, Model::ReadsAllOnes, nullptr,
     kWindow},
    {"timer delay: count parity", true, false, VerdictKind::EmulatorSimpler, Model::ReadsExactly,
     "odd", kParity},
    {"timer check: count_with_gate_low", true, false, VerdictKind::EmulatorSimpler,
     Model::ReadsExactly, "moves", kGateLow},
    {"timer check: bits_2_3_read_back", true, true, VerdictKind::EmulatorSimpler,
     Model::ReadsExactly, "0x0", kCheckEnables},
    {"PC parts check: dac_partial_write", false, true, VerdictKind::EmulatorSimpler,
     Model::ReadsExactly, "each byte at once", kDacEntryWhole},
};
// clang-format on

bool ModelHolds(const Verdict& verdict, const ReadComparison& read) {
    switch (verdict.model) {
        case Model::ReadsBackWritten:
            // A register with no recorded write must read 0; after a last write of 0x12 only 0x12
            // passes.
            return read.their_value == read.their_written.value_or(0);
        case Model::ReadsZero:
            return read.their_value == 0;
        case Model::ReadsAllOnes:
            // Shifting a 32-bit value by 32 is undefined, so full width has its own constant; for
            // 8 bits the shift gives 0x100 - 1 = 0xFF.
            return read.their_value == (read.bits == 32 ? 0xFFFFFFFFu : (1u << read.bits) - 1);
        default:
            // Compares text, not numbers. The rows that reach this line have a value; the others
            // hold null there, so a new model needs a case of its own or a value in its row.
            return read.theirs == verdict.value;
    }
}

}  // namespace

const char* MachineName(Machine machine) {
    return machine == Machine::Qemu ? "QEMU" : "Bochs";
}

std::span<const Verdict> Verdicts() {
    return kVerdicts;
}

// The first matching row wins, so two rows of one family must not claim the same machine. The
// pointer returned leads into the static table and stays valid.
const Verdict* FamilyVerdict(const std::string& family, Machine machine) {
    for (const Verdict& verdict : kVerdicts)
        if (family == verdict.family && (machine == Machine::Qemu ? verdict.qemu : verdict.bochs))
            return &verdict;
    return nullptr;
}

const Verdict* FindVerdict(const ReadComparison& read, Machine machine) {
    if (read.kind == ReadKind::Written) return nullptr;
    const Verdict* verdict = FamilyVerdict(read.family, machine);
    return verdict != nullptr && ModelHolds(*verdict, read) ? verdict : nullptr;
}

const char* VerdictName(VerdictKind kind) {
    switch (kind) {
        case VerdictKind::BoardWrong:
            return "our board is wrong";
        case VerdictKind::EmulatorSimpler:
            return "the emulator's model is simpler than the hardware";
        default:
            return "the board's own hardware";
    }
}

std::string SharedReadModelBreak(const TraceComparison& comparison, Machine machine) {
    for (const ReadComparison& read : comparison.reads) {
        // Differing readings are left to FindVerdict. Example: the last write was 0x10 and both
        // machines read 0x30; they agree, yet QEMU's model for the extension registers gives 0x10,
        // so the read is reported.
        if (!read.agree || read.kind == ReadKind::Written) continue;
        const Verdict* verdict = FamilyVerdict(read.family, machine);
        if (verdict == nullptr || ModelHolds(*verdict, read)) continue;
        const std::string where = read.index == SIZE_MAX
                                      ? fmt::format("step {}", read.step)
                                      : fmt::format("step {}, access {}", read.step, read.index);
        const std::string model =
            verdict->model == Model::ReadsExactly ? fmt::format("gives {}", verdict->value)
            : verdict->model == Model::ReadsBackWritten
                ? fmt::format("reads back what was written ({:#x})", read.their_written.value_or(0))
                : ModelName(verdict->model);
        return fmt::format("{}: {} read {} on {} as on the board, where {} {}", where, read.key,
                           read.theirs, MachineName(machine), MachineName(machine), model);
    }
    return "";
}

std::string StatusModelBreak(const TraceComparison& comparison, Machine machine) {
    constexpr uint8_t kFlipped = 0x09;  // vertical retrace and display enable
    if (machine != Machine::Qemu) return "";
    const auto& reads = comparison.their_status_reads;
    // The first read only sets the phase, so a list of none or one passes. Each later value must
    // be the previous one with both bits inverted and the others unchanged: 0x00, 0x09, 0x00
    // passes, while 0x09 after 0x09 is reported.
    for (size_t k = 1; k < reads.size(); ++k)
        if (reads[k].value != (reads[k - 1].value ^ kFlipped))
            return fmt::format(
                "step {}, access {}: port 0x3da read {:#04x} after {:#04x}, where QEMU's status "
                "flips bits 0 and 3 at every read",
                reads[k].step, reads[k].index, reads[k].value, reads[k - 1].value);
    return "";
}

std::string DelayModelBreak(const TraceComparison& comparison, Machine machine) {
    if (machine != Machine::Qemu) return "";
    // The counts most delays read; with delays of several lengths, the longest of those.
    std::map<std::vector<uint32_t>, size_t> seen;
    for (const auto& delay : comparison.their_delays) {
        std::vector<uint32_t> counts;
        for (const TimerReading& r : delay.readings)
            counts.push_back(r.count);
        // The whole list of counts is the key, so a shorter delay is tallied apart even when it
        // matches the start of a longer one.
        ++seen[counts];
    }
    const std::vector<uint32_t>* usual = nullptr;
    size_t most = 0;
    // Each tally is at least 1 and most starts at 0, so the first entry sets usual before the tie
    // test dereferences it. usual points into seen, which must not change from here on.
    for (const auto& [counts, times] : seen)
        if (times > most || (times == most && counts.size() > usual->size()))
            usual = &counts, most = times;
    if (usual == nullptr) return "";
    // Only the stretch both lists share is compared. With usual counts 100, 90, 80, a delay of
    // 100, 90 passes and one of 100, 88 is reported at reading 2.
    for (const auto& delay : comparison.their_delays)
        for (size_t k = 0; k < delay.readings.size() && k < usual->size(); ++k)
            if (delay.readings[k].count != (*usual)[k])
                return fmt::format(
                    "step {}, access {}: timer 2's count {:#06x}, reading {} of the delay from "
                    "access {}, where {} of QEMU's delays, the same code from their load on, "
                    "read {:#06x}",
                    delay.step, delay.readings[k].index, delay.readings[k].count, k + 1,
                    delay.first, most, (*usual)[k]);
    return "";
}

std::string ClockModelBreak(const TraceComparison& comparison, Machine machine) {
    // Neither machine is turned away here, unlike in the two checks above; CheckClock gets the
    // machine and the access list, and only its first fault is passed on.
    const ClockCheck check = CheckClock(comparison.their_accesses, machine);
    if (check.faults.empty()) return "";
    const Fault& first = check.faults.front();
    return fmt::format("step {}, access {}: {}", first.step, first.index, first.text);
}

const char* ModelName(Model model) {
    switch (model) {
        case Model::ReadsBackWritten:
            return "reads back what was written";
        case Model::ReadsZero:
            return "reads 0";
        case Model::ReadsAllOnes:
            return "reads all ones";
        // Covers ReadsExactly, for which SharedReadModelBreak prints the row's value instead of
        // this phrase.
        default:
            return "reads as named";
    }
}

}  // namespace ruziru_qemu
