#include "timer_checks.h"

namespace ruziru_qemu {

namespace {

constexpr uint16_t kCounter = 0x42;
constexpr uint16_t kCommand = 0x43;
constexpr uint16_t kSystemControl = 0x61;
constexpr uint8_t kGate = 0x01;
constexpr uint8_t kSpeaker = 0x02;
constexpr uint8_t kCheckEnables = 0x0C;
constexpr uint8_t kOutput = 0x20;
constexpr uint8_t kChannel2Mode3 = 0xB6;  // low byte then high byte, square wave
constexpr uint8_t kLatchChannel2 = 0x80;
// A half period of 512 input clocks (429 µs): a poll of this many reads outlasts several on
// every machine here (QEMU's clock runs 8 ns an instruction, the board's 1 µs an access).
constexpr uint16_t kReload = 0x0400;
constexpr uint32_t kLongPoll = 20000;
constexpr uint32_t kGateLowPoll = 2000;

void Load(const TimerPorts& p, uint16_t count) {
    p.write8(kCommand, kChannel2Mode3);
    p.write8(kCounter, static_cast<uint8_t>(count));
    p.write8(kCounter, static_cast<uint8_t>(count >> 8));
}

uint16_t Latched(const TimerPorts& p) {
    p.write8(kCommand, kLatchChannel2);
    const uint8_t low = p.read8(kCounter);
    return static_cast<uint16_t>(low | p.read8(kCounter) << 8);
}

const char* Behaviour(bool zero, bool one) {
    return zero && one ? "changes" : one ? "always 1" : "always 0";
}

}  // namespace

void RunTimerChecks(const ScriptOutput& output, const TimerPorts& p) {
    const uint8_t control = p.read8(kSystemControl);
    // The gate low, the speaker off, the check enables clear.
    const uint8_t quiet = static_cast<uint8_t>(control & ~(kGate | kSpeaker | kCheckEnables));

    // Channel 2's output through a long poll, the gate on.
    p.write8(kSystemControl, static_cast<uint8_t>(quiet | kGate));
    Load(p, kReload);
    bool zero = false, one = false;
    for (uint32_t i = 0; i < kLongPoll; ++i)
        ((p.read8(kSystemControl) & kOutput) != 0 ? one : zero) = true;

    // The gate low in mode 3: the count stands, the output is high.
    // The count written is loaded at the next input clock whatever the gate: the readings
    // compared come after a poll that outlasts it.
    p.write8(kSystemControl, quiet);
    Load(p, kReload);
    for (uint32_t i = 0; i < kGateLowPoll; ++i)
        p.read8(kSystemControl);
    const uint16_t first = Latched(p);
    uint8_t gate_low = 0;
    for (uint32_t i = 0; i < kGateLowPoll; ++i)
        gate_low = p.read8(kSystemControl);
    const uint16_t second = Latched(p);

    // Bits 2 and 3 written, read back.
    p.write8(kSystemControl, static_cast<uint8_t>(quiet | kCheckEnables));
    const uint8_t checks = static_cast<uint8_t>(p.read8(kSystemControl) & kCheckEnables);
    p.write8(kSystemControl, control);

    LineWriter line(output);
    line.text("{\"timer_checks\":{\"output_in_long_poll\":\"").text(Behaviour(zero, one));
    line.text("\",\"count_with_gate_low\":\"").text(first == second ? "holds" : "moves");
    line.text("\",\"output_with_gate_low\":").number((gate_low & kOutput) != 0 ? 1 : 0);
    line.text(",\"bits_2_3_read_back\":\"0x").hex(checks).text("\"}}");
    line.end_line();
}

}  // namespace ruziru_qemu
