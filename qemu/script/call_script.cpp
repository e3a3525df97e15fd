#include "call_script.h"

#include <cstddef>

#include "ruziru/ruziru.h"

namespace ruziru_qemu {

namespace {

// Room for the context of any build (the 32-bit target's is 228 bytes) and for the mode list.
constexpr uint32_t kContextRoom = 512;
constexpr uint32_t kDescriptors = 200;
constexpr uint32_t kPropertyWords = 8;  // property 14 reads eight
constexpr uint32_t kUntouchedWord = 0xCDCDCDCD;
constexpr uint16_t kUntouchedResult = 0xCDCD;
constexpr uint16_t kPropertyInputSize = 20;

alignas(8) uint8_t g_context[kContextRoom];
alignas(8) uint8_t g_contextBefore[kContextRoom];
ModeDescriptor g_modes[kDescriptors];
alignas(8) uint8_t g_watchedBefore[sizeof(g_modes)];

// The function numbers without a call: 9 (always -2), the gap after 10, the extended number
// without a call and those past the last one.
constexpr uint32_t kRefusedFunctions[] = {
    RuziruReserved9, 11, 0x0FFF, RuziruExtendedFirst, RuziruExtendedLast + 1, 0x2000};

constexpr ModeRequest Mode(uint32_t width, uint32_t height, uint32_t bpp, uint32_t refresh) {
    return {width, height, bpp, 0, 0, 0, refresh, 0};
}

constexpr ModeRequest kValidated[] = {Mode(640, 480, 8, 60), Mode(1000, 800, 16, 0),
                                      Mode(4000, 3000, 8, 0)};

// A mode set at each depth, and from each timing source: a timing record, the GTF generator
// and the read-back of what the miniport programmed (at 32 bits per pixel the 8 MiB have no
// room for a read-back row); and one at a depth the board has not. No mode leaves a line
// offset (CRTC 0x13) of 0: Bochs's text display divides by it and stops with SIGFPE.
constexpr ModeRequest kModeSets[] = {
    Mode(640, 480, 8, 60),     // record
    Mode(800, 600, 16, 75),    // record
    Mode(800, 600, 32, 72),    // record
    Mode(320, 200, 8, 75),     // GTF, double-scanned
    Mode(960, 720, 16, 75),    // GTF
    Mode(960, 720, 32, 60),    // GTF
    Mode(1920, 1080, 8, 60),   // read-back
    Mode(1920, 1080, 16, 60),  // read-back
    Mode(800, 600, 24, 60),    // no such depth: refused
};
constexpr ModeRequest kPropertyMode = Mode(800, 600, 16, 75);

constexpr uint32_t kLastPropertyNumber = 21;  // 21 has no handler and lies past the table
constexpr uint16_t kOperations[] = {OpQuery,
                                    OpSet,
                                    OpGet,
                                    OpGetRange,
                                    OpTestSet,
                                    OpStoreDefault,
                                    OpGetStoredDefault,
                                    OpGetFactoryDefault};
constexpr uint32_t kLastTvCode = 11;
constexpr uint16_t kTvGet = 0;
constexpr uint16_t kTvSet = 1;

constexpr uint32_t kPropertyValues = 5;
struct PropertyValues {
    uint32_t words[kPropertyValues];
};

// The values from byte 8 of the input: what each property reads there.
PropertyValues ValuesFor(uint32_t number, uint16_t operation) {
    constexpr uint32_t kTvPosition = 10;
    constexpr uint32_t kRefreshRate = 14;
    constexpr uint32_t kPositionAdjust = 18;
    constexpr uint32_t kTuningItems = 20;
    constexpr uint32_t kMemoryTimingItem = 0x201;
    switch (number) {
        case kTvPosition:
            return {{3, static_cast<uint32_t>(-2), 0, 0, 0}};
        case kRefreshRate:
            // Words 2-6: width, height, depth (0: the current mode), mask, rate.
            if (operation == OpGet) return {{0, 0, 0, 0, 0}};
            return {{800, 600, 16, 0, 75}};
        case kPositionAdjust:
            return {{2, static_cast<uint32_t>(-1), 0, 0, 0}};
        case kTuningItems:
            return {{kMemoryTimingItem, 1, 0, 0, 0}};
        default:
            return {{1, 0, 0, 0, 0}};
    }
}

struct Watched {
    void* bytes;
    uint32_t size;  // a multiple of 4
};

// The context words that hold addresses differ from build to build and say nothing of the
// hardware: they are left out of the changes reported.
bool HoldsAddress(uint32_t offset) {
    constexpr uint32_t first = offsetof(TimingContext, TuningItems);
    constexpr uint32_t end = offsetof(TimingContext, MemoryTimingCount);
    return offset >= first && offset < end;
}

class Script {
  public:
    Script(const ScriptOutput& output, uint32_t handle, RuziruEntryPoint entry)
        : output_(output), handle_(handle), entry_(entry) {}

    uint32_t run();

  private:
    TimingContext* context() { return reinterpret_cast<TimingContext*>(g_context); }

    int32_t call(const char* name, uint32_t function, uint32_t argument, void* buffer,
                 Watched watched);
    void changed_words(LineWriter& line, const char* name, const uint8_t* before,
                       const uint8_t* after, uint32_t size, bool skipAddresses);

    void setup_calls();
    void refused_numbers();
    void mode_calls();
    void properties();
    void tv_controls();

    int32_t mode_call(const char* name, uint32_t function, const ModeRequest& mode);
    int32_t property(uint32_t number, uint16_t operation, const PropertyValues& values);
    int32_t tv_control(uint32_t code, uint16_t operation, uint16_t value);

    const ScriptOutput& output_;
    uint32_t handle_;
    RuziruEntryPoint entry_;
    uint32_t step_ = 0;
    uint32_t contextSize_ = 0;
};

void Script::changed_words(LineWriter& line, const char* name, const uint8_t* before,
                           const uint8_t* after, uint32_t size, bool skipAddresses) {
    line.key(name).text("{");
    bool first = true;
    for (uint32_t offset = 0; offset + 4 <= size; offset += 4) {
        if (skipAddresses && HoldsAddress(offset)) continue;
        uint32_t was;
        uint32_t now;
        __builtin_memcpy(&was, before + offset, 4);
        __builtin_memcpy(&now, after + offset, 4);
        if (was == now) continue;
        if (!first) line.text(",");
        first = false;
        line.text("\"").number(offset / 4).text("\":").number(now);
    }
    line.text("}");
}

int32_t Script::call(const char* name, uint32_t function, uint32_t argument, void* buffer,
                     Watched watched) {
    const uint32_t contextBytes = contextSize_ != 0 ? contextSize_ : kContextRoom;
    __builtin_memcpy(g_contextBefore, g_context, contextBytes);
    if (watched.size > 0) __builtin_memcpy(g_watchedBefore, watched.bytes, watched.size);

    output_.call_begins(output_.self, step_);
    const int32_t result = entry_(context(), function, argument, buffer);
    // The first call reports the size the rest of the script compares.
    if (function == RuziruGetContextSize && result > 0 &&
        static_cast<uint32_t>(result) <= kContextRoom)
        contextSize_ = static_cast<uint32_t>(result);

    LineWriter line(output_);
    line.text("{").key("step", true).number(step_).key("call").text("\"").text(name).text("\"");
    line.key("function").number(function).key("argument").number(argument);
    line.key("result").signed_number(result);
    changed_words(line, "record", g_watchedBefore, static_cast<const uint8_t*>(watched.bytes),
                  watched.size, false);
    changed_words(line, "context", g_contextBefore, g_context, contextBytes, true);
    line.text("}");
    line.end_line();
    ++step_;
    return result;
}

int32_t Script::mode_call(const char* name, uint32_t function, const ModeRequest& mode) {
    ModeRequest request = mode;
    return call(name, function, 0, &request, {&request, sizeof(request)});
}

int32_t Script::property(uint32_t number, uint16_t operation, const PropertyValues& values) {
    uint32_t input[kPropertyWords] = {};
    PropertyInput header{};
    header.Size = kPropertyInputSize;
    header.Operation = operation;
    __builtin_memcpy(input, &header, 8);
    for (uint32_t i = 0; i < kPropertyValues; ++i)
        input[2 + i] = values.words[i];
    uint32_t output[kPropertyWords];
    for (uint32_t& word : output)
        word = kUntouchedWord;
    PropertyRequest request{input, output, sizeof(output)};
    return call("PropertyCall", RuziruPropertyCall, number, &request, {output, sizeof(output)});
}

int32_t Script::tv_control(uint32_t code, uint16_t operation, uint16_t value) {
    TvControlInput input{0, operation, value};
    // The 16-bit result word in the low half of a word the script can compare.
    uint32_t answer = kUntouchedResult;
    TvControlRequest request{&input, reinterpret_cast<uint16_t*>(&answer)};
    return call("TvControl", RuziruTvControl, code, &request, {&answer, sizeof(answer)});
}

void Script::setup_calls() {
    call("GetContextSize", RuziruGetContextSize, 0, nullptr, {nullptr, 0});
    InitRecord init{0, 0, handle_, 0};
    call("Initialise", RuziruInitialise, 0, &init, {&init, sizeof(init)});
    AdapterInfoRecord info{};
    info.Words[0] = 36;
    call("GetAdapterInfo", RuziruGetAdapterInfo, 0, &info, {&info, sizeof(info)});
    ReservationRecord reservation{0, 0};
    call("SetMemoryReservation", RuziruSetMemoryReservation, 0, &reservation,
         {&reservation, sizeof(reservation)});
    InterfaceDescription description{};
    call("DescribeInterface", RuziruDescribeInterface, 0, &description,
         {&description, sizeof(description)});
    call("EnumerateModes", RuziruEnumerateModes, sizeof(g_modes), g_modes,
         {g_modes, sizeof(g_modes)});
}

// The numbers without a call of their own: function 9 answers -2, the others -1.
void Script::refused_numbers() {
    for (uint32_t function : kRefusedFunctions)
        call("Refused", function, 0, nullptr, {nullptr, 0});
}

void Script::mode_calls() {
    for (const ModeRequest& mode : kValidated)
        mode_call("ValidateMode", RuziruValidateMode, mode);
    for (const ModeRequest& mode : kModeSets)
        mode_call("SetMode", RuziruSetMode, mode);

    ModeRequest current{};
    call("ReapplyMode", RuziruReapplyMode, 0, &current, {&current, sizeof(current)});
    call("ReapplyMode", RuziruReapplyMode, 0, nullptr, {nullptr, 0});
    call("DisableMode", RuziruDisableMode, 0, nullptr, {nullptr, 0});
    call("ReapplyMode", RuziruReapplyMode, 0, &current, {&current, sizeof(current)});
    // The properties below act on a monitor mode from a timing record.
    mode_call("SetMode", RuziruSetMode, kPropertyMode);
}

// Every property number, with every operation code: the handlers answer the operations they
// know and refuse the others, and the numbers without a handler answer 0.
void Script::properties() {
    for (uint32_t number = 0; number <= kLastPropertyNumber; ++number)
        for (uint16_t operation : kOperations)
            property(number, operation, ValuesFor(number, operation));
    // The memory tuning index is the library's one process-wide setting: put back to the first
    // one, so that a second run in the same process (the board's replays) starts as this did.
    constexpr uint32_t kTuningItems = 20;
    property(kTuningItems, OpSet, {{0x201, 0, 0, 0, 0}});
}

// Every TV control code and one past them, with a get and a set.
void Script::tv_controls() {
    for (uint32_t code = 0; code <= kLastTvCode + 1; ++code) {
        tv_control(code, kTvGet, 0);
        tv_control(code, kTvSet, 1);
    }
}

uint32_t Script::run() {
    setup_calls();
    refused_numbers();
    mode_calls();
    properties();
    tv_controls();
    return step_;
}

}  // namespace

uint32_t RunCallScript(const ScriptOutput& output, uint32_t miniportHandle,
                       RuziruEntryPoint entry) {
    // A second run in the same process (the board's replays) starts from the same bytes.
    __builtin_memset(g_context, 0, sizeof(g_context));
    __builtin_memset(g_modes, 0, sizeof(g_modes));
    Script script(output, miniportHandle, entry);
    return script.run();
}

}  // namespace ruziru_qemu
