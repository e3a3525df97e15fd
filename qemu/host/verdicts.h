// The verdict on every access that differs between the virtual board and an emulator (QEMU or
// Bochs). A verdict names a family of registers or checks, the machines it holds on, and a model
// of what that emulator answers there; it excuses a differing read only where the emulator's
// value is the one its model gives (Bochs's CRTC past 0x18 reads 0; QEMU's reads back what the
// library last wrote there), so each read of each register is judged on its own. A difference
// without a verdict whose model holds fails the comparison; so does one judged "our board is
// wrong", since such a fault is mended in the board, not recorded. No verdict excuses a write:
// given the same reads the library writes the same.
#pragma once

#include <span>
#include <string>

#include "trace_compare.h"

namespace ruziru_qemu {

enum class Machine { Qemu, Bochs };
const char* MachineName(Machine machine);

enum class VerdictKind {
    BoardWrong,        // our board is wrong
    EmulatorSimpler,   // the emulator's model is simpler than the hardware
    BoardOwnHardware,  // the difference is the board's own hardware
};

// What the emulator answers where the verdict holds.
enum class Model {
    ReadsBackWritten,  // what the library last wrote to the register, 0 when it wrote nothing
    ReadsZero,
    ReadsAllOnes,  // every bit of the access's width
    ReadsExactly,  // the text in `value`
};

struct Verdict {
    const char* family;  // the ReadComparison family it judges
    bool qemu;           // on which machines the difference is judged so
    bool bochs;
    VerdictKind kind;
    Model model;
    const char* value;  // for ReadsExactly
    const char* reason;
};

std::span<const Verdict> Verdicts();
// The verdict that excuses this differing read on this machine: its family's, when the
// emulator's value is what the verdict's model gives. Null when there is none.
const Verdict* FindVerdict(const ReadComparison& read, Machine machine);
// The verdict for the family on the machine, whether or not its model holds (for the reports).
const Verdict* FamilyVerdict(const std::string& family, Machine machine);
const char* VerdictName(VerdictKind kind);

// Where a read that agrees with the board breaks the emulator's own model of its register, or
// empty. A verdict's model says what that emulator answers at every read of the family, not
// only at the differing ones: QEMU's bus lines read back what the library drove, so a bus line
// read high after the library drove it low is no read of QEMU's, though the board's released
// line reads high there too.
std::string SharedReadModelBreak(const TraceComparison& comparison, Machine machine);

// Where the emulator's reads of input status 1 break what its own model of the register gives,
// or empty: QEMU's (its "dumb" retrace, the default) flips the display-enable and vertical
// retrace bits at every read and follows no raster, so no read repeats the one before. Bochs's
// follows its raster clock, which the comparison does not model.
std::string StatusModelBreak(const TraceComparison& comparison, Machine machine);
const char* ModelName(Model model);

// Where the emulator's delays break what its own model of the timer gives, or empty. QEMU's
// counter starts at each load and its clock follows the instructions run (-icount): every delay
// is the same code from its load on, so each reads the counts the others read, as far as both
// go. Bochs's counter runs on one clock from power-on, so its delays start at other phases.
std::string DelayModelBreak(const TraceComparison& comparison, Machine machine);

// Where the emulator's log breaks what its own clock gives, or empty: each read that follows
// from the time stamp logged with it (clock_check.h) must be the value its clock gives.
std::string ClockModelBreak(const TraceComparison& comparison, Machine machine);

}  // namespace ruziru_qemu
