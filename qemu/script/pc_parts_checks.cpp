#include "pc_parts_checks.h"

namespace ruziru_qemu {

namespace {

constexpr uint16_t kAttribute = 0x3C0;
constexpr uint16_t kAttributeRead = 0x3C1;
constexpr uint16_t kSequencerIndex = 0x3C4;
constexpr uint16_t kPelReadIndex = 0x3C7;
constexpr uint16_t kPelWriteIndex = 0x3C8;
constexpr uint16_t kPelData = 0x3C9;
constexpr uint16_t kMiscRead = 0x3CC;
constexpr uint16_t kCrtcIndex = 0x3D4;
constexpr uint16_t kInputStatus1 = 0x3DA;

constexpr uint16_t kCounter = 0x42;
constexpr uint16_t kCommand = 0x43;
constexpr uint16_t kSystemControl = 0x61;
constexpr uint8_t kGate = 0x01;
constexpr uint8_t kSpeaker = 0x02;
constexpr uint8_t kChannel2Mode0 = 0xB0;  // low byte then high byte, one-shot
constexpr uint8_t kChannel2Mode3 = 0xB6;  // low byte then high byte, square wave
constexpr uint8_t kLatchChannel2 = 0x80;
// Read-back commands for channel 2 (bits 5 and 4 active low): the status, the count, both.
constexpr uint8_t kReadBackStatus = 0xE8;
constexpr uint8_t kReadBackCount = 0xD8;
constexpr uint8_t kReadBackBoth = 0xC8;
constexpr uint8_t kControlBits = 0x3F;  // the status byte's copy of the control word
constexpr uint16_t kReload = 0x0400;
// Long enough on every machine here for the count to fall far more than in a few accesses.
constexpr uint32_t kPoll = 20000;

// The attribute controller's overscan colour, with the display bit set in the index.
constexpr uint8_t kOverscanIndex = 0x31;
constexpr uint8_t kDisplayOn = 0x20;
constexpr uint8_t kDacEntry = 0xFE;  // black in both power-on palettes, shown nowhere

void Load(const PcPartsPorts& p, uint8_t control, uint16_t count) {
    p.write8(kCommand, control);
    p.write8(kCounter, static_cast<uint8_t>(count));
    p.write8(kCounter, static_cast<uint8_t>(count >> 8));
}

uint16_t ReadCount(const PcPartsPorts& p) {
    const uint8_t low = p.read8(kCounter);
    return static_cast<uint16_t>(low | p.read8(kCounter) << 8);
}

uint16_t Latched(const PcPartsPorts& p) {
    p.write8(kCommand, kLatchChannel2);
    return ReadCount(p);
}

void Poll(const PcPartsPorts& p) {
    for (uint32_t i = 0; i < kPoll; ++i)
        p.read8(kSystemControl);
}

// What a 16-bit read of an index port gave, the index selected and its register known; the
// data port is the one above the index port.
const char* WordRead(uint16_t word, uint8_t index, uint8_t data) {
    if (word == (data << 8 | index)) return "index and data";
    if (word == index) return "index only";
    return nullptr;
}

void WordReadField(LineWriter& line, const char* name, bool first, const PcPartsPorts& p,
                   uint16_t port, uint8_t index) {
    p.write8(port, index);
    const uint8_t data = p.read8(static_cast<uint16_t>(port + 1));
    const uint16_t word = p.read16(port);
    line.key(name, first).text("\"");
    const char* behaviour = WordRead(word, index, data);
    if (behaviour != nullptr)
        line.text(behaviour);
    else
        line.text("0x").hex(word);
    line.text("\"");
}

void HexField(LineWriter& line, const char* name, uint32_t value) {
    line.key(name).text("\"0x").hex(value).text("\"");
}

void TextField(LineWriter& line, const char* name, const char* text) {
    line.key(name).text("\"").text(text).text("\"");
}

}  // namespace

void RunPcPartsChecks(const ScriptOutput& output, const PcPartsPorts& p) {
    LineWriter line(output);
    line.text("{\"pc_parts_checks\":{");

    // 16-bit reads of the CRTC's and the sequencer's index ports.
    WordReadField(line, "word_read_at_0x3d4", true, p, kCrtcIndex, 0x0C);
    WordReadField(line, "word_read_at_0x3c4", false, p, kSequencerIndex, 0x02);

    // The 8254's read-back of channel 2: the status of a square wave just loaded.
    const uint8_t control = p.read8(kSystemControl);
    p.write8(kSystemControl, static_cast<uint8_t>((control & ~kSpeaker) | kGate));
    Load(p, kChannel2Mode3, kReload);
    p.write8(kCommand, kReadBackStatus);
    HexField(line, "read_back_status", p.read8(kCounter));
    // The count latched by a read-back holds through a long poll: it lies nearer a latch
    // taken just before the command than one taken after the poll.
    Load(p, kChannel2Mode0, 0xFFFF);
    const uint16_t before = Latched(p);
    p.write8(kCommand, kReadBackCount);
    Poll(p);
    const uint16_t read_back = ReadCount(p);
    const uint16_t after = Latched(p);
    const bool held =
        static_cast<uint16_t>(before - read_back) < static_cast<uint16_t>(read_back - after);
    TextField(line, "read_back_count", held ? "latched" : "live");
    // Status and count latched together: the status is read first.
    Load(p, kChannel2Mode3, kReload);
    p.write8(kCommand, kReadBackBoth);
    const uint8_t first = p.read8(kCounter);
    const uint16_t count = ReadCount(p);
    const bool status_first =
        (first & kControlBits) == (kChannel2Mode3 & kControlBits) && count <= kReload;
    TextField(line, "read_back_order", status_first ? "status first" : "not the status");
    p.write8(kSystemControl, control);

    // The attribute controller: an index and data pair, read back; then a pair broken off
    // after its index, which a read of 0x3DA must set back to the index.
    p.read8(kInputStatus1);
    p.write8(kAttribute, kOverscanIndex);
    const uint8_t overscan = p.read8(kAttributeRead);
    p.write8(kAttribute, 0x2A);
    HexField(line, "attribute_index_read", p.read8(kAttribute));
    HexField(line, "attribute_data_read", p.read8(kAttributeRead));
    p.write8(kAttribute, kOverscanIndex);  // an index: the data write never comes
    p.read8(kInputStatus1);
    p.write8(kAttribute, kOverscanIndex);  // an index again only if the read reset the pair
    p.write8(kAttribute, 0x15);
    const uint8_t reset = p.read8(kAttributeRead);
    TextField(line, "attribute_flip_flop", reset == 0x15 ? "reset by 0x3da" : "not reset");
    p.read8(kInputStatus1);
    p.write8(kAttribute, kOverscanIndex);
    p.write8(kAttribute, overscan);
    p.write8(kAttribute, kDisplayOn);
    p.read8(kInputStatus1);

    HexField(line, "misc_output_read", p.read8(kMiscRead));

    // Two of an entry's three DAC bytes written: is the entry changed before the third?
    uint8_t saved[3];
    p.write8(kPelReadIndex, kDacEntry);
    for (uint8_t& byte : saved)
        byte = p.read8(kPelData);
    p.write8(kPelWriteIndex, kDacEntry);
    p.write8(kPelData, saved[0] ^ 0x15);
    p.write8(kPelData, saved[1] ^ 0x15);
    p.write8(kPelReadIndex, kDacEntry);
    const uint8_t red = p.read8(kPelData);
    TextField(line, "dac_partial_write",
              red == saved[0]            ? "held until the third byte"
              : red == (saved[0] ^ 0x15) ? "each byte at once"
                                         : "neither");
    p.write8(kPelWriteIndex, kDacEntry);
    for (uint8_t byte : saved)
        p.write8(kPelData, byte);

    line.text("}}");
    line.end_line();
}

}  // namespace ruziru_qemu
