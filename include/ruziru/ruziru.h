/* ruziru: the display-timing library of the board, as its display driver loads it.
 *
 * One exported entry, RUZIRU2, takes a function number, an argument word and a buffer. Every
 * record below is exchanged with the display driver as little-endian words and rewritten in
 * place. The header is plain C99 so that the display driver can include it as it is. */
#ifndef RUZIRU_RUZIRU_H
#define RUZIRU_RUZIRU_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Function numbers of RUZIRU2. */
enum {
    RuziruGetContextSize = 0,
    RuziruInitialise = 1,
    RuziruGetAdapterInfo = 2,
    RuziruSetMemoryReservation = 3,
    RuziruDescribeInterface = 4,
    RuziruValidateMode = 5,
    RuziruSetMode = 6,
    RuziruDisableMode = 7,
    RuziruReapplyMode = 8,
    RuziruReserved9 = 9,
    RuziruEnumerateModes = 10,
    RuziruExtendedFirst = 0x1000,
    RuziruPropertyCall = 0x1001,
    RuziruTvControl = 0x1002,
    RuziruExtendedLast = 0x1002
};

/* Results of the function-table calls. */
enum {
    RuziruNotSupported = -1,
    RuziruFailed = -2,
    RuziruDone = 0,
    RuziruChanged = 1,
    RuziruInitialised = 0x2010,
    RuziruContextBytes32 = 228
};

#define RUZIRU_CONTEXT_MAGIC 0xCADE1028u
#define RUZIRU_MODE_NONE 0xFFFFu
#define RUZIRU_TV_REFUSED 0xFFFFu

/* Eight words: a mode as asked for, and as granted once matched. */
typedef struct ModeRequest {
    uint32_t Width;
    uint32_t Height;
    uint32_t BitsPerPixel;
    uint32_t PitchPixels;
    uint32_t AvailableLines;
    uint32_t PitchBytes;
    uint32_t RefreshWord;
    uint32_t OutputFlags;
} ModeRequest;

/* Bit 12 of RefreshWord: refresh chosen conservatively. */
#define RUZIRU_REFRESH_CONSERVATIVE 0x1000u

/* Ten words: a CRT timing in pixels, lines and Hz. */
typedef struct TimingRecord {
    uint32_t HTotal;
    uint32_t HActive;
    uint32_t HFrontPorch;
    uint32_t HSyncWidth;
    uint32_t VTotal;
    uint32_t VActive;
    uint32_t VFrontPorch;
    uint32_t VSyncWidth;
    uint32_t PixelClock;
    uint32_t Flags;
} TimingRecord;

/* TimingRecord.Flags bit 0: every line is scanned twice. */
#define RUZIRU_TIMING_DOUBLE_SCAN 0x1u

/* 16 bytes of TV encoder settings. */
typedef struct TvSettings {
    uint8_t Enabled;
    uint8_t FormatCode;
    uint8_t Flicker;
    uint8_t Register2;
    uint8_t Brightness;
    uint8_t OutputControl;
    uint8_t Reserved[2];
    int32_t PositionX;
    int32_t PositionY;
} TvSettings;

/* The block GetAdapterInfo reports. */
typedef struct AdapterInfoBlock {
    uint32_t InfoSize;
    uint32_t HardwareReady;
    uint32_t MemorySize;
    uint32_t InfoValue3;
    uint32_t InfoValue4;
    uint32_t InfoSpare[4];
} AdapterInfoBlock;

struct TuningItem;
struct MemoryTimingEntry;

/* The per-adapter record: allocated by the display driver with the size GetContextSize
 * reports (228 bytes on the 32-bit target), set up by Initialise, passed on every call. */
typedef struct TimingContext {
    uint32_t ContextSize;
    uint32_t Magic;
    uint32_t CurrentModeIndex;
    ModeRequest CurrentRequest;
    AdapterInfoBlock AdapterInfo;
    uint32_t DisplayFlags;
    uint32_t MemoryTypeFlag;
    uint32_t ReservedLines;
    uint32_t ReservedBytes;
    uint32_t HorizontalLimit;
    uint32_t Reserved1[2];
    uint32_t InitWord0;
    uint32_t InitWord1;
    uint32_t MiniportHandle;
    uint32_t InitWord3;
    TimingRecord CurrentTiming;
    TvSettings Tv;
    uint32_t Reserved2;
    int32_t TvAppliedX;
    int32_t TvAppliedY;
    uint8_t TimingGroupMask;
    uint8_t AttributeMask;
    uint8_t TvTimingGroupMask;
    uint8_t Reserved3;
    const struct TuningItem* TuningItems;
    const struct MemoryTimingEntry* MemoryTimingRows;
    uint32_t MemoryTimingCount;
    uint32_t TvOverrideActive;
    TvSettings TvOverride;
} TimingContext;

/* DisplayFlags bits. */
#define RUZIRU_DISPLAY_MONITOR 0x1u
#define RUZIRU_DISPLAY_TV_ENCODER 0x2u

/* Initialise's buffer: word 2 is the video miniport's handle, the others are kept. */
typedef struct InitRecord {
    uint32_t Word0;
    uint32_t Word1;
    uint32_t MiniportHandle;
    uint32_t Word3;
} InitRecord;

/* GetAdapterInfo's buffer: word 0, set by the caller, decides how much is filled. */
typedef struct AdapterInfoRecord {
    uint32_t Words[9];
} AdapterInfoRecord;

/* SetMemoryReservation's buffer. */
typedef struct ReservationRecord {
    uint32_t Lines;
    uint32_t Bytes;
} ReservationRecord;

/* DescribeInterface's buffer. */
typedef struct InterfaceDescription {
    uint32_t Signature; /* "VOVU", first character in the lowest byte */
    uint32_t Value512;
    uint32_t InitialisedResult;
    uint32_t FirstExtended;
    uint32_t LastExtended;
} InterfaceDescription;

/* One supported mode, as EnumerateModes writes it: twenty words. */
typedef struct ModeDescriptor {
    uint32_t Words[20];
} ModeDescriptor;

/* PropertyCall's buffer. */
typedef struct PropertyRequest {
    void* Input;
    void* Output;
    uint32_t OutputSize;
} PropertyRequest;

/* The property input record; handlers read the fields they need. */
typedef struct PropertyInput {
    uint16_t Header;
    uint16_t Size;
    uint16_t Operation;
    uint16_t Unused;
    uint32_t Value1;
    int32_t Value2;
} PropertyInput;

/* Property operation codes. */
enum {
    OpQuery = 0,
    OpSet = 1,
    OpGet = 2,
    OpGetRange = 4,
    OpTestSet = 0x11,
    OpStoreDefault = 0x21,
    OpGetStoredDefault = 0x22,
    OpGetFactoryDefault = 0x42
};

/* Property result codes. */
enum {
    ResultNotAvailable = 0,
    ResultDone = 1,
    ResultNotApplicable = 2,
    ResultItemRejected = 3,
    ResultOutOfRange = 4,
    ResultBadOperation = 5,
    ResultRangeGiven = 6
};

/* TvControl's buffer: the input record (operation at bytes 4-5, value at bytes 6-7) and the
 * 16-bit result word. */
typedef struct TvControlRequest {
    void* Input;
    uint16_t* Result;
} TvControlRequest;

typedef struct TvControlInput {
    uint32_t Unused;
    uint16_t Operation;
    uint16_t Value;
} TvControlInput;

/* The calling convention of the exported entry: the graphics engine's APIENTRY, which on i386
 * is __stdcall (RUZIRU2 removes its four arguments from the stack itself). Other targets have a
 * single convention. */
#if defined(__i386__) || defined(_M_IX86)
#if defined(_MSC_VER)
#define RUZIRU_APIENTRY __stdcall
#else
#define RUZIRU_APIENTRY __attribute__((__stdcall__))
#endif
#else
#define RUZIRU_APIENTRY
#endif

/* The exported entry. */
int32_t RUZIRU_APIENTRY RUZIRU2(TimingContext* context, uint32_t function, uint32_t argument,
                                void* buffer);

/* Its type, for a display driver that finds the entry by name in the loaded image. */
typedef int32_t(RUZIRU_APIENTRY* RuziruEntryPoint)(TimingContext* context, uint32_t function,
                                                   uint32_t argument, void* buffer);

#ifdef __cplusplus
}
#endif

#endif /* RUZIRU_RUZIRU_H */
