// The board's C interface (ruziru/board.h): a Board behind an opaque handle, every C++ failure
// caught at the boundary and turned into a status with its message.
#include "ruziru/board.h"

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/json_reports.h"
#include "board/miniport.h"
#include "board/monitor_report.h"
#include "board/option_reading.h"
#include "files/echo.h"
#include "files/safe_file.h"
#include "platform/miniport_protocol.h"

// The attachment is declared after the board so that it is destroyed first, while the board it
// refers to still exists.
struct RuziruBoard {
    explicit RuziruBoard(board::BoardOptions options) : board(std::move(options)) {}
    board::Board board;
    std::optional<board::Board::Attachment> attachment;
};

namespace {

// The C header spells these values out for callers that cannot see the C++ ones; if either side
// changes alone, the build stops here.
static_assert(RUZIRU_BOARD_MINIPORT_HANDLE == board::Board::kMiniportHandle);
static_assert(RUZIRU_BOARD_STATUS_INVALID_HANDLE == miniport::kStatusInvalidHandle);
static_assert(RUZIRU_BOARD_STATUS_INVALID_PARAMETER == miniport::kStatusInvalidParameter);
static_assert(RUZIRU_BOARD_STATUS_BUFFER_TOO_SMALL == miniport::kStatusBufferTooSmall);
static_assert(RUZIRU_BOARD_STATUS_NOT_FOUND == miniport::kStatusNotFound);
static_assert(RUZIRU_BOARD_STATUS_NOT_SUPPORTED == miniport::kStatusNotSupported);
static_assert(RUZIRU_BOARD_STATUS_IO_DEVICE == miniport::kStatusIoDevice);

// Fills the caller's error (when there is one) and returns its status. The message is one
// line, cut at a character's start so that it stays valid UTF-8.
RuziruBoardStatus Report(RuziruBoardError* error, RuziruBoardStatus status,
                         const std::string& message = {}) {
    // The error record is optional throughout the interface. The status is handed back either way,
    // so a caller can fill the record and return in one statement.
    if (error == nullptr) return status;
    error->Status = status;
    std::string line = files::OneSafeLine(message);
    size_t length = line.size();
    // One byte is reserved for the terminator, so a line of exactly the buffer's size is cut too.
    // The loop steps back while the first byte left out is a UTF-8 continuation byte (10xxxxxx).
    // If the cut falls on the second byte of a three-byte character, it moves back one place and
    // the whole character is dropped.
    if (length >= sizeof error->Message) {
        length = sizeof error->Message - 1;
        while (length > 0 && (static_cast<unsigned char>(line[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(error->Message, line.data(), length);
    error->Message[length] = '\0';
    return status;
}

// Runs body, turning whatever it throws into a status and a message.
template <typename Body>
RuziruBoardStatus Guarded(RuziruBoardError* error, Body body) {
    // An exception must not unwind into a C caller. The handlers are tried in order, so
    // std::bad_alloc has to stand before std::exception, its base, to keep its own status.
    try {
        return body();
    } catch (const board::OptionError& e) {
        return Report(error, RuziruBoardBadOption, e.what());
    } catch (const files::FileError& e) {
        return Report(error, RuziruBoardFileError, e.what());
    } catch (const std::bad_alloc&) {
        return Report(error, RuziruBoardNoMemory, "out of memory");
    } catch (const std::exception& e) {
        return Report(error, RuziruBoardFailed, e.what());
    } catch (...) {
        return Report(error, RuziruBoardFailed, "an unknown failure");
    }
}

RuziruBoardStatus NoBoard(RuziruBoardError* error) {
    return Report(error, RuziruBoardBadArgument, "no board (a null handle)");
}

// A number without a case gives an empty string rather than a failure, so the caller checks the
// range first.
std::string ReportJson(board::Board& b, int32_t report) {
    switch (report) {
        case RuziruReportHardware:
            return board::HardwareJson(b);
        case RuziruReportMonitor:
            return board::MonitorJson(board::monitor_report(b));
        case RuziruReportEncoder:
            return board::EncoderJson(b.encoder());
        case RuziruReportSettings:
            return board::SettingsJson(b.miniport().store());
    }
    return {};
}

}  // namespace

extern "C" {

RuziruBoardStatus RuziruBoardCreate(const char* const* options, size_t count, RuziruBoard** out,
                                    RuziruBoardError* error) {
    // Without a place for the handle there is nothing to create. Otherwise the handle is nulled
    // before any other check, so a caller finds null after every failure.
    if (out == nullptr) return Report(error, RuziruBoardBadArgument, "no place for the board");
    *out = nullptr;
    // A null list with a count of zero is accepted and means a board with no options given.
    if (options == nullptr && count != 0)
        return Report(error, RuziruBoardBadArgument, "no options, but a count of them");
    return Guarded(error, [&] {
        std::vector<std::string> words;
        for (size_t i = 0; i < count; ++i) {
            // This return leaves only the lambda; Guarded passes the status on unchanged. The
            // index in the message counts from 0.
            if (options[i] == nullptr)
                return Report(error, RuziruBoardBadArgument,
                              "option " + std::to_string(i) + " is a null pointer");
            // Each option is copied into a string, so the list being read no longer depends on the
            // caller's array.
            words.emplace_back(options[i]);
        }
        *out = new RuziruBoard(board::ReadBoardOptions(words));
        return Report(error, RuziruBoardOk);
    });
}

RuziruBoardStatus RuziruBoardDestroy(RuziruBoard* board, RuziruBoardError* error) {
    // Destroying a null handle succeeds, so cleanup code need not test for it.
    if (board == nullptr) return Report(error, RuziruBoardOk);
    // Detached before the outputs end, so the platform functions no longer reach this board while
    // its files are being closed.
    board->attachment.reset();
    const RuziruBoardStatus status = Guarded(error, [&] {
        board->board.close_outputs();
        return Report(error, RuziruBoardOk);
    });
    // The board goes even when closing failed: a file error reports lost output, but the handle is
    // dead either way and the call must not be repeated.
    delete board;
    return status;
}

RuziruBoardStatus RuziruBoardAttach(RuziruBoard* board, RuziruBoardError* error) {
    if (board == nullptr) return NoBoard(error);
    // The test looks at the process-wide pointer, so an attachment made directly through the C++
    // class also blocks this one. Attachments therefore do not nest through this interface.
    if (board::Board::attached() != nullptr)
        return Report(error, RuziruBoardBadState,
                      board::Board::attached() == &board->board
                          ? "the board is attached already"
                          : "another board is attached: detach it first");
    board->attachment.emplace(board->board);
    return Report(error, RuziruBoardOk);
}

RuziruBoardStatus RuziruBoardDetach(RuziruBoard* board, RuziruBoardError* error) {
    if (board == nullptr) return NoBoard(error);
    // Both conditions are needed: this handle must hold the guard, and its board must still be the
    // one on top. Releasing a guard beneath a later attachment would overwrite the pointer that
    // the later one set.
    if (!board->attachment || board::Board::attached() != &board->board)
        return Report(error, RuziruBoardBadState, "the board is not attached");
    board->attachment.reset();
    return Report(error, RuziruBoardOk);
}

uint32_t RuziruBoardMiniportHandle(const RuziruBoard*) {
    return board::Board::kMiniportHandle;
}

// A null board is no board in the machine: reads see an open bus, writes go nowhere.
uint8_t RuziruBoardPortRead8(RuziruBoard* board, uint16_t port) {
    return board != nullptr ? static_cast<uint8_t>(board->board.in_any_way(port, 8)) : 0xFF;
}
void RuziruBoardPortWrite8(RuziruBoard* board, uint16_t port, uint8_t value) {
    if (board != nullptr) board->board.out_any_way(port, 8, value);
}
void RuziruBoardPortWrite16(RuziruBoard* board, uint16_t port, uint16_t value) {
    if (board != nullptr) board->board.out_any_way(port, 16, value);
}
uint32_t RuziruBoardPortRead32(RuziruBoard* board, uint16_t port) {
    return board != nullptr ? board->board.in_any_way(port, 32) : 0xFFFFFFFFu;
}
void RuziruBoardPortWrite32(RuziruBoard* board, uint16_t port, uint32_t value) {
    if (board != nullptr) board->board.out_any_way(port, 32, value);
}

uint32_t RuziruBoardMiniportRequest(RuziruBoard* board, void* device, uint32_t code, void* input,
                                    uint32_t inputSize, void* output, uint32_t outputSize,
                                    uint32_t* bytesReturned) {
    // Cleared before the handle is checked, so a refused request reports no bytes rather than
    // whatever the caller's variable held.
    if (bytesReturned != nullptr) *bytesReturned = 0;
    // The device is compared as a number and never dereferenced; it is a handle value, not an
    // address.
    if (board == nullptr || reinterpret_cast<uintptr_t>(device) != board::Board::kMiniportHandle)
        return RUZIRU_BOARD_STATUS_INVALID_HANDLE;
    // The count goes through a local, so control() gets a valid pointer even when the caller
    // passed none.
    uint32_t returned = 0;
    const uint32_t status =
        board->board.miniport().control(code, input, inputSize, output, outputSize, &returned);
    if (bytesReturned != nullptr) *bytesReturned = returned;
    return status;
}

RuziruBoardStatus RuziruBoardSettingsSaved(RuziruBoard* board, RuziruBoardError* error) {
    if (board == nullptr) return NoBoard(error);
    return Guarded(error, [&] {
        const std::vector<std::string> failures =
            board->board.miniport().store().take_save_failures();
        // Only the first failure fits the single message; the rest of the returned list is dropped
        // with it.
        if (failures.empty()) return Report(error, RuziruBoardOk);
        return Report(error, RuziruBoardFileError, failures.front());
    });
}

RuziruBoardStatus RuziruBoardReportJson(RuziruBoard* board, int32_t report, char* buffer,
                                        size_t size, size_t* needed, RuziruBoardError* error) {
    if (needed != nullptr) *needed = 0;
    if (board == nullptr) return NoBoard(error);
    // The two named reports are taken as the ends of the range. A report added beyond them is
    // refused here until the bounds move, and one added between them also needs its case in
    // ReportJson.
    if (report < RuziruReportHardware || report > RuziruReportSettings)
        return Report(error, RuziruBoardBadArgument,
                      "report " + std::to_string(report) + " is not one");
    return Guarded(error, [&] {
        const std::string json = ReportJson(board->board, report);
        // Set before the size test, so a caller can pass a null buffer to learn the size and then
        // call again. For 99 characters of JSON it is 100, and a buffer of 99 is refused because
        // the terminator would not fit. The JSON is built anew on each call, so its size may
        // change if the board runs in between.
        if (needed != nullptr) *needed = json.size() + 1;
        if (buffer == nullptr || size <= json.size())
            return Report(error, RuziruBoardTooSmall,
                          "the report takes " + std::to_string(json.size() + 1) +
                              " bytes, the buffer has " +
                              std::to_string(buffer == nullptr ? 0 : size));
        // The extra byte copies the terminator that c_str() guarantees.
        std::memcpy(buffer, json.c_str(), json.size() + 1);
        return Report(error, RuziruBoardOk);
    });
}

// A null board has made no accesses, so it counts zero instead of failing; this call has no way to
// report an error.
uint64_t RuziruBoardPortAccesses(const RuziruBoard* board) {
    return board != nullptr ? board->board.port_accesses() : 0;
}

uint64_t RuziruBoardVirtualNs(const RuziruBoard* board) {
    return board != nullptr ? board->board.now_ns() : 0;
}
}
