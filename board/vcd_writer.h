// The two-wire bus lines as a Value Change Dump: one-bit wires "scl" and "sda" holding the
// levels on the bus, in virtual time with a timescale of 100 ns, so that GTKWave or PulseView
// open the waveform and decode it as I2C.
#pragma once

#include <cstdint>
#include <string>

#include "files/output_file.h"

namespace board {

class VcdWriter {
  public:
    static constexpr uint64_t kNsPerTick = 100;

    // Opens (truncates) the file, "-" for stdout; throws files::FileError when it cannot.
    explicit VcdWriter(const std::string& path);
    VcdWriter(const VcdWriter&) = delete;
    VcdWriter& operator=(const VcdWriter&) = delete;

    // The header and the levels the waveform starts with, at time 0.
    void start(bool scl, bool sda);
    // The levels after a change at virtual time ns; only the wires that changed are written.
    void change(uint64_t ns, bool scl, bool sda);
    // Closes the waveform at virtual time ns, so that the last levels show how long they
    // held, and closes the file; throws files::FileError when any of it could not be written.
    void finish(uint64_t ns);

  private:
    void time(uint64_t ns);
    void level(bool high, char id);

    files::OutputFile out_;
    bool started_ = false;
    bool finished_ = false;
    uint64_t tick_ = 0;
    bool scl_ = true;
    bool sda_ = true;
};

}  // namespace board
