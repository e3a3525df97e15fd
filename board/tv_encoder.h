// The TV encoder: a slave on the two-wire bus at 0xEA/0xEB with its register file.
#pragma once

#include <array>
#include <cstdint>

namespace board {

class Board;

class TvEncoder {
  public:
    explicit TvEncoder(Board& board);

    bool present() const;
    const std::array<uint8_t, 16>& registers() const { return registers_; }

  private:
    Board& board_;
    std::array<uint8_t, 16> registers_{};
};

}  // namespace board
