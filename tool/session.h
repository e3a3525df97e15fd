// One virtual board and one TimingContext on it, driven the way the display driver drives the
// library: GetContextSize, then Initialise with the miniport's handle, then the calls.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/board.h"
#include "loader/library.h"
#include "ruziru/ruziru.h"

namespace tool {

class Session {
  public:
    // library: the DLL whose RUZIRU2 serves every call, instead of the built-in library, on a
    // stack of library_stack bytes (0: the default).
    Session(board::BoardOptions options, bool json_lines,
            const std::optional<std::string>& library = std::nullopt, size_t library_stack = 0);
    ~Session();

    board::Board& board() { return *board_; }
    TimingContext* context();
    bool json() const { return json_; }

    // RUZIRU2 on this session's context, with the board attached.
    int32_t Call(uint32_t function, uint32_t argument, void* buffer);
    // Runs Initialise once, before the first command that uses the board.
    void EnsureInitialised();
    // Initialise again (the script line "init"); returns its result.
    int32_t Initialise();
    bool initialised() const { return initialised_; }
    // The hosted DLL's deepest stack use since the last time this was asked; nothing for the
    // built-in library.
    std::optional<size_t> TakeDeepestStackUse() { return library_->TakeDeepestStackUse(); }

  private:
    int32_t Entry(TimingContext* context, uint32_t function, uint32_t argument, void* buffer);

    // Loaded before the board exists: a file that cannot be hosted leaves nothing run.
    std::unique_ptr<loader::Library> library_;
    std::unique_ptr<board::Board> board_;
    board::Board::Attachment attachment_;
    std::vector<uint8_t> storage_;  // the context, as large as GetContextSize says
    bool json_;
    bool initialised_ = false;
};

}  // namespace tool
