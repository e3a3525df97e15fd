#include "board/two_wire_bus.h"

#include "board/board.h"
#include "board/safe_file.h"
#include "board/tv_encoder.h"
#include "board/vcd_writer.h"

#include <utility>

namespace board {

TwoWireBus::TwoWireBus(Board& board) : board_(board) {
    if (board_.options().vcd_path) vcd_ = std::make_unique<VcdWriter>(*board_.options().vcd_path);
}

TwoWireBus::~TwoWireBus() {
    try {
        finish_waveform();
    } catch (const FileError&) {
    }
}

void TwoWireBus::finish_waveform() {
    if (!vcd_) return;
    std::unique_ptr<VcdWriter> vcd = std::move(vcd_);
    if (!started_) vcd->start(scl_, sda_);
    vcd->finish(board_.now_ns());
}

// The encoder is built after the bus, so the power-on levels (the encoder may hold the data
// line) are taken at the first use of the bus.
void TwoWireBus::start() {
    if (started_) return;
    started_ = true;
    scl_ = master_scl_;
    sda_ = master_sda_ && !board_.encoder().pulls_sda_low();
    if (vcd_) vcd_->start(scl_, sda_);
}

void TwoWireBus::drive_master(bool scl, bool sda) {
    start();
    master_scl_ = scl;
    master_sda_ = sda;
    settle();
}

// A change seen by the encoder can make it pull or release the data line in turn; that is a
// change of its own, seen again, until the lines hold still.
void TwoWireBus::settle() {
    for (;;) {
        bool scl = master_scl_;
        bool sda = master_sda_ && !board_.encoder().pulls_sda_low();
        if (scl == scl_ && sda == sda_) return;
        scl_ = scl;
        sda_ = sda;
        if (vcd_) vcd_->change(board_.now_ns(), scl_, sda_);
        board_.encoder().lines_changed(scl_, sda_);
    }
}

bool TwoWireBus::scl() const {
    return master_scl_;
}

bool TwoWireBus::sda() const {
    return master_sda_ && !board_.encoder().pulls_sda_low();
}

}  // namespace board
