#include "board/two_wire_bus.h"

#include "board/board.h"
#include "board/tv_encoder.h"
#include "board/vcd_writer.h"
#include "files/safe_file.h"

#include <utility>

namespace board {

using bus_lines::kScl;
using bus_lines::kSda;

TwoWireBus::TwoWireBus(Board& board) : board_(board) {
    if (board_.options().vcd_path) vcd_ = std::make_unique<VcdWriter>(*board_.options().vcd_path);
}

TwoWireBus::~TwoWireBus() {
    try {
        finish_waveform();
    } catch (const files::FileError&) {
    }
}

void TwoWireBus::finish_waveform() {
    if (!vcd_) return;
    std::unique_ptr<VcdWriter> vcd = std::move(vcd_);
    if (!started()) vcd->start(lines_ & kScl, lines_ & kSda);
    vcd->finish(board_.now_ns());
}

// The encoder is built after the bus, so the power-on levels (the encoder may hold the data
// line) are taken at the first use of the bus.
void TwoWireBus::start() {
    master_ &= static_cast<uint8_t>(~kNotStarted);
    encoder_ = &board_.encoder();
    lines_ = power_on_sda() ? master_ : static_cast<uint8_t>(master_ & ~kSda);
    if (vcd_) vcd_->start(lines_ & kScl, lines_ & kSda);
}

bool TwoWireBus::power_on_sda() const {
    return (master_ & kSda) != 0 && !board_.encoder().pulls_sda_low();
}

// A change seen by the encoder can make it pull or release the data line in turn; that is a
// change of its own, seen again, until the lines hold still.
void TwoWireBus::change_master(uint8_t master) {
    if (!started()) [[unlikely]]
        start();
    master_ = master;
    TvEncoder& encoder = *encoder_;
    for (;;) {
        const uint8_t lines =
            encoder.pulls_sda_low() ? static_cast<uint8_t>(master_ & ~kSda) : master_;
        if (lines == lines_) return;
        lines_ = lines;
        if (vcd_) [[unlikely]]
            vcd_->change(board_.now_ns(), lines & kScl, lines & kSda);
        encoder.lines_changed(lines);
    }
}

}  // namespace board
