// The virtual board: owns every device, decodes port numbers, keeps the virtual clock and
// routes the library's platform functions to itself while it is attached.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "board/interval_timer.h"
#include "board/options.h"
#include "board/port_device.h"
#include "board/trace.h"
#include "board/vga.h"

namespace board {

class RegisterWindow;
class TwoWireBus;
class TvEncoder;
class Monitor;
class Miniport;

class Board {
  public:
    // The handle the miniport answers to; any other handle is refused.
    static constexpr uint32_t kMiniportHandle = 0x4D500001;

    explicit Board(BoardOptions options = {});
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // While the returned guard lives, the platform functions reach this board.
    class Attachment {
      public:
        explicit Attachment(Board& board);
        ~Attachment();
        Attachment(const Attachment&) = delete;
        Attachment& operator=(const Attachment&) = delete;

      private:
        Board* previous_;
    };
    [[nodiscard]] Attachment attach() { return Attachment(*this); }
    static Board* attached() { return attached_; }
    // The attached board while nothing traces its accesses, else null: the platform
    // functions' way in, one test for both.
    static Board* attached_untraced() { return attached_untraced_; }

    // One bus access each: costs bus_ns of virtual time and is traced. Defined here so that
    // the platform functions reach the device in one call: every access of a mode set comes
    // through them. A traced access takes the whole of its way out of line, so that the untraced
    // one keeps nothing but the board across the device's call.
    // The interval timer's ports (the delays' polls are three quarters of the accesses of a TV
    // mode set, their counter loads and port 0x61 most of the rest of the delays'), the CRTC's
    // index and data and the DAC's data writes are reached directly; a traced access takes the
    // port table like every other. Their writes take the low byte of any width, as they do
    // through the table, but for the CRTC index: a wider write to it is the index and the data.
    // Only a byte read of the CRTC data is direct: a wider one also reads the port above it.
    [[gnu::always_inline]] uint32_t in(uint16_t port, unsigned bits) {
        if (trace_.active()) [[unlikely]]
            return traced_in(port, bits);
        return untraced_in(port, bits);
    }
    [[gnu::always_inline]] void out(uint16_t port, unsigned bits, uint32_t value) {
        if (trace_.active()) [[unlikely]]
            return traced_out(port, bits, value);
        untraced_out(port, bits, value);
    }
    // The same on a board known to be untraced (the platform functions' usual way), and
    // in() and out() out of line (their way for a traced board, and for the wider accesses).
    [[gnu::always_inline]] uint32_t untraced_in(uint16_t port, unsigned bits) {
        uint32_t value;
        if (port == IntervalTimer::kCounterPort)
            value = timer_.read_counter();
        else if (port == kCrtcData && bits == 8)
            value = vga_.read_crtc_data();
        else if (port == IntervalTimer::kSystemControlPort)
            value = timer_.read_system_control();
        else
            value = device_in(port, bits);
        count_access();
        return value;
    }
    [[gnu::always_inline]] void untraced_out(uint16_t port, unsigned bits, uint32_t value) {
        const uint8_t byte = static_cast<uint8_t>(value);
        // Tested in the order of a TV mode set's counts: 17,170 latches and timer commands,
        // 10,402 CRTC index writes, 5,598 counter loads, 5,119 CRTC data writes, 2,799 writes of
        // port 0x61; the DAC's writes come in the palette loads of other mode sets.
        if (port == IntervalTimer::kCommandPort)
            timer_.write_command(byte);
        else if (port == kCrtcIndex && bits == 8)
            vga_.select_crtc(byte);
        else if (port == IntervalTimer::kCounterPort)
            timer_.write_counter(byte);
        else if (port == kCrtcData)
            vga_.write_crtc_data(byte);
        else if (port == IntervalTimer::kSystemControlPort)
            timer_.write_system_control(byte);
        else if (port == kDacData)
            vga_.write_dac_data(byte);
        else
            device_out(port, bits, value);
        count_access();
    }

    uint32_t in_any_way(uint16_t port, unsigned bits);
    void out_any_way(uint16_t port, unsigned bits, uint32_t value);

    // Devices plug themselves into the ports they decode.
    void plug(uint16_t port, PortDevice& device);

    uint64_t now_ns() const { return now_ns_; }
    // The clock itself, for a device that reads it on every access.
    const uint64_t& clock() const { return now_ns_; }
    void advance_ns(uint64_t ns) {
        now_ns_ += ns;
        advanced_ns_ += ns;
    }
    uint32_t bus_ns() const { return options_.bus_ns; }
    // Every access moves the clock by the bus time, so the count follows from the clock.
    uint64_t port_accesses() const { return (now_ns_ - advanced_ns_) / options_.bus_ns; }
    // One register write of the board's own firmware (the miniport's mode set): it takes the
    // time of a bus access and counts as one, but it is not the library's and is not traced.
    void count_firmware_access() { count_access(); }

    const BoardOptions& options() const { return options_; }
    Trace& trace() { return trace_; }
    // Ends the output files (the trace, the waveform): throws files::FileError for the first that
    // could not all be written, after ending every one.
    void close_outputs();

    Vga& vga() { return vga_; }
    RegisterWindow& window() { return *window_; }
    IntervalTimer& timer() { return timer_; }
    TwoWireBus& bus() { return *bus_; }
    TvEncoder& encoder() { return *encoder_; }
    Monitor& monitor() { return *monitor_; }
    Miniport& miniport() { return *miniport_; }

  private:
    static constexpr unsigned kPorts = 0x400;  // the ISA I/O range the board decodes
    static constexpr uint16_t kCrtcIndex = board::vga::kCrtcIndexPort;
    static constexpr uint16_t kCrtcData = board::vga::kCrtcDataPort;
    static constexpr uint16_t kDacData = board::vga::kPelDataPort;

    // The data lines of an access of this width.
    static uint32_t bus_mask(unsigned bits) { return bits < 32 ? (1u << bits) - 1 : 0xFFFFFFFFu; }
    // What a read of a port no device decodes returns: every data line high.
    static uint32_t open_bus(unsigned bits) { return bus_mask(bits); }

    static inline Board* attached_ = nullptr;
    static inline Board* attached_untraced_ = nullptr;
    // Keeps attached_untraced_ in step with the attachment and the trace.
    void note_attachment();

    uint32_t device_in(uint16_t port, unsigned bits) {
        PortDevice* device = port < kPorts ? ports_[port] : nullptr;
        return (device != nullptr ? device->in(port, bits) : open_bus(bits)) & bus_mask(bits);
    }
    void device_out(uint16_t port, unsigned bits, uint32_t value) {
        PortDevice* device = port < kPorts ? ports_[port] : nullptr;
        if (device != nullptr) device->out(port, bits, value & bus_mask(bits));
    }
    void count_access() { now_ns_ += options_.bus_ns; }

    // The access logged at the time it starts: a read once the device has answered, a write
    // before the device takes it.
    uint32_t traced_in(uint16_t port, unsigned bits);
    void traced_out(uint16_t port, unsigned bits, uint32_t value);
    void log_access(bool write, unsigned bits, uint16_t port, uint32_t value);

    BoardOptions options_;
    uint64_t now_ns_ = 0;
    Trace trace_;
    // The virtual time that passed other than in bus accesses.
    uint64_t advanced_ns_ = 0;
    std::array<PortDevice*, kPorts> ports_{};

    // The two devices that the platform functions reach directly are held in the board, not
    // behind a pointer: an access then loads nothing but the board before the device's state.
    // (They plug their ports as they are made, so they follow the port table.)
    Vga vga_{*this};
    IntervalTimer timer_{*this};
    std::unique_ptr<RegisterWindow> window_;
    std::unique_ptr<TwoWireBus> bus_;
    std::unique_ptr<TvEncoder> encoder_;
    std::unique_ptr<Monitor> monitor_;
    std::unique_ptr<Miniport> miniport_;
};

}  // namespace board
