#include "board/vcd_writer.h"

#include <string>

namespace board {

namespace {
constexpr char kSclId = '!';
constexpr char kSdaId = '"';
}  // namespace

VcdWriter::VcdWriter(const std::string& path) : out_(path) {}

void VcdWriter::level(bool high, char id) {
    const char line[] = {high ? '1' : '0', id, '\n'};
    out_.write(std::string_view(line, sizeof line));
}

void VcdWriter::start(bool scl, bool sda) {
    if (started_) return;
    started_ = true;
    scl_ = scl;
    sda_ = sda;
    out_.write(std::string("$version ruziru virtual board $end\n") + "$timescale 100 ns $end\n" +
               "$scope module two_wire_bus $end\n" + "$var wire 1 " + kSclId + " scl $end\n" +
               "$var wire 1 " + kSdaId + " sda $end\n" + "$upscope $end\n" +
               "$enddefinitions $end\n" + "#0\n" + "$dumpvars\n");
    level(scl, kSclId);
    level(sda, kSdaId);
    out_.write("$end\n");
}

// Changes that fall into one tick share its time stamp, in the order they happened.
void VcdWriter::time(uint64_t ns) {
    uint64_t tick = ns / kNsPerTick;
    if (tick > tick_) {
        tick_ = tick;
        out_.write(std::string("#").append(std::to_string(tick_)).append("\n"));
    }
}

void VcdWriter::change(uint64_t ns, bool scl, bool sda) {
    if (!started_) start(scl_, sda_);
    if (finished_ || (scl == scl_ && sda == sda_)) return;
    time(ns);
    if (scl != scl_) level(scl, kSclId);
    if (sda != sda_) level(sda, kSdaId);
    scl_ = scl;
    sda_ = sda;
}

void VcdWriter::finish(uint64_t ns) {
    if (finished_) return;
    if (!started_) start(scl_, sda_);
    finished_ = true;
    uint64_t tick = ns / kNsPerTick;
    // One tick past the last change at least, so that it is not the waveform's last instant.
    out_.write(
        std::string("#").append(std::to_string(tick > tick_ ? tick : tick_ + 1)).append("\n"));
    out_.close();
}

}  // namespace board
