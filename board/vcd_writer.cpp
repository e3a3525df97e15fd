#include "board/vcd_writer.h"

#include <stdexcept>

namespace board {

namespace {
constexpr char kSclId = '!';
constexpr char kSdaId = '"';
}  // namespace

VcdWriter::VcdWriter(const std::string& path) : out_(path, std::ios::trunc) {
    if (!out_) throw std::runtime_error("cannot write the waveform file '" + path + "'");
}

VcdWriter::~VcdWriter() {
    out_.flush();
}

void VcdWriter::start(bool scl, bool sda) {
    if (started_) return;
    started_ = true;
    scl_ = scl;
    sda_ = sda;
    out_ << "$version ruziru virtual board $end\n"
         << "$timescale 100 ns $end\n"
         << "$scope module two_wire_bus $end\n"
         << "$var wire 1 " << kSclId << " scl $end\n"
         << "$var wire 1 " << kSdaId << " sda $end\n"
         << "$upscope $end\n"
         << "$enddefinitions $end\n"
         << "#0\n"
         << "$dumpvars\n"
         << (scl ? '1' : '0') << kSclId << '\n'
         << (sda ? '1' : '0') << kSdaId << '\n'
         << "$end\n";
}

// Changes that fall into one tick share its time stamp, in the order they happened.
void VcdWriter::time(uint64_t ns) {
    uint64_t tick = ns / kNsPerTick;
    if (tick > tick_) {
        tick_ = tick;
        out_ << '#' << tick_ << '\n';
    }
}

void VcdWriter::change(uint64_t ns, bool scl, bool sda) {
    if (!started_) start(scl_, sda_);
    if (finished_ || (scl == scl_ && sda == sda_)) return;
    time(ns);
    if (scl != scl_) out_ << (scl ? '1' : '0') << kSclId << '\n';
    if (sda != sda_) out_ << (sda ? '1' : '0') << kSdaId << '\n';
    scl_ = scl;
    sda_ = sda;
}

void VcdWriter::finish(uint64_t ns) {
    if (finished_) return;
    if (!started_) start(scl_, sda_);
    finished_ = true;
    uint64_t tick = ns / kNsPerTick;
    // One tick past the last change at least, so that it is not the waveform's last instant.
    out_ << '#' << (tick > tick_ ? tick : tick_ + 1) << '\n';
    out_.flush();
}

}  // namespace board
