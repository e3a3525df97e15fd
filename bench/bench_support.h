// What the benchmarks share: a virtual board, attached, with a TimingContext initialised on it
// the way the display driver does it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>

#include "board/board.h"
#include "board/miniport.h"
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
    explicit InitialisedBoard(board::BoardOptions options = {})
        : board_(std::make_unique<board::Board>(std::move(options))), attachment_(*board_) {
        InitRecord init{0, 0, board::Board::kMiniportHandle, 0};
        if (RUZIRU2(&context_, RuziruInitialise, 0, &init) != RuziruInitialised)
            throw std::runtime_error("Initialise failed on the virtual board");
    }

    board::Board& board() { return *board_; }
    TimingContext* context() { return &context_; }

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
    TimingContext context_{};
};

}  // namespace bench_support
