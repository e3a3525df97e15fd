// The log of port accesses: optionally to a file, one line each, and optionally kept in memory
// for tests that check exact access sequences.
#pragma once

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

    // The line format of the trace file: "<ns> <in|out><bits> <port hex> <value hex>".
    static std::string format(const PortAccess& access);

  private:
    void set_active(bool active) {
        active_ = active;
        if (observer_ != nullptr) observer_(observer_context_);
    }

    std::unique_ptr<files::OutputFile> file_;
    bool recording_ = false;
    bool active_ = false;
    std::vector<PortAccess> recorded_;
    void (*observer_)(void*) = nullptr;
    void* observer_context_ = nullptr;
};

}  // namespace board
