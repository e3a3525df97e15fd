#include "fuzz/entry_board.h"

#include <array>

#include "miniport/value_names.h"
#include "modes/mode_table.h"

namespace fuzz {

namespace {

// clang-format off
constexpr std::array<const char*, 12> kNumberNames = {
    ruziru::kValueMemorySize,      ruziru::kValueTimingGroup,  ruziru::kValueTimingMask,
    ruziru::kValueTvTimingGroup,   ruziru::kValueHiColor,      ruziru::kValueTvFlickerFilter,
    ruziru::kValueTvBrightness,    ruziru::kValueTvOutputPort, ruziru::kValueTvContrast,
    ruziru::kValueFastRam,         ruziru::kValueAgpSideband,  ruziru::kValueAgp2xMode,
};
constexpr std::array<uint32_t, 8> kMemorySizes = {
    8u << 20, 4u << 20, 0, 1, 0xFFFFFFFF, 16u << 20, (4u << 20) + 1, 0 /* read from the input */,
};
// clang-format on
constexpr uint32_t kDepths[] = {8, 16, 32};
constexpr char kNumberAlphabet[] = "0123456789abcdefABCDEF-+ :x";

std::u16string Units(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// A per-mode name as the library builds it for one ModeTable row, or a name of any bytes.
std::u16string PerModeName(ByteReader& in, unsigned kind) {
    const ruziru::ModeEntry& row = ruziru::ModeTable[in.u8() % ruziru::kModeRows];
    const std::string size = std::to_string(row.Width) + "x" + std::to_string(row.Height);
    switch (kind) {
        case 0:
            return Units(ruziru::kValueRefreshRate + size + "x" +
                         std::to_string(kDepths[in.u8() % 3]));
        case 1:
            return Units(ruziru::kValueAdjust + size + "x8x" + std::to_string(row.Refresh));
        case 2:
            return Units(ruziru::kValueTvPos + size + "x8");
        case 3:
            return Units(ruziru::kValueModesUsed + size + "x" +
                         std::to_string(kDepths[in.u8() % 3]));
        default: {
            std::u16string name;
            for (uint8_t byte : in.bytes(in.u8() % 64))
                name.push_back(byte);
            return name;
        }
    }
}

std::u16string ValueName(ByteReader& in) {
    const unsigned selector = in.u8();
    if (selector < kNumberNames.size()) return Units(kNumberNames[selector]);
    return PerModeName(in, static_cast<unsigned>((selector - kNumberNames.size()) % 5));
}

std::vector<uint8_t> ValueBytes(ByteReader& in) {
    const uint8_t kind = in.u8();
    switch (kind % 5) {
        case 0:
            return in.bytes(4);
        case 1: {  // a text with its NUL, of digits and signs when bit 3 says so
            std::vector<uint8_t> text = in.bytes(in.u8() % 80);
            for (uint8_t& c : text) {
                if (kind & 0x08)
                    c = static_cast<uint8_t>(kNumberAlphabet[c % (sizeof(kNumberAlphabet) - 1)]);
                if (c == 0) c = '0';
            }
            text.push_back(0);
            return text;
        }
        case 2:
            return in.bytes(in.u8());
        case 3: {  // a text that fills the whole read buffer without a NUL
            std::vector<uint8_t> text = in.bytes(80);
            for (uint8_t& c : text)
                if (c == 0) c = '7';
            return text;
        }
        default:
            return {};
    }
}

}  // namespace

BoardSetup DecodeBoard(ByteReader& in) {
    BoardSetup setup;
    board::BoardOptions& o = setup.options;
    o.bus_ns = kBusNs;

    const uint8_t devices = in.u8();
    o.monitor = (devices & 0x01) == 0;
    o.tv_encoder = (devices & 0x02) == 0;
    const unsigned store = (devices >> 4) & 3;
    o.store_fault = store == 1   ? board::StoreFault::Reads
                    : store == 2 ? board::StoreFault::Writes
                                 : board::StoreFault::None;
    o.tv_connected = static_cast<board::TvConnection>(devices >> 6);

    const uint8_t fault = in.u8();
    // Rarer than the other faults: monitor sensing on a stuck display waits through a long
    // bound of status reads.
    o.blanking_stuck = (devices & 0x0C) == 0x0C && (fault & 0x80) != 0;
    o.tv_fault.kind = static_cast<board::TvFaultKind>(fault & 3);
    if (o.tv_fault.kind == board::TvFaultKind::Forget) o.tv_fault.forgotten_register = in.u8();
    // A broken timer makes each bus wait last its bound of readings, about ten times a working
    // wait, so it is rarer than the other faults (a quarter of the runs); with an encoder that
    // also makes every verified write retry, a call would outlast any bound, so the timer fault
    // comes with the other encoders only.
    const unsigned timer = (fault >> 4) & 7;
    if (o.tv_fault.kind != board::TvFaultKind::Nak && o.tv_fault.kind != board::TvFaultKind::Forget)
        o.timer_fault = timer == 1   ? board::TimerFault::Frozen
                        : timer == 2 ? board::TimerFault::Backwards
                                     : board::TimerFault::None;

    const unsigned memory = in.u8() % kMemorySizes.size();
    o.memory_size = memory + 1 == kMemorySizes.size() ? in.u32() : kMemorySizes[memory];
    o.memory_type_bits = in.u8();
    if (in.bit()) o.memory_timing = in.u32();
    o.board_state = in.u8();

    const unsigned values = in.u8() % 17;
    for (unsigned i = 0; i < values; ++i) {
        std::u16string name = ValueName(in);
        setup.values.push_back({std::move(name), ValueBytes(in)});
    }
    return setup;
}

}  // namespace fuzz
