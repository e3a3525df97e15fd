// The common test fixture: a virtual board, attached, and a TimingContext initialised on it
// the way the display driver does it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "board/board.h"
#include "board/miniport.h"
#include "board/trace.h"
#include "first_difference.h"
#include "ruziru/ruziru.h"
#include "test_library.h"

namespace testing_support {

class BoardTest : public ::testing::Test {
  protected:
    // Builds the board (replacing any earlier one) without initialising a context.
    void MakeBoard(board::BoardOptions options = {}) {
        attachment_.reset();
        board_.reset();  // its settings file's lock goes with it
        board_ = std::make_unique<board::Board>(std::move(options));
        attachment_ = std::make_unique<board::Board::Attachment>(*board_);
    }

    // Builds the board and runs GetContextSize and Initialise on it.
    void MakeInitialised(board::BoardOptions options = {}) {
        MakeBoard(std::move(options));
        ASSERT_EQ(Initialise(), RuziruInitialised);
    }

    int32_t Initialise() {
        InitRecord init{0x11, 0x22, board::Board::kMiniportHandle, 0x33};
        return Call(RuziruInitialise, 0, &init);
    }

    int32_t Call(uint32_t function, uint32_t argument, void* buffer) {
        return CallLibrary(&context_, function, argument, buffer);
    }

    TimingContext* context() { return &context_; }
    board::Board& board() { return *board_; }

    // Port accesses made by f, in order.
    template <typename F>
    std::vector<board::PortAccess> Record(F&& f) {
        board_->trace().clear();
        board_->trace().set_recording(true);
        f();
        board_->trace().set_recording(false);
        std::vector<board::PortAccess> accesses = board_->trace().recorded();
        board_->trace().clear();
        return accesses;
    }

    void TearDown() override {
        attachment_.reset();
        board_.reset();
    }

    TimingContext context_{};
    std::unique_ptr<board::Board> board_;
    std::unique_ptr<board::Board::Attachment> attachment_;
};

// Shorthand for expected accesses: In(port, value), Out(port, value), with their widths.
inline board::PortAccess Out8(uint16_t port, uint32_t value) {
    return {0, true, 8, port, value};
}
inline board::PortAccess In8(uint16_t port, uint32_t value) {
    return {0, false, 8, port, value};
}
inline board::PortAccess Out16(uint16_t port, uint32_t value) {
    return {0, true, 16, port, value};
}
inline board::PortAccess Out32(uint16_t port, uint32_t value) {
    return {0, true, 32, port, value};
}
inline board::PortAccess In32(uint16_t port, uint32_t value) {
    return {0, false, 32, port, value};
}

// Drops the times so that sequences compare by port, width, direction and value.
inline std::vector<board::PortAccess> WithoutTimes(std::vector<board::PortAccess> accesses) {
    for (auto& a : accesses)
        a.ns = 0;
    return accesses;
}

}  // namespace testing_support
