// One fuzz run of RUZIRU2: after the board, the input is a sequence of calls with any function
// number and argument, each with its record in a buffer of exactly the record's size (so the
// sanitizers see any access past it; a property call's input at the bytes its handler reads and
// its output at the size it declares), a null buffer, or null pointers inside the record. Every
// call is checked against its documented result, the records it must (and must not) rewrite,
// the context's invariants, and a bound on the virtual time it may take.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "board/board.h"
#include "entry/probes.h"
#include "fuzz/byte_reader.h"
#include "loader/library.h"
#include "ruziru/ruziru.h"

namespace fuzz {

// No call may take longer on the board. The slowest timed paths stay far below it: a TV
// encoder that keeps no register costs 256 write-and-verify attempts (about a second at the
// board's microsecond per port access) per register, a full load five of them plus at most a
// few hundred position steps. The one wait
// bounded by a count of reads instead, monitor sensing on a display stuck in blanking, adds
// its reads at the board's bus time.
inline constexpr uint64_t kMaxTimedCallNs = 20'000'000'000;
inline uint64_t MaxCallNs(const board::Board& board) {
    return kMaxTimedCallNs + uint64_t{ruziru::kActiveDisplayWaitReads} * board.bus_ns();
}
// A run ends after this many calls, or once this much virtual time has passed, so that one
// input costs a bounded time on the fuzzing machine too (a second of virtual time is about a
// million accesses to the board).
inline constexpr unsigned kMaxCalls = 48;
inline constexpr uint64_t kRunBudgetNs = 10'000'000'000;

class EntryRun {
  public:
    // library: the one that serves the calls, on the board attached to the process.
    EntryRun(board::Board& board, loader::Library& library)
        : board_(board), library_(library), context_(std::make_unique<TimingContext>()) {}

    // The context as the display driver starts it: allocated, zeroed, then initialised.
    std::string initialise();

    // Decodes and makes the next call; a description of the first broken rule, or "".
    std::string step(ByteReader& in);

    unsigned calls() const { return calls_; }
    uint64_t slowest_call_ns() const { return slowest_ns_; }

  private:
    static std::string expect(bool held, const std::string& rule) { return held ? "" : rule; }

    bool tagged(const TimingContext* context) const;
    bool has_mode(const TimingContext* context) const;
    bool handle_ok(const TimingContext* context) const;

    // A call's own rule: "" when the result and the records keep it, else what broke.
    using Check = std::function<std::string(int32_t result)>;

    // Makes the call, times it, then runs the call's own check and the context invariants.
    std::string check_call(uint32_t function, uint32_t argument, TimingContext* context,
                           void* buffer, const Check& check);

    std::string invariants() const;

    // A call without a record; the board must not see a single access when it only answers.
    std::string plain(uint32_t function, uint32_t argument, TimingContext* context,
                      const Check& check);

    std::string initialise_call(ByteReader& in, TimingContext* context);

    std::string adapter_info(ByteReader& in, TimingContext* context);

    uint32_t reserved_bytes(ByteReader& in);

    std::string reservation(ByteReader& in, TimingContext* context);

    std::string describe(ByteReader& in, TimingContext* context);

    std::string mode_call(uint32_t function, ByteReader& in, TimingContext* context);

    std::string disable(ByteReader& in, TimingContext* context);

    std::string reapply(ByteReader& in, TimingContext* context);

    std::string enumerate(ByteReader& in, TimingContext* context);

    // The records on the heap at exactly their sizes: the input at what the handler reads (for
    // the tuning items, what the size word declares, at least the 8-byte header), the output at
    // OutputSize (at most 32 bytes, more than any answer fills) or, for 0, at the full answer.
    std::string property(ByteReader& in, TimingContext* context);

    std::string tv_control(ByteReader& in, TimingContext* context);

    board::Board& board_;
    loader::Library& library_;
    std::unique_ptr<TimingContext> context_;
    uint32_t junk_ = 0;
    unsigned calls_ = 0;
    uint64_t slowest_ns_ = 0;
    bool null_buffer_ = false;
    bool null_context_ = false;
    bool inner_null_first_ = false;
    bool inner_null_second_ = false;
    bool wrong_handle_ = false;
};

}  // namespace fuzz
