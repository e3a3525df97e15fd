/* A small display driver in C on the virtual board.
 *
 * It does what a display driver does with the library, each step checked: allocates and
 * initialises a context, enumerates the modes, validates requests, sets a 16-bit mode and then
 * a TV mode, reads and changes a mode's refresh rate and picture position and a tuning item
 * through the property protocol, switches the TV output on and changes a TV property, and
 * disables the mode. It defines the library's seven platform functions itself: the port
 * functions go to the board's ports, and its EngDeviceIoControl answers the settings requests
 * from a store of its own while it passes the mode set and the board state on to the board's
 * miniport. Prints what it did; exits 0 when every step went as expected, 1 otherwise.
 *
 *   cc -std=c99 driver.c $(pkg-config --cflags --libs ruziru-board ruziru) -o driver */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <ruziru/board.h>
#include <ruziru/platform.h>
#include <ruziru/ruziru.h>

/* Every step runs against one board and one context, both held in file statics, because the
   platform functions the library calls back take no board argument. Control goes from main into a
   step, through call, property or tv_control into the library, and returns through the port
   functions and EngDeviceIoControl, which either answers from the local store or forwards to the
   board. The steps depend on their order: the board must exist before start, start must create the
   context before any call, and the refresh, position and tuning steps work on the mode set just
   before them. */
static RuziruBoard* board;
static int failures;

/* A failed step is counted and the run goes on, so one early failure may bring later ones with it.
   main turns the count into the closing message and the exit code. */
static void check(int ok, const char* what) {
    printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) ++failures;
}

/* ---- the platform: the board's ports, and a miniport in front of the board's --------------- */

uint8_t PortRead8(uint16_t port) {
    /* Reads the static board, so main has to create it before the library is first entered. */
    return RuziruBoardPortRead8(board, port);
}
void PortWrite8(uint16_t port, uint8_t value) {
    RuziruBoardPortWrite8(board, port, value);
}
void PortWrite16(uint16_t port, uint16_t value) {
    /* The word is handed over whole, not split here into two byte writes, so the board decides how
       it reaches the port and the one after it. */
    RuziruBoardPortWrite16(board, port, value);
}
uint32_t PortRead32(uint16_t port) {
    return RuziruBoardPortRead32(board, port);
}
void PortWrite32(uint16_t port, uint32_t value) {
    RuziruBoardPortWrite32(board, port, value);
}

/* Widens each input byte to one 16-bit unit with the same number; no code page is consulted. The
   output gets no terminator of its own. */
void RUZIRU_ENGINE_CALL EngMultiByteToUnicodeN(uint16_t* output, uint32_t maxBytes,
                                               uint32_t* bytesOut, char* input,
                                               uint32_t inputBytes) {
    /* The smaller of the room and the input decides, and an odd byte of room is dropped: maxBytes
       7 with 5 input bytes gives 3 units, and bytesOut becomes 6. */
    uint32_t units = maxBytes / 2 < inputBytes ? maxBytes / 2 : inputBytes;
    uint32_t i;
    for (i = 0; i < units; ++i)
        output[i] = (unsigned char)input[i];
    *bytesOut = units * 2;
}

/* The driver's own settings store: named values of up to 80 bytes. */
enum { kValues = 64, kValueBytes = 80 };
/* Entries 0 to stored - 1 are in use, in the order their names were first written. Nothing is ever
   removed, so an index stays good for the whole run. */
static struct {
    uint16_t name[RUZIRU_VALUE_NAME_UNITS];
    uint8_t bytes[kValueBytes];
    uint32_t size;
} store[kValues];
/* answered counts the settings requests, refused ones included; passed_on counts those forwarded
   to the board. */
static unsigned stored, answered, passed_on;

/* Compares the whole name array, including what follows the terminator, so two names match only
   when their tails are equal too. put_number zero-fills its names for this reason. */
static int find_value(const uint16_t* name) {
    unsigned i;
    for (i = 0; i < stored; ++i)
        if (memcmp(store[i].name, name, sizeof store[i].name) == 0) return (int)i;
    return -1;
}

/* Overwrites the value of a known name or appends a new entry. Both refusals come before anything
   is changed, so a failed write leaves the store as it was. */
static uint32_t write_value(const uint16_t* name, const void* data, uint32_t size) {
    int at = find_value(name);
    if (size > kValueBytes) return RUZIRU_BOARD_STATUS_INVALID_PARAMETER;
    if (at < 0) {
        /* A full store turns away new names only; a name already held can still be rewritten. */
        if (stored == kValues) return RUZIRU_BOARD_STATUS_IO_DEVICE;
        at = (int)stored++;
        memcpy(store[at].name, name, sizeof store[at].name);
    }
    memcpy(store[at].bytes, data, size);
    /* A shorter value leaves old bytes behind it in the array; the size recorded here keeps
       readers from seeing them. */
    store[at].size = size;
    return 0;
}

/* Stores a 32-bit setting directly, without passing through EngDeviceIoControl, so it raises
   stored but not answered. The name loop stops one unit early, which keeps the final zero even for
   a name that has to be cut. */
static void put_number(const char* ascii, uint32_t value) {
    uint16_t name[RUZIRU_VALUE_NAME_UNITS] = {0};
    uint8_t bytes[4];
    size_t i;
    for (i = 0; ascii[i] != 0 && i + 1 < RUZIRU_VALUE_NAME_UNITS; ++i)
        name[i] = (unsigned char)ascii[i];
    /* Low byte first, whatever the host's byte order: 8u << 20 is 0x00800000 and is stored as 00
       00 80 00. */
    for (i = 0; i < 4; ++i)
        bytes[i] = (uint8_t)(value >> (8 * i));
    write_value(name, bytes, 4);
}

uint32_t RUZIRU_ENGINE_CALL EngDeviceIoControl(void* device, uint32_t code, void* input,
                                               uint32_t inputSize, void* output,
                                               uint32_t outputSize, uint32_t* bytesReturned) {
    ValueRequest request;
    *bytesReturned = 0;
    /* Anything but the two settings codes, the mode set among them, belongs to the board; its
       status and byte count go back unchanged. */
    if (code != RUZIRU_MINIPORT_READ_VALUE && code != RUZIRU_MINIPORT_WRITE_VALUE) {
        ++passed_on;
        return RuziruBoardMiniportRequest(board, device, code, input, inputSize, output, outputSize,
                                          bytesReturned);
    }
    ++answered;
    if (input == NULL || inputSize < sizeof request) return RUZIRU_BOARD_STATUS_INVALID_PARAMETER;
    /* Works on a copy, so ending the name by force in the next line does not alter the caller's
       buffer. */
    memcpy(&request, input, sizeof request);
    request.Name[RUZIRU_VALUE_NAME_UNITS - 1] = 0;
    /* For a write, the output buffer carries the value in. The smaller of the stated size and the
       buffer's size is taken, so the copy never reads past outputSize. */
    if (code == RUZIRU_MINIPORT_WRITE_VALUE)
        return write_value(request.Name, output,
                           request.Size < outputSize ? request.Size : outputSize);
    {
        const int at = find_value(request.Name);
        if (at < 0) return RUZIRU_BOARD_STATUS_NOT_FOUND;
        /* A value is returned whole or not at all; on this refusal bytesReturned is still the 0
           set at the top. */
        if (store[at].size > outputSize) return RUZIRU_BOARD_STATUS_BUFFER_TOO_SMALL;
        memcpy(output, store[at].bytes, store[at].size);
        *bytesReturned = store[at].size;
        return 0;
    }
}

/* ---- the driver ----------------------------------------------------------------------------- */

static TimingContext* context;

static int32_t call(uint32_t function, uint32_t argument, void* buffer) {
    return RUZIRU2(context, function, argument, buffer);
}

/* Wraps the buffers in a record that lives only for this call; number travels as the function's
   argument. A Set passes NULL and 0 for the output, since it expects no answer. */
static uint32_t property(uint32_t number, void* input, void* output, uint32_t outputSize) {
    PropertyRequest request;
    request.Input = input;
    request.Output = output;
    request.OutputSize = outputSize;
    return (uint32_t)call(RuziruPropertyCall, number, &request);
}

/* Gives back the call's own result, which the callers compare with 1; the value read by a get
   arrives through result instead. */
static uint32_t tv_control(uint32_t code, uint16_t operation, uint16_t value, uint16_t* result) {
    TvControlInput input;
    TvControlRequest request;
    input.Unused = 0;
    input.Operation = operation;
    input.Value = value;
    request.Input = &input;
    request.Result = result;
    return (uint32_t)call(RuziruTvControl, code, &request);
}

/* Fields not named here are zero, and a refresh of 0 asks for no particular rate. */
static ModeRequest mode(uint32_t width, uint32_t height, uint32_t bits, uint32_t refresh) {
    ModeRequest request;
    memset(&request, 0, sizeof request);
    request.Width = width;
    request.Height = height;
    request.BitsPerPixel = bits;
    request.RefreshWord = refresh;
    return request;
}

static void show_monitor(void) {
    char json[512];
    if (RuziruBoardReportJson(board, RuziruReportMonitor, json, sizeof json, NULL, NULL) ==
        RuziruBoardOk)
        printf("     the monitor sees %s\n", json);
}

static void start(void) {
    InitRecord init = {0, 0, 0, 0};
    /* Asked with no context, because the size is needed before the record can be allocated; this
       is why call is not used here. */
    const int32_t size = RUZIRU2(NULL, RuziruGetContextSize, 0, NULL);
    check(size == (int32_t)sizeof(TimingContext), "GetContextSize is the record's size");
    context = (TimingContext*)calloc(1, (size_t)size);
    if (context == NULL) exit(1);
    init.MiniportHandle = RuziruBoardMiniportHandle(board);
    check(call(RuziruInitialise, 0, &init) == RuziruInitialised, "Initialise");
    printf("     a monitor %s, a TV encoder %s\n",
           (context->DisplayFlags & RUZIRU_DISPLAY_MONITOR) ? "sensed" : "not sensed",
           (context->DisplayFlags & RUZIRU_DISPLAY_TV_ENCODER) ? "found" : "not found");
}

/* Two passes: without a buffer the call returns the count, and with one of exactly that many
   descriptors it must return the same count again. */
static void enumerate(void) {
    ModeDescriptor* modes;
    const int32_t count = call(RuziruEnumerateModes, 0, NULL);
    check(count > 0, "EnumerateModes counts the modes");
    modes = (ModeDescriptor*)calloc((size_t)count, sizeof *modes);
    if (modes == NULL) exit(1);
    check(call(RuziruEnumerateModes, (uint32_t)count * sizeof *modes, modes) == count,
          "EnumerateModes fills a buffer sized for them");
    printf("     %d modes, the first %ux%u at %u bits, the last %ux%u at %u bits\n", count,
           modes[0].Words[2], modes[0].Words[3], modes[0].Words[6], modes[count - 1].Words[2],
           modes[count - 1].Words[3], modes[count - 1].Words[6]);
    free(modes);
}

static void validate(void) {
    ModeRequest exact = mode(800, 600, 16, 60);
    ModeRequest rematched = mode(1000, 800, 8, 0);
    ModeRequest refused = mode(640, 480, 24, 0);
    check(call(RuziruValidateMode, 0, &exact) == RuziruDone, "ValidateMode 800x600x16@60: exact");
    /* The request is also the reply: the call rewrites Width and Height, so they are read only
       after it, which the order of && guarantees. */
    check(call(RuziruValidateMode, 0, &rematched) == RuziruChanged && rematched.Width <= 1000 &&
              rematched.Height <= 800,
          "ValidateMode 1000x800x8: re-matched to a smaller mode");
    printf("     1000x800x8 is served as %ux%u\n", rematched.Width, rematched.Height);
    check(call(RuziruValidateMode, 0, &refused) == RuziruFailed,
          "ValidateMode 640x480x24: refused (no such depth)");
}

static void set_monitor_mode(void) {
    ModeRequest request = mode(1024, 768, 16, 75);
    /* Taken before the set, so the later comparison shows that this mode set itself reached the
       board. The pitch follows from 1024 pixels of 2 bytes, 2048. */
    const unsigned before = passed_on;
    check(call(RuziruSetMode, 0, &request) == RuziruDone && request.PitchBytes == 2048,
          "SetMode 1024x768x16@75, 2048 bytes a line");
    check(passed_on > before, "the mode set went on to the board's miniport");
    show_monitor();
}

static void refresh_rate(void) {
    RefreshRateRecord record, answer;
    memset(&record, 0, sizeof record);
    record.Operation = OpGet; /* width, height and depth 0: the current mode's */
    check(property(RuziruPropRefreshRate, &record, &answer, sizeof answer) == ResultDone &&
              answer.Width == 1024 && answer.BitsPerPixel == 16,
          "refresh rate: Get for 1024x768x16");
    printf("     with no rate stored, a set of 1024x768x16 without a rate gets %u Hz\n",
           answer.Refresh);
    /* Width, height and depth are still 0, so the Set applies to the current mode, as the Get did. */
    record.Operation = OpSet;
    record.Refresh = 85;
    check(property(RuziruPropRefreshRate, &record, NULL, 0) == ResultDone,
          "refresh rate: Set stores 85 Hz for the mode's next set without a rate");
    record.Operation = OpGet;
    /* Cleared so that the request no longer carries the 85 which the answer is expected to hold. */
    record.Refresh = 0;
    check(property(RuziruPropRefreshRate, &record, &answer, sizeof answer) == ResultDone &&
              answer.Refresh == 85,
          "refresh rate: Get now answers 85 Hz");
}

static void position(void) {
    PropertyInput input;
    PositionOutput answer;
    memset(&input, 0, sizeof input);
    input.Operation = OpGetRange;
    property(RuziruPropPositionAdjust, &input, &answer, sizeof answer);
    printf("     the picture moves up to %d cells sideways and %d lines\n", answer.Horizontal,
           answer.Vertical);
    input.Operation = OpSet;
    /* The field is unsigned, so -1 travels as 0xFFFFFFFF; the answer's signed field gives it back
       as -1. */
    input.Value1 = (uint32_t)-1;
    input.Value2 = 2;
    check(property(RuziruPropPositionAdjust, &input, NULL, 0) == ResultDone,
          "position: Set (-1, 2) moves the picture and stores it");
    input.Operation = OpGet;
    check(property(RuziruPropPositionAdjust, &input, &answer, sizeof answer) == ResultDone &&
              answer.Horizontal == -1 && answer.Vertical == 2,
          "position: Get answers (-1, 2)");
}

static void tuning_item(void) {
    TuningItemInput input;
    TuningItemOutput answer;
    memset(&input, 0, sizeof input);
    input.Size = RUZIRU_TUNING_WITH_ITEM;
    input.Id = RUZIRU_TUNING_AGP_2X_MODE;
    input.Operation = OpSet;
    input.Value = 0;
    check(property(RuziruPropTuningItems, &input, NULL, 0) == ResultDone,
          "tuning: Set AGP 2x mode off");
    input.Operation = OpGet;
    check(property(RuziruPropTuningItems, &input, &answer, sizeof answer) == ResultDone &&
              answer.Id == RUZIRU_TUNING_AGP_2X_MODE && answer.Value == 0,
          "tuning: Get answers AGP 2x mode off");
    /* Off was checked first, so reading 1 now shows a change in the stored value. This Set's own
       result is not checked; the Get after it covers it. */
    input.Operation = OpSet;
    input.Value = 1;
    property(RuziruPropTuningItems, &input, NULL, 0);
    input.Operation = OpGet;
    check(property(RuziruPropTuningItems, &input, &answer, sizeof answer) == ResultDone &&
              answer.Value == 1,
          "tuning: Set and Get AGP 2x mode on");
}

static void set_tv_mode(void) {
    ModeRequest request = mode(640, 480, 16, 0);
    PropertyInput input;
    PropertyValueOutput answer;
    /* Accepts any result that is not negative, unlike the exact RuziruDone asked of the 1024x768
       set. */
    check(call(RuziruSetMode, 0, &request) >= 0, "SetMode 640x480x16 on the monitor");
    memset(&input, 0, sizeof input);
    input.Operation = OpSet;
    input.Value1 = 1; /* TV modes */
    check(property(RuziruPropTvOutput, &input, NULL, 0) == ResultDone,
          "TV output: Set 1 re-establishes the mode on the TV");
    input.Operation = OpGet;
    /* Looks at the context's own record of the current mode as well as the property's answer, so
       the two have to agree. */
    check(property(RuziruPropTvOutput, &input, &answer, sizeof answer) == ResultDone &&
              answer.Value == 1 && (context->CurrentRequest.OutputFlags & 2) != 0,
          "the current mode is a TV mode");
    show_monitor();
}

static void tv_picture(void) {
    uint16_t value = 0;
    PropertyInput input;
    PropertyValueOutput answer;
    /* The override goes on before the output it governs; if it fails, && skips the output call. */
    check(tv_control(RuziruTvCodeOverride, RUZIRU_TV_SET, 1, NULL) == 1 &&
              tv_control(RuziruTvCodeOutput, RUZIRU_TV_SET, 1, NULL) == 1,
          "TvControl: the override on, its TV output on");
    check(tv_control(RuziruTvCodeOutput, RUZIRU_TV_GET, 0, &value) == 1 && value == 1,
          "TvControl: the output reads on");
    /* The override is taken off again before the brightness goes through the property protocol. */
    tv_control(RuziruTvCodeOverride, RUZIRU_TV_SET, 0, NULL);
    memset(&input, 0, sizeof input);
    input.Operation = OpSet;
    input.Value1 = 20;
    check(property(RuziruPropTvBrightness, &input, NULL, 0) == ResultDone, "TV brightness: Set 20");
    input.Operation = OpGet;
    check(property(RuziruPropTvBrightness, &input, &answer, sizeof answer) == ResultDone &&
              answer.Value == 20,
          "TV brightness: Get answers 20");
}

static void disable(void) {
    check(call(RuziruDisableMode, 0, NULL) == RuziruDone, "DisableMode");
}

int main(void) {
    /* The default board: 8 MiB, a monitor, a TV encoder. Its miniport's own settings store is
     * not asked: this driver answers the settings requests itself. */
    RuziruBoardError error;
    if (RuziruBoardCreate(NULL, 0, &board, &error) != RuziruBoardOk) {
        fprintf(stderr, "error: %s\n", error.Message);
        return 1;
    }
    /* Placed in the store before start, so the value is already there when the library
       initialises. */
    put_number("HardwareInformation.MemorySize", 8u << 20);
    start();
    enumerate();
    validate();
    set_monitor_mode();
    refresh_rate();
    position();
    tuning_item();
    set_tv_mode();
    tv_picture();
    disable();
    /* Has to run before the board is destroyed, since the last two figures are asked of it. */
    printf(
        "the driver's store answered %u settings requests and holds %u values; %u other "
        "requests went to the board; %llu port accesses, %llu ns of board time\n",
        answered, stored, passed_on, (unsigned long long)RuziruBoardPortAccesses(board),
        (unsigned long long)RuziruBoardVirtualNs(board));
    free(context);
    RuziruBoardDestroy(board, NULL);
    printf("%s\n", failures == 0 ? "every step as expected" : "some steps failed");
    return failures == 0 ? 0 : 1;
}
