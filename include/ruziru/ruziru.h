/* ruziru: the display-timing library of the board, as its display driver loads it.
 *
 * One exported entry, RUZIRU2, takes a function number, an argument word and a buffer. Every
 * record below is exchanged with the display driver as little-endian words and rewritten in
 * place. The header is plain C99 so that the display driver can include it as it is. */
#ifndef RUZIRU_RUZIRU_H
#define RUZIRU_RUZIRU_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A check of a record's layout when this header is compiled: static_assert in C++,
 * _Static_assert in C (in C99 as the compiler's extension, where it has one), else an array
 * type whose size is negative when the check fails (also in C++ before C++11). */
#if defined(__cplusplus) && (__cplusplus >= 201103L || defined(_MSC_VER))
#define RUZIRU_CHECK_LAYOUT(condition, name) static_assert(condition, #name)
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define RUZIRU_CHECK_LAYOUT(condition, name) _Static_assert(condition, #name)
#elif !defined(__cplusplus) && defined(__GNUC__)
#define RUZIRU_CHECK_LAYOUT(condition, name) __extension__ _Static_assert(condition, #name)
#else
#define RUZIRU_CHECK_LAYOUT(condition, name) \
    typedef char ruziru_layout_check_##name[(condition) ? 1 : -1]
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

/* PropertyCall's buffer: the argument of the call is the property number. Input points to the
 * property's input record below and Output to its answer area; OutputSize is the area's size in
 * bytes. Properties 3 to 18 take 0 as an area large enough for every answer; property 20 needs
 * 20 or more and refuses 0. An area smaller than the answer of an operation that answers (Get,
 * GetRange, GetStoredDefault, GetFactoryDefault) is refused with ResultOutOfRange before
 * anything is read or written. */
typedef struct PropertyRequest {
    void* Input;
    void* Output;
    uint32_t OutputSize;
} PropertyRequest;

/* The input record of the TV properties (3 to 11) and of the picture position (18). Every
 * handler reads Operation (bytes 4-5); Header and Unused are never read, Size only by property
 * 20 (TuningItemInput). What else each property reads:
 *   3 to 9, 11  Value1 (bytes 8-11): the value of Set, TestSet and StoreDefault
 *   10          Value1 as the horizontal position (i32, -25 to 25), Value2 (bytes 12-15) as
 *               the vertical (-20 to 20)
 *   18          Value1 as the horizontal adjustment (i32, character cells of 8 pixels), Value2
 *               as the vertical (lines, -15 to 15)
 * Property 14 reads a RefreshRateRecord (32 bytes), property 20 a TuningItemInput (20). */
typedef struct PropertyInput {
    uint16_t Header;
    uint16_t Size;
    uint16_t Operation;
    uint16_t Unused;
    uint32_t Value1;
    int32_t Value2;
} PropertyInput;

/* The answer of the single-value TV properties (3 to 9, 11): one word at byte 0. */
typedef struct PropertyValueOutput {
    uint32_t Value;
} PropertyValueOutput;

/* The answer of the two position properties (10 and 18): bytes 0-7 are left as they are, then
 * the horizontal and the vertical value and two words of 0. For GetRange, Horizontal and
 * Vertical are the largest magnitudes allowed: 25 and 20 for property 10; for property 18 the
 * larger of the current timing's maximum and minus its minimum, and 15. */
typedef struct PositionOutput {
    uint32_t Untouched[2];
    int32_t Horizontal;
    int32_t Vertical;
    uint32_t Zero[2];
} PositionOutput;

/* Property 14, the refresh rate of a mode: the input record and, for Get, the answer (all 32
 * bytes written). Width, Height or BitsPerPixel 0 stand for the current request's. Set stores
 * Refresh (0: no stored rate) and needs ResolutionMask 0; Get answers the rate a mode set of
 * that mode would get now, and ResolutionMask 3, plus 4 when the mode table has TV rows of that
 * resolution. Header, Size, Operation, Unused and Spare are copied to the answer as they came. */
typedef struct RefreshRateRecord {
    uint16_t Header;
    uint16_t Size;
    uint16_t Operation;
    uint16_t Unused;
    uint32_t Width;
    uint32_t Height;
    uint32_t BitsPerPixel;
    uint32_t ResolutionMask;
    uint32_t Refresh;
    uint32_t Spare;
} RefreshRateRecord;

/* Property 20, the hardware tuning items: the input record. Size 8 asks about the property as a
 * whole; from 20 on, Id and Value (the item part) are read. Padding is never read. */
typedef struct TuningItemInput {
    uint16_t Header;
    uint16_t Size;
    uint16_t Operation;
    uint16_t Unused;
    uint32_t Id;
    uint32_t Value;
    uint32_t Padding;
} TuningItemInput;

/* Property 20's answer, in an area of at least 20 bytes (OutputSize 20 or more; 0 is refused):
 * bytes 0-7 are left as they are, then the item's Id, its value (Maximum for GetRange) and 0
 * (Minimum for GetRange). */
typedef struct TuningItemOutput {
    uint32_t Untouched[2];
    uint32_t Id;
    uint32_t Value;
    uint32_t Minimum;
} TuningItemOutput;

/* The tuning items' Ids, and the size words of TuningItemInput. */
#define RUZIRU_TUNING_MEMORY_TIMING 0x201u
#define RUZIRU_TUNING_AGP_SIDEBAND 0x202u
#define RUZIRU_TUNING_AGP_2X_MODE 0x203u
#define RUZIRU_TUNING_WHOLE_PROPERTY 8u
#define RUZIRU_TUNING_WITH_ITEM 20u

/* Property numbers of PropertyCall. */
enum {
    RuziruPropTvOutput = 3,
    RuziruPropTvFlicker = 4,
    RuziruPropTvRate = 5,
    RuziruPropTvPort = 6,
    RuziruPropTvSense = 7,
    RuziruPropTvBrightness = 8,
    RuziruPropTvVariant = 9,
    RuziruPropTvPosition = 10,
    RuziruPropTvContrast = 11,
    RuziruPropRefreshRate = 14,
    RuziruPropPositionAdjust = 18,
    RuziruPropTuningItems = 20
};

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

/* TvControl's buffer: the argument of the call is the TV control code (0 to 11). Input points
 * to a TvControlInput, Result to the 16-bit word a get answers in (a set does not write it). */
typedef struct TvControlRequest {
    void* Input;
    uint16_t* Result;
} TvControlRequest;

/* TvControl's input record: Operation 0 (get) or 1 (set), and the value of a set. Unused is
 * never read. Code 9 packs the position as two 8-bit two's-complement numbers:
 * RUZIRU_TV_POSITION(x, y), the vertical one in the high byte. */
typedef struct TvControlInput {
    uint32_t Unused;
    uint16_t Operation;
    uint16_t Value;
} TvControlInput;

#define RUZIRU_TV_GET 0u
#define RUZIRU_TV_SET 1u
#define RUZIRU_TV_POSITION(x, y) ((uint16_t)((((unsigned)(y)&0xFFu) << 8) | ((unsigned)(x)&0xFFu)))

/* TvControl codes. */
enum {
    RuziruTvCodeVersion = 0,
    RuziruTvCodeOutput = 1,
    RuziruTvCodeSpare = 2,
    RuziruTvCodeSense = 3,
    RuziruTvCodeMonitor = 4,
    RuziruTvCodeBrightness = 5,
    RuziruTvCodeFlicker = 6,
    RuziruTvCodeContrast = 7,
    RuziruTvCodeFormat = 8,
    RuziruTvCodePosition = 9,
    RuziruTvCodeReserved = 10,
    RuziruTvCodeOverride = 11
};

/* ---- the video miniport: what the caller's EngDeviceIoControl receives ----------------------
 * The library sends five control requests to the miniport behind InitRecord.MiniportHandle:
 *   RUZIRU_MINIPORT_SET_MODE     input: the 32-byte ModeRequest being set (already matched);
 *                                no output. The miniport switches the board into the mode.
 *                                This is the engine's code of the set-current-mode request,
 *                                whose usual input is one 4-byte mode number: a miniport tells
 *                                the library's form by its input size of 32.
 *   RUZIRU_MINIPORT_READ_VALUE   input: a ValueRequest (Size = room for the value); output: the
 *                                value's bytes, their number in bytesReturned. A non-zero
 *                                result or 0 bytes mean no value.
 *   RUZIRU_MINIPORT_WRITE_VALUE  input: a ValueRequest (Size = the data bytes); output: the data
 *                                to store (only to be read). 0 when stored.
 *   RUZIRU_MINIPORT_WRITE_STATE  input: one u32, the board state byte in its low byte.
 *   RUZIRU_MINIPORT_READ_STATE   output: one u32, the board state byte in its low byte.
 * Numbers are stored as 4 little-endian bytes, texts as 8-bit characters with their NUL. */
#define RUZIRU_MINIPORT_SET_MODE 0x23040Cu
#define RUZIRU_MINIPORT_READ_VALUE 0x232408u
#define RUZIRU_MINIPORT_WRITE_VALUE 0x23240Cu
#define RUZIRU_MINIPORT_WRITE_STATE 0x232420u
#define RUZIRU_MINIPORT_READ_STATE 0x232424u

/* The record of a settings request: the value name in UTF-16, NUL-terminated within its 64
 * units; Size as above; DataAddress the low 32 bits of the data's address in a write (the data
 * itself travels as the request's output buffer), nothing in a read. */
#define RUZIRU_VALUE_NAME_UNITS 64
typedef struct ValueRequest {
    uint16_t Name[RUZIRU_VALUE_NAME_UNITS];
    uint32_t Size;
    uint32_t DataAddress;
} ValueRequest;

/* The bits of the board state byte the miniport keeps for the library. */
#define RUZIRU_STATE_NO_MONITOR 0x01u
#define RUZIRU_STATE_TV_50HZ 0x02u
#define RUZIRU_STATE_TV_ALLOWED 0x04u
#define RUZIRU_STATE_CONTRAST 0x08u
#define RUZIRU_STATE_OUTPUT_PORTS 0x30u
#define RUZIRU_STATE_MODE_ACTIVE 0x80u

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

/* The records' sizes, the same in C and C++. The records that carry pointers have the 32-bit
 * target's size only there: a 64-bit build widens their pointers. */
RUZIRU_CHECK_LAYOUT(sizeof(ModeRequest) == 32, ModeRequest_is_32_bytes);
RUZIRU_CHECK_LAYOUT(sizeof(TimingRecord) == 40, TimingRecord_is_40_bytes);
RUZIRU_CHECK_LAYOUT(sizeof(TvSettings) == 16, TvSettings_is_16_bytes);
RUZIRU_CHECK_LAYOUT(sizeof(AdapterInfoBlock) == 36, AdapterInfoBlock_is_36_bytes);
RUZIRU_CHECK_LAYOUT(sizeof(InitRecord) == 16, InitRecord_is_16_bytes);
RUZIRU_CHECK_LAYOUT(sizeof(AdapterInfoRecord) == 36, AdapterInfoRecord_is_36_bytes);
RUZIRU_CHECK_LAYOUT(sizeof(ReservationRecord) == 8, ReservationRecord_is_8_bytes);
RUZIRU_CHECK_LAYOUT(sizeof(InterfaceDescription) == 20, InterfaceDescription_is_20_bytes);
RUZIRU_CHECK_LAYOUT(sizeof(ModeDescriptor) == 80, ModeDescriptor_is_80_bytes);
RUZIRU_CHECK_LAYOUT(sizeof(PropertyInput) == 16, PropertyInput_is_16_bytes);
RUZIRU_CHECK_LAYOUT(offsetof(PropertyInput, Value1) == 8, PropertyInput_value_at_byte_8);
RUZIRU_CHECK_LAYOUT(sizeof(PropertyValueOutput) == 4, PropertyValueOutput_is_4_bytes);
RUZIRU_CHECK_LAYOUT(sizeof(PositionOutput) == 24, PositionOutput_is_24_bytes);
RUZIRU_CHECK_LAYOUT(offsetof(PositionOutput, Horizontal) == 8, PositionOutput_from_byte_8);
RUZIRU_CHECK_LAYOUT(sizeof(RefreshRateRecord) == 32, RefreshRateRecord_is_8_words);
RUZIRU_CHECK_LAYOUT(offsetof(RefreshRateRecord, Refresh) == 24, RefreshRateRecord_rate_word_6);
RUZIRU_CHECK_LAYOUT(sizeof(TuningItemInput) == 20, TuningItemInput_is_20_bytes);
RUZIRU_CHECK_LAYOUT(offsetof(TuningItemInput, Id) == 8, TuningItemInput_id_at_byte_8);
RUZIRU_CHECK_LAYOUT(sizeof(TuningItemOutput) == 20, TuningItemOutput_is_20_bytes);
RUZIRU_CHECK_LAYOUT(offsetof(TuningItemOutput, Id) == 8, TuningItemOutput_id_at_byte_8);
RUZIRU_CHECK_LAYOUT(sizeof(TvControlInput) == 8, TvControlInput_is_8_bytes);
RUZIRU_CHECK_LAYOUT(offsetof(TvControlInput, Value) == 6, TvControlInput_value_at_byte_6);
RUZIRU_CHECK_LAYOUT(sizeof(ValueRequest) == 136, ValueRequest_is_136_bytes);
RUZIRU_CHECK_LAYOUT(offsetof(ValueRequest, Size) == 128, ValueRequest_size_at_byte_128);
RUZIRU_CHECK_LAYOUT(sizeof(void*) != 4 || sizeof(TimingContext) == 228, TimingContext_is_228_bytes);
RUZIRU_CHECK_LAYOUT(sizeof(void*) != 4 || sizeof(PropertyRequest) == 12,
                    PropertyRequest_is_3_words);
RUZIRU_CHECK_LAYOUT(sizeof(void*) != 4 || sizeof(TvControlRequest) == 8,
                    TvControlRequest_is_2_words);

#ifdef __cplusplus
}
#endif

#endif /* RUZIRU_RUZIRU_H */
