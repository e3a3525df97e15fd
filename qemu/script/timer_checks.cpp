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
// The long poll runs until the counter has reloaded this often, whatever the machine's speed:
// a half period of 2048 input clocks (1.7 ms) is several polls long at the board's slowest bus
// (100 µs an access, four accesses a poll) and ends within 100,000 polls at its fastest
// (10 ns). A counter that never reloads ends it after kMostPolls.
constexpr uint16_t kLongPollReload = 0x1000;
constexpr uint32_t kReloadsToSee = 2;
constexpr uint32_t kMostPolls = 1u << 17;
// The gate-low check's count and poll.
constexpr uint16_t kReload = 0x0400;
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

    // Channel 2's output through a long poll, the gate on: port 0x61 and the latched count read
    // in turn. In mode 3 the output changes at each reload and only there, so between two
    // reads of the output with no reload in the counts around them it holds, and across one
    // reload alone it changes.
    p.write8(kSystemControl, static_cast<uint8_t>(quiet | kGate));
    Load(p, kLongPollReload);
    bool zero = false, one = false, follows = true;
    uint16_t count = Latched(p);
    bool outputs[3] = {};   // the last three outputs read, the newest last
    bool reloaded[3] = {};  // whether the counts around each of them show a reload before it
    uint32_t reloads = 0, polls = 0;
    for (; polls < kMostPolls && reloads < kReloadsToSee; ++polls) {
        const bool high = (p.read8(kSystemControl) & kOutput) != 0;
        const uint16_t next = Latched(p);
        const bool reload = next > count;
        count = next;
        reloads += reload;
        (high ? one : zero) = true;
        for (int k = 0; k < 2; ++k) {
            outputs[k] = outputs[k + 1];
            reloaded[k] = reloaded[k + 1];
        }
        outputs[2] = high;
        reloaded[2] = reload;
        if (polls < 3) continue;
        // outputs[1] and outputs[2] have only the reload of reloaded[2] between them (the one
        // of reloaded[1] may lie before or after outputs[1]).
        if (!reloaded[1] && !reloaded[2] && outputs[1] != outputs[2]) follows = false;
        if (!reloaded[0] && reloaded[1] && !reloaded[2] && outputs[0] == outputs[2])
            follows = false;
    }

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
    line.text("\",\"output_against_counts\":\"").text(follows ? "follows" : "does not follow");
    line.text("\",\"reloads_in_long_poll\":").number(reloads).text(",\"count_with_gate_low\":\"");
    line.text(first == second ? "holds" : "moves");
    line.text("\",\"output_with_gate_low\":").number((gate_low & kOutput) != 0 ? 1 : 0);
    line.text(",\"bits_2_3_read_back\":\"0x").hex(checks).text("\"}}");
    line.end_line();
}

}  // namespace ruziru_qemu
