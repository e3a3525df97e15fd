#include "board/board.h"

#include <stdexcept>

#include "board/interval_timer.h"
#include "board/miniport.h"
#include "board/monitor.h"
#include "board/register_window.h"
#include "board/tv_encoder.h"
#include "board/two_wire_bus.h"
#include "board/vga.h"

namespace board {

namespace {
Board* g_attached = nullptr;

uint32_t open_bus(unsigned bits) {
    return bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
}
}  // namespace

Board::Board(BoardOptions options) : options_(std::move(options)) {
    if (options_.bus_ns < 10 || options_.bus_ns > 100000)
        throw std::invalid_argument("bus time must be 10 to 100000 ns");
    if (options_.trace_path) trace_.open_file(*options_.trace_path);
    vga_ = std::make_unique<Vga>(*this);
    window_ = std::make_unique<RegisterWindow>(*this);
    timer_ = std::make_unique<IntervalTimer>(*this);
    bus_ = std::make_unique<TwoWireBus>(*this);
    encoder_ = std::make_unique<TvEncoder>(*this);
    monitor_ = std::make_unique<Monitor>(*this);
    miniport_ = std::make_unique<Miniport>(*this);
}

Board::~Board() {
    if (g_attached == this) g_attached = nullptr;
}

Board::Attachment::Attachment(Board& board) : previous_(g_attached) {
    g_attached = &board;
}
Board::Attachment::~Attachment() {
    g_attached = previous_;
}
Board* Board::attached() {
    return g_attached;
}

void Board::plug(uint16_t port, PortDevice& device) {
    if (port >= kPorts) throw std::out_of_range("port outside the decoded range");
    ports_[port] = &device;
}

uint32_t Board::in(uint16_t port, unsigned bits) {
    PortDevice* device = port < kPorts ? ports_[port] : nullptr;
    uint32_t value = device != nullptr ? device->in(port, bits) : open_bus(bits);
    if (bits < 32) value &= (1u << bits) - 1;
    if (trace_.active()) trace_.log({now_ns_, false, static_cast<uint8_t>(bits), port, value});
    ++port_accesses_;
    now_ns_ += options_.bus_ns;
    return value;
}

void Board::out(uint16_t port, unsigned bits, uint32_t value) {
    if (bits < 32) value &= (1u << bits) - 1;
    if (trace_.active()) trace_.log({now_ns_, true, static_cast<uint8_t>(bits), port, value});
    PortDevice* device = port < kPorts ? ports_[port] : nullptr;
    if (device != nullptr) device->out(port, bits, value);
    ++port_accesses_;
    now_ns_ += options_.bus_ns;
}

}  // namespace board
