// What the benchmarks share: a virtual board, attached, with a TimingContext initialised on it
// the way the display driver does it, through the library interface the tool and the tests call
// (the built-in library, or a DLL hosted on the board).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "board/board.h"
#include "board/miniport.h"
#include "loader/library.h"
#include "ruziru/ruziru.h"

namespace bench_support {

// A value the compiler cannot see through, for the inputs of a call under measurement. (The
// packaged benchmark's DoNotOptimize on a small non-const lvalue lets GCC drop the store before
// the call, so the inputs go through this instead and results through the const overload.)
template <typename T>
inline T Opaque(T value) {
    asm volatile("" : "+r"(value));
    return value;
}

class InitialisedBoard {
  public:
    // The DLL at dll_path serves the calls, or the built-in library when none is given; throws
    // when the DLL does not load or Initialise fails.
    explicit InitialisedBoard(board::BoardOptions options = {},
                              const std::optional<std::string>& dll_path = std::nullopt)
        : board_(std::make_unique<board::Board>(std::move(options))),
          attachment_(*board_),
          library_(loader::OpenLibrary(dll_path)) {
        InitRecord init{0, 0, board::Board::kMiniportHandle, 0};
        if (Call(RuziruInitialise, 0, &init) != RuziruInitialised)
            throw std::runtime_error("Initialise failed on the virtual board");
    }

    board::Board& board() { return *board_; }
    TimingContext* context() { return &context_; }
    loader::Library& library() { return *library_; }

    // RUZIRU2 on this board's context.
    int32_t Call(uint32_t function, uint32_t argument, void* buffer) {
        return library_->Call(&context_, function, argument, buffer);
    }

    // The miniport logs every control request; a long run would fill memory with the log.
    // Cleared outside the timed region every few thousand iterations.
    void TrimRequestLog(benchmark::State& state, uint64_t iteration) {
        if ((iteration & 0xFFF) != 0) return;
        state.PauseTiming();
        board_->miniport().clear_requests();
        state.ResumeTiming();
    }

  private:
    std::unique_ptr<board::Board> board_;
    board::Board::Attachment attachment_;
    std::unique_ptr<loader::Library> library_;
    TimingContext context_{};
};

// The two mode sets that SetMode, SetModeThroughDll and ReplayFloor measure, by the range
// argument 0 and 1: a monitor mode, and a TV mode on a board without a monitor.
struct ModeSetCase {
    const char* label;
    bool monitor;
    ModeRequest request;
};

// clang-format off
inline constexpr ModeSetCase kModeSets[] = {
    {"monitor 800x600x16@60", true,  {800, 600, 16, 0, 0, 0, 60, 0}},
    {"TV 640x480x8@60",       false, {640, 480, 8, 0, 0, 0, 60, 0}},
};
// clang-format on

}  // namespace bench_support
