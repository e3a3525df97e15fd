#include "board/register_window.h"

#include "board/board.h"
#include "board/vga.h"
#include "board/vga_registers.h"

namespace board {

namespace {
constexpr uint8_t kModeAddress = 0x3;  // 011: a 32-bit write to 0x3D0 sets the address
constexpr uint8_t kModeWrite = 0x7;    // 111: 16-bit writes to 0x3D0/0x3D2 store data halves
constexpr uint8_t kModeRead = 0x5;     // 101: a 32-bit read of 0x3D0 returns the register
}  // namespace

RegisterWindow::RegisterWindow(Board& board) : board_(board) {
    const BoardOptions& o = board_.options();
    registers_[kMemoryType] = o.memory_type_bits & 0x18;
    registers_[kMemoryTiming] = o.memory_timing;
    registers_[kBusTuning] = 0;
    registers_[kSynthesiser0] = 0;
    registers_[kMemorySynthesiser] = 0x009213;  // M 19, N 146, P 0: 110.02 MHz
    registers_[kPixelSynthesiser] = 0x02D31E;   // M 30, N 211, P 2: 25.176 MHz
    registers_[kDisplayControl] = 0;
    board_.plug(0x3D0, *this);
    board_.plug(0x3D2, *this);
}

uint8_t RegisterWindow::mode() const {
    return board_.vga().crtc(vga::kCrtcWindowControl) & 0x7;
}

uint32_t RegisterWindow::reg(uint32_t address) const {
    auto it = registers_.find(address);
    return it == registers_.end() ? 0 : it->second;
}

uint32_t RegisterWindow::in(uint16_t port, unsigned bits) {
    if (port == 0x3D0 && bits == 32 && mode() == kModeRead) return reg(address_);
    return 0xFFFFFFFFu;
}

void RegisterWindow::out(uint16_t port, unsigned bits, uint32_t value) {
    uint8_t m = mode();
    if (port == 0x3D0 && bits == 32 && m == kModeAddress) {
        address_ = value;
    } else if (bits == 16 && m == kModeWrite && address_ != kMemoryType) {
        // The memory type register reflects the board's straps and takes no writes.
        uint32_t current = reg(address_);
        if (port == 0x3D0) registers_[address_] = (current & 0xFFFF0000u) | (value & 0xFFFF);
        if (port == 0x3D2) registers_[address_] = (current & 0x0000FFFFu) | (value << 16);
        ++writes_;
    }
}

uint32_t RegisterWindow::decode_synthesiser(uint32_t word) {
    uint32_t m = word & 0xFF;
    uint32_t n = (word >> 8) & 0xFF;
    uint32_t p = (word >> 16) & 0x7;
    if (m == 0) return 0;
    return static_cast<uint32_t>(uint64_t{kReferenceHz} * n / (uint64_t{m} << p));
}

uint32_t RegisterWindow::synthesiser_hz(unsigned index) const {
    return decode_synthesiser(reg(kSynthesiser0 + 4 * index));
}

}  // namespace board
