// The board's video miniport: the five private control requests the library sends, the
// settings store and the board state byte.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/settings_store.h"
#include "ruziru/board.h"
#include "ruziru/ruziru.h"

namespace board {

class Board;

class Miniport {
  public:
    // The protocol's codes and statuses, by the names the board's users know them by: those of
    // the public headers, which a display driver's own miniport reads too.
    static constexpr uint32_t kSetMode = RUZIRU_MINIPORT_SET_MODE;
    static constexpr uint32_t kReadValue = RUZIRU_MINIPORT_READ_VALUE;
    static constexpr uint32_t kWriteValue = RUZIRU_MINIPORT_WRITE_VALUE;
    static constexpr uint32_t kWriteState = RUZIRU_MINIPORT_WRITE_STATE;
    static constexpr uint32_t kReadState = RUZIRU_MINIPORT_READ_STATE;

    static constexpr uint32_t kStatusSuccess = 0;
    static constexpr uint32_t kStatusNotFound = RUZIRU_BOARD_STATUS_NOT_FOUND;
    static constexpr uint32_t kStatusInvalidParameter = RUZIRU_BOARD_STATUS_INVALID_PARAMETER;
    static constexpr uint32_t kStatusBufferTooSmall = RUZIRU_BOARD_STATUS_BUFFER_TOO_SMALL;
    static constexpr uint32_t kStatusIoDevice = RUZIRU_BOARD_STATUS_IO_DEVICE;
    static constexpr uint32_t kStatusNotSupported = RUZIRU_BOARD_STATUS_NOT_SUPPORTED;

    // A mode set's input: the library's ModeRequest, as words.
    using ModeSet = std::array<uint32_t, sizeof(ModeRequest) / 4>;

    // One control request as it reached the miniport. name and size only for value requests
    // (size: the capacity of a read, the data bytes of a write).
    struct Request {
        uint32_t code;
        std::u16string name;
        uint32_t size;
        uint32_t status;
    };

    // Builds the store: the .reg file when the options name one (files::FileError when it is in
    // use, unreadable or malformed), the memory size, then the options' numbers and texts (saved to
    // the file at once: files::FileError when they cannot be).
    explicit Miniport(Board& board);

    uint32_t control(uint32_t code, const void* input, uint32_t inputSize, void* output,
                     uint32_t outputSize, uint32_t* returned);

    uint8_t state() const { return state_; }
    // The 4-byte "HardwareInformation.MemorySize" the settings file held when the board
    // reported another size in its place at start; nothing when there was none or it agreed.
    std::optional<uint32_t> replaced_memory_size() const { return replaced_memory_size_; }
    SettingsStore& store() { return store_; }
    const SettingsStore& store() const { return store_; }
    const std::vector<ModeSet>& mode_sets() const { return mode_sets_; }

    // The control requests since power-on (or the last clear), in order; a board that runs for
    // long keeps the latest kLogLimit of them, and of the mode sets, so its memory stays bounded.
    static constexpr size_t kLogLimit = size_t{1} << 16;
    const std::vector<Request>& requests() const { return requests_; }
    void clear_requests() { requests_.clear(); }
    // Requests of one code in the log, e.g. the settings reads that reached the miniport.
    size_t count(uint32_t code) const;

  private:
    // name: a value request's name as control read it, none when it holds no NUL.
    uint32_t dispatch(uint32_t code, const std::optional<std::u16string>& name, const void* input,
                      uint32_t inputSize, void* output, uint32_t outputSize, uint32_t* returned);
    uint32_t read_value(const std::optional<std::u16string>& name, const void* input,
                        uint32_t inputSize, void* output, uint32_t outputSize, uint32_t* returned);
    uint32_t write_value(const std::optional<std::u16string>& name, const void* input,
                         uint32_t inputSize, void* output, uint32_t outputSize);

    Board& board_;
    SettingsStore store_;
    std::optional<uint32_t> replaced_memory_size_;
    uint8_t state_ = 0;
    std::vector<ModeSet> mode_sets_;
    std::vector<Request> requests_;
};

}  // namespace board
