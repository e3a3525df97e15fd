/*
 * Runs the bus slave as a state machine stepped by clock edges: a rising edge samples a bit, a
 * falling edge moves the phase and changes the pull on the data line. A full byte goes through
 * byte_received, either as an address or on to take_byte, which sets the register pointer or calls
 * write_register. Reads go through load_transmit_byte and then drive_transmit_bit. Both directions
 * share pointer_, so a read continues where the last write transfer left it.
 */
#include "board/tv_encoder.h"

#include "board/board.h"

namespace board {

namespace {
constexpr uint8_t kFormat = TvEncoder::kFormatRegister;
constexpr uint8_t kPosition = 5;
constexpr uint8_t kIdentity = 7;
constexpr uint8_t kSense = 9;
constexpr uint8_t kRevision = 11;

constexpr uint8_t kIdentityValue = 0x00;
constexpr uint8_t kRevisionValue = 0x07;

constexpr uint8_t kSenseStart = 0x01;
constexpr uint8_t kSenseReport = 0x0E;
constexpr uint8_t kLoadA = 0x02;
constexpr uint8_t kLoadB = 0x0C;

constexpr uint8_t kXDown = 0x08;
constexpr uint8_t kXUp = 0x04;
constexpr uint8_t kYUp = 0x02;
constexpr uint8_t kYDown = 0x01;
}  // namespace

// present_ is declared before sda_held_low_, whose initializer reads it.
TvEncoder::TvEncoder(Board& board)
    : board_(board),
      present_(board.options().tv_encoder),
      sda_held_low_(present_ && board.options().tv_fault.kind == TvFaultKind::SdaLow) {
    registers_[kIdentity] = kIdentityValue;
    registers_[kRevision] = kRevisionValue;
}

bool TvEncoder::forgets(uint8_t reg) const {
    const TvFault& fault = board_.options().tv_fault;
    return fault.kind == TvFaultKind::Forget && fault.forgotten_register == reg;
}

// Restarts from any phase but keeps pointer_, so a pointer write followed by a repeated start can
// read from that register.
void TvEncoder::start_condition() {
    phase_ = Phase::Address;
    bits_ = 0;
    shift_ = 0;
    pulling_ = false;
}

void TvEncoder::stop_condition() {
    phase_ = Phase::Idle;
    pulling_ = false;
}

// The receiver samples the data line while the clock is high.
void TvEncoder::clock_rose(bool sda) {
    switch (phase_) {
        case Phase::Address:
        case Phase::Receive:
            shift_ = static_cast<uint8_t>(shift_ << 1 | (sda ? 1 : 0));
            ++bits_;
            break;
        case Phase::AcknowledgeIn:
            master_acknowledged_ = !sda;
            break;
        default:
            break;
    }
}

// The transmitter changes the data line only while the clock is low.
void TvEncoder::clock_fell() {
    switch (phase_) {
        case Phase::Address:
        case Phase::Receive:
            // The fall right after a start condition finds bits_ at 0 and does nothing; the one
            // after the eighth sample completes the byte.
            if (bits_ == 8) byte_received();
            break;
        case Phase::AcknowledgeOut:
            // The ninth clock has ended. In a read, the same fall must already put out the first
            // data bit.
            pulling_ = false;
            if (reading_) {
                load_transmit_byte();
            } else {
                phase_ = Phase::Receive;
                bits_ = 0;
                shift_ = 0;
            }
            break;
        case Phase::Transmit:
            ++bits_;
            // Bit 0 went out on loading, so falls one to seven drive bits 1 to 7 and the eighth
            // frees the line for the master's acknowledge.
            if (bits_ == 8) {
                pulling_ = false;
                phase_ = Phase::AcknowledgeIn;
            } else {
                drive_transmit_bit();
            }
            break;
        case Phase::AcknowledgeIn:
            if (master_acknowledged_) {
                load_transmit_byte();
            } else {
                pulling_ = false;
                phase_ = Phase::Idle;  // the master ends the read; wait for stop or start
            }
            break;
        case Phase::Idle:
            break;
    }
}

void TvEncoder::byte_received() {
    if (phase_ == Phase::Address) {
        if (shift_ != kWriteAddress && shift_ != kReadAddress) {
            phase_ = Phase::Idle;  // another device's transfer
            return;
        }
        reading_ = shift_ == kReadAddress;
        pointer_next_ = !reading_;
        acknowledge_ = true;
    } else {
        acknowledge_ = take_byte(shift_);
    }
    pulling_ = acknowledge_;
    phase_ = Phase::AcknowledgeOut;
}

bool TvEncoder::take_byte(uint8_t byte) {
    if (pointer_next_) {
        // The pointer byte is taken before the Nak check, so that fault refuses register bytes
        // only.
        pointer_next_ = false;
        pointer_ = byte;
        return true;
    }
    if (board_.options().tv_fault.kind == TvFaultKind::Nak) {
        ++refused_writes_;
        return false;
    }
    ++writes_;
    write_register(pointer_, byte);
    // Advances even when the write was dropped, and wraps from 255 to 0.
    ++pointer_;
    return true;
}

void TvEncoder::load_transmit_byte() {
    shift_ = pointer_ < kRegisters ? registers_[pointer_] : 0;
    ++reads_;
    ++pointer_;
    phase_ = Phase::Transmit;
    bits_ = 0;
    drive_transmit_bit();
}

void TvEncoder::drive_transmit_bit() {
    // The line is pulled for a 0 bit: with shift_ 0xA0, bit 0 (mask 0x80) releases it and bit 1
    // (mask 0x40) pulls it.
    pulling_ = (shift_ & (0x80u >> bits_)) == 0;
}

// Load A alone gives 0x0C, B alone 0x02, both 0x00.
uint8_t TvEncoder::sense_report() const {
    TvConnection connected = board_.options().tv_connected;
    uint8_t report = kSenseReport;
    if (connected == TvConnection::A || connected == TvConnection::Both)
        report &= static_cast<uint8_t>(~kLoadA);
    if (connected == TvConnection::B || connected == TvConnection::Both)
        report &= static_cast<uint8_t>(~kLoadB);
    return report;
}

void TvEncoder::write_register(uint8_t reg, uint8_t value) {
    if (reg >= kRegisters || forgets(reg)) return;
    const uint8_t old = registers_[reg];
    switch (reg) {
        case kIdentity:
        case kRevision:
            return;
        case kFormat:
            if (value != old) {
                position_x_ = 0;
                position_y_ = 0;
                ++recentrings_;
            }
            break;
        case kPosition: {
            // From 0x0F to 0x07, fell is 0x08: one step X down. A line must be raised again before
            // it can step again.
            const uint8_t fell = static_cast<uint8_t>(old & ~value);
            if (fell & kXDown) --position_x_;
            if (fell & kXUp) ++position_x_;
            if (fell & kYDown) --position_y_;
            if (fell & kYUp) ++position_y_;
            break;
        }
        case kSense:
            if ((old & kSenseStart) != 0 && (value & kSenseStart) == 0) {
                ++senses_;
                value = static_cast<uint8_t>((value & ~kSenseReport) | sense_report());
            } else {
                // Without the 1 to 0 edge of the start bit, the last report stays, whatever the
                // master wrote there.
                value = static_cast<uint8_t>((value & ~kSenseReport) | (old & kSenseReport));
            }
            break;
        default:
            break;
    }
    registers_[reg] = value;
}

}  // namespace board
