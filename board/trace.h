// The log of port accesses: optionally to a file, one line each, and optionally kept in memory
// for tests that check exact access sequences.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/output_file.h"

namespace board {

struct PortAccess {
    uint64_t ns;  // virtual time at which the access started
    bool write;
    uint8_t bits;  // 8, 16 or 32
    uint16_t port;
    uint32_t value;

    bool operator==(const PortAccess& other) const = default;
};

class Trace {
  public:
    Trace() = default;
    ~Trace();  // hands the lines still kept to the file
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // Opens (truncates) the trace file, "-" for stdout; throws files::FileError when it cannot.
    void open_file(const std::string& path);
    // Ends the trace file; throws files::FileError when any line of it could not be written.
    void close_file();
    void set_recording(bool on) {
        recording_ = on;
        set_active(file_ != nullptr || recording_);
    }
    // Called whenever the trace starts or stops: the board keeps its quick way in step.
    void on_active_change(void (*observer)(void*), void* context) {
        observer_ = observer;
        observer_context_ = context;
    }
    // Checked on every port access: one flag, kept up to date by open_file and set_recording.
    bool active() const { return active_; }

    void log(const PortAccess& access);

    const std::vector<PortAccess>& recorded() const { return recorded_; }
    void clear() { recorded_.clear(); }

    // One line of the trace file, "<ns> <in|out><bits> <port hex> <value hex>\n", the numbers
    // without leading zeros, written to line (room for kMaxLine bytes); returns its length.
    static constexpr size_t kMaxLine = 48;
    // The digits of a time above 10^8 change in its last eight only, as a rule, from one line
    // to the next: the others are kept from the line before.
    size_t format(const PortAccess& access, char* line);

  private:
    // Lines are kept and written a block at a time, since a write per line costs more than
    // the access it logs; stdout gets each line at once, in order with the tool's own output.
    static constexpr size_t kBlockBytes = size_t{1} << 20;
    void write_kept_lines();
    char* put_time(char* out, uint64_t ns);

    void set_active(bool active) {
        active_ = active;
        if (observer_ != nullptr) observer_(observer_context_);
    }

    std::unique_ptr<files::OutputFile> file_;
    std::unique_ptr<char[]> kept_;  // lines not yet handed to the file
    size_t kept_bytes_ = 0;
    size_t keep_up_to_ = 0;            // kept_bytes_ above this writes them out: 0 for stdout
    uint64_t time_high_ = UINT64_MAX;  // a time's digits but the last eight, from the line before
    char time_high_digits_[16] = {};
    size_t time_high_length_ = 0;  // 0 while the time is below 10^8
    // The line before's time, its last eight digits, and the step to it from the line before
    // that: the next line's digits are the sum of the two when the step is the same.
    uint64_t last_ns_ = 0;
    uint32_t last_low_ = 0;
    uint64_t last_low_digits_ = 0x3030303030303030;  // "00000000"
    uint64_t step_ns_ = 100000000;  // at most 10^8, which never takes the short way
    uint64_t step_digits_ = 0;
    bool recording_ = false;
    bool active_ = false;
    std::vector<PortAccess> recorded_;
    void (*observer_)(void*) = nullptr;
    void* observer_context_ = nullptr;
};

}  // namespace board
