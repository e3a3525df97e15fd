/* ruziru: the virtual board's C interface.
 *
 * The virtual board stands in for the graphics board: its chips (VGA, register window,
 * interval timer, two-wire bus and TV encoder, monitor) and its video miniport with the
 * settings store. A board is an opaque handle made from the board options of the ruziru
 * command ("--memory", "2M", "--no-monitor", ...: the same names and meanings). Attached, it is
 * what the platform functions of ruziru/platform.h reach when libruziru_board_platform defines
 * them (the default of ruziru-board.pc and of the CMake target ruziru::board). A program that
 * defines the platform functions itself calls the board's ports and its miniport through the
 * functions below instead, and may answer some control requests (the settings requests, say)
 * from a store of its own and pass the others (the mode set) on.
 *
 * Every function reports failure by its result, with a message in a RuziruBoardError when the
 * caller passes one; none throws, none ends the process. One thread at a time per board, and
 * only one board attached at a time in a process. Plain C99. */
#ifndef RUZIRU_BOARD_H
#define RUZIRU_BOARD_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct RuziruBoard RuziruBoard;

/* What a call ended with. */
typedef enum RuziruBoardStatus {
    RuziruBoardOk = 0,
    RuziruBoardBadOption = 1,   /* an unknown board option, or a value malformed or missing */
    RuziruBoardFileError = 2,   /* a file of the options could not be read or written, or the
                                   settings file is in use by another process */
    RuziruBoardBadState = 3,    /* attaching while a board is attached, detaching one that is
                                   not */
    RuziruBoardBadArgument = 4, /* a null handle or pointer, an unknown report */
    RuziruBoardTooSmall = 5,    /* the report does not fit the buffer: *needed says what does */
    RuziruBoardNoMemory = 6,
    RuziruBoardFailed = 7 /* anything else: the message says what */
} RuziruBoardStatus;

/* The message of a failure: one line of UTF-8, NUL-terminated, cut to fit; "" on success. */
#define RUZIRU_BOARD_MESSAGE_BYTES 256
typedef struct RuziruBoardError {
    int32_t Status;
    char Message[RUZIRU_BOARD_MESSAGE_BYTES];
} RuziruBoardError;

/* The handle the board's miniport answers to: the InitRecord's MiniportHandle, and the device
 * of EngDeviceIoControl. A request to any other device is refused with
 * RUZIRU_BOARD_STATUS_INVALID_HANDLE. */
#define RUZIRU_BOARD_MINIPORT_HANDLE 0x4D500001u
uint32_t RuziruBoardMiniportHandle(const RuziruBoard* board);

/* The NT statuses the board's miniport answers with besides 0 (success). */
#define RUZIRU_BOARD_STATUS_INVALID_HANDLE 0xC0000008u
#define RUZIRU_BOARD_STATUS_INVALID_PARAMETER 0xC000000Du
#define RUZIRU_BOARD_STATUS_BUFFER_TOO_SMALL 0xC0000023u
#define RUZIRU_BOARD_STATUS_NOT_FOUND 0xC0000034u
#define RUZIRU_BOARD_STATUS_NOT_SUPPORTED 0xC00000BBu
#define RUZIRU_BOARD_STATUS_IO_DEVICE 0xC0000185u

/* Makes a board from `count` option words, as the ruziru command takes them before its
 * command: {"--memory", "2M", "--no-monitor", "--registry=my.reg"}. No options: the default
 * board (8 MiB, a monitor, a TV encoder on both outputs). The tool's own options (--json,
 * --library, --help, --version) are not board options. With --registry the settings file is
 * read and locked now; with --trace and --vcd those files are made now. On success *board is
 * the new board, unattached; on failure it is NULL. */
RuziruBoardStatus RuziruBoardCreate(const char* const* options, size_t count, RuziruBoard** board,
                                    RuziruBoardError* error);

/* Detaches the board when attached, ends its output files (--trace, --vcd) and frees it:
 * RuziruBoardFileError when an output could not all be written (the board is freed all the
 * same). A NULL board does nothing. */
RuziruBoardStatus RuziruBoardDestroy(RuziruBoard* board, RuziruBoardError* error);

/* From RuziruBoardAttach to RuziruBoardDetach (or RuziruBoardDestroy) the platform functions
 * of libruziru_board_platform reach this board; detached, their port reads see an open bus and
 * their control requests fail with RUZIRU_BOARD_STATUS_INVALID_HANDLE. */
RuziruBoardStatus RuziruBoardAttach(RuziruBoard* board, RuziruBoardError* error);
RuziruBoardStatus RuziruBoardDetach(RuziruBoard* board, RuziruBoardError* error);

/* The board's ports, one bus access each: what the board's own platform functions do. Each
 * costs the board's bus time (--bus-ns) of virtual time and is traced with --trace; a port
 * that no device decodes reads with every data line high. */
uint8_t RuziruBoardPortRead8(RuziruBoard* board, uint16_t port);
void RuziruBoardPortWrite8(RuziruBoard* board, uint16_t port, uint8_t value);
void RuziruBoardPortWrite16(RuziruBoard* board, uint16_t port, uint16_t value);
uint32_t RuziruBoardPortRead32(RuziruBoard* board, uint16_t port);
void RuziruBoardPortWrite32(RuziruBoard* board, uint16_t port, uint32_t value);

/* One control request to the board's miniport, with EngDeviceIoControl's arguments and
 * result: 0 on success or one of the RUZIRU_BOARD_STATUS_ values; *bytesReturned (when not
 * NULL) the bytes of its answer. The five requests of ruziru.h (RUZIRU_MINIPORT_SET_MODE and
 * the others); any other code is RUZIRU_BOARD_STATUS_NOT_SUPPORTED. A settings write that the
 * --registry file could not take stores nothing and answers RUZIRU_BOARD_STATUS_IO_DEVICE;
 * RuziruBoardSettingsSaved says why. */
uint32_t RuziruBoardMiniportRequest(RuziruBoard* board, void* device, uint32_t code, void* input,
                                    uint32_t inputSize, void* output, uint32_t outputSize,
                                    uint32_t* bytesReturned);

/* RuziruBoardFileError with the first failure's message when a settings write since the last
 * call could not be saved to the --registry file; RuziruBoardOk otherwise. */
RuziruBoardStatus RuziruBoardSettingsSaved(RuziruBoard* board, RuziruBoardError* error);

/* The board's reports, the JSON of the ruziru command's script lines of the same names. */
typedef enum RuziruBoardReport {
    RuziruReportHardware = 0, /* {"crtc":[256],"sequencer":[8],"window":{...},"pll_hz":[3],
                                 "board_state":N} */
    RuziruReportMonitor = 1,  /* {"attached","active","total","hsync","vsync","double_scan",
                                 "pixel_clock","line_khz","frame_hz","in_range"}: what a monitor
                                 on the output sees, as in the set command's report */
    RuziruReportEncoder = 2,  /* {"present","registers":[16],"position":[x,y],"writes","reads",
                                 "refused_writes"} */
    RuziruReportSettings = 3  /* {"values":{NAME: value}}: the settings store */
} RuziruBoardReport;

/* Writes one report (a RuziruBoardReport; another number is RuziruBoardBadArgument) as
 * NUL-terminated JSON text into buffer (size bytes) and the bytes it
 * takes, NUL included, into *needed (when not NULL). A buffer too small for it (or NULL, with
 * size 0) gets nothing and the result is RuziruBoardTooSmall. Only looks: no port access, no
 * virtual time. */
RuziruBoardStatus RuziruBoardReportJson(RuziruBoard* board, int32_t report, char* buffer,
                                        size_t size, size_t* needed, RuziruBoardError* error);

/* The port accesses made on the board and the virtual time passed since it was made. */
uint64_t RuziruBoardPortAccesses(const RuziruBoard* board);
uint64_t RuziruBoardVirtualNs(const RuziruBoard* board);

#ifdef __cplusplus
}
#endif

#endif /* RUZIRU_BOARD_H */
