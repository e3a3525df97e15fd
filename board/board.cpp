/*
 * Assembles the virtual board and handles its traced port accesses, its attachment to the platform
 * functions and the ending of its output files. Two static pointers carry the attachment: one
 * names the attached board, the other names it only while its trace is inactive. Attachment guards
 * and trace changes both go through note_attachment, which keeps the second in step with the
 * first.
 */
#include "board/board.h"

#include <optional>
#include <stdexcept>

#include "board/interval_timer.h"
#include "board/miniport.h"
#include "board/monitor.h"
#include "board/register_window.h"
#include "board/tv_encoder.h"
#include "board/two_wire_bus.h"
#include "board/vga.h"
#include "files/safe_file.h"

namespace board {

Board::Board(BoardOptions options) : options_(std::move(options)) {
    // port_accesses() divides by bus_ns, so zero must never get through.
    if (options_.bus_ns < 10 || options_.bus_ns > 100000)
        throw std::invalid_argument("bus time must be 10 to 100000 ns");
    trace_.on_active_change(
        +[](void* board) { static_cast<Board*>(board)->note_attachment(); }, this);
    if (options_.trace_path) trace_.open_file(*options_.trace_path);
    window_ = std::make_unique<RegisterWindow>(*this);
    bus_ = std::make_unique<TwoWireBus>(*this);
    vga_.connect_bus(*bus_);
    encoder_ = std::make_unique<TvEncoder>(*this);
    monitor_ = std::make_unique<Monitor>(*this);
    miniport_ = std::make_unique<Miniport>(*this);
}

Board::~Board() {
    if (attached_ == this) {
        attached_ = nullptr;
        attached_untraced_ = nullptr;
    }
}

Board::Attachment::Attachment(Board& board) : previous_(attached_) {
    attached_ = &board;
    board.note_attachment();
}
Board::Attachment::~Attachment() {
    // Guards nest, so they must end in reverse order. The untraced pointer is cleared here because
    // there may be no previous board to recompute it.
    attached_ = previous_;
    attached_untraced_ = nullptr;
    if (previous_ != nullptr) previous_->note_attachment();
}

void Board::note_attachment() {
    // A trace change on a board that is not attached must leave the attached board's pointer
    // alone.
    if (attached_ == this) attached_untraced_ = trace_.active() ? nullptr : this;
}

uint32_t Board::in_any_way(uint16_t port, unsigned bits) {
    return in(port, bits);
}

void Board::out_any_way(uint16_t port, unsigned bits, uint32_t value) {
    out(port, bits, value);
}

void Board::plug(uint16_t port, PortDevice& device) {
    if (port >= kPorts) throw std::out_of_range("port outside the decoded range");
    ports_[port] = &device;
}

void Board::close_outputs() {
    std::optional<files::FileError> first;
    for (auto close :
         {+[](Board& b) { b.bus_->finish_waveform(); }, +[](Board& b) { b.trace_.close_file(); }}) {
        try {
            close(*this);
        } catch (const files::FileError& e) {
            // Only a FileError lets the loop go on to the next output; the first one is kept for
            // the caller.
            if (!first) first = e;
        }
    }
    if (first) throw *first;
}

uint32_t Board::traced_in(uint16_t port, unsigned bits) {
    const uint32_t value = device_in(port, bits);
    // Logged before the clock moves: at 5000 ns with a 1000 ns bus, the entry says 5000 and the
    // clock ends at 6000.
    log_access(false, bits, port, value);
    count_access();
    return value;
}

void Board::traced_out(uint16_t port, unsigned bits, uint32_t value) {
    log_access(true, bits, port, value & bus_mask(bits));
    device_out(port, bits, value);
    count_access();
}

void Board::log_access(bool write, unsigned bits, uint16_t port, uint32_t value) {
    trace_.log({now_ns_, write, static_cast<uint8_t>(bits), port, value});
}

}  // namespace board
