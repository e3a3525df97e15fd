#include "call_script.h"

#include <cstddef>

#include "ruziru/ruziru.h"

namespace ruziru_qemu {

namespace {

// Room for the context of any build (the 32-bit target's is 228 bytes) and for the mode list.
constexpr uint32_t kContextRoom = 512;
constexpr uint32_t kDescriptors = 200;
constexpr uint32_t kPropertyWords = 8;
constexpr uint32_t kUntouchedWord = 0xCDCDCDCD;
constexpr uint16_t kUntouchedResult = 0xCDCD;
constexpr uint16_t kPropertyInputSize = 20;

alignas(8) uint8_t g_context[kContextRoom];
alignas(8) uint8_t g_contextBefore[kContextRoom];
ModeDescriptor g_modes[kDescriptors];
alignas(8) uint8_t g_watchedBefore[sizeof(g_modes)];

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
    Script(const ScriptOutput& output, uint32_t handle) : output_(output), handle_(handle) {}

    uint32_t run();

  private:
    TimingContext* context() { return reinterpret_cast<TimingContext*>(g_context); }

    int32_t call(const char* name, uint32_t function, uint32_t argument, void* buffer,
                 Watched watched);
    void changed_words(LineWriter& line, const char* name, const uint8_t* before,
                       const uint8_t* after, uint32_t size, bool skipAddresses);

    int32_t mode_call(const char* name, uint32_t function, uint32_t width, uint32_t height,
                      uint32_t bpp, uint32_t refresh);
    int32_t property(uint32_t number, uint16_t operation, uint32_t value1, uint32_t value2);
    int32_t tv_control(uint32_t code, uint16_t operation, uint16_t value);

    const ScriptOutput& output_;
    uint32_t handle_;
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
    const int32_t result = RUZIRU2(context(), function, argument, buffer);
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

int32_t Script::mode_call(const char* name, uint32_t function, uint32_t width, uint32_t height,
                          uint32_t bpp, uint32_t refresh) {
    ModeRequest request{width, height, bpp, 0, 0, 0, refresh, 0};
    return call(name, function, 0, &request, {&request, sizeof(request)});
}

int32_t Script::property(uint32_t number, uint16_t operation, uint32_t value1, uint32_t value2) {
    uint32_t input[kPropertyWords] = {};
    PropertyInput header{};
    header.Size = kPropertyInputSize;
    header.Operation = operation;
    __builtin_memcpy(input, &header, 8);
    input[2] = value1;
    input[3] = value2;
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

uint32_t Script::run() {
    call("GetContextSize", RuziruGetContextSize, 0, nullptr, {nullptr, 0});
    InitRecord init{0, 0, handle_, 0};
    call("Initialise", RuziruInitialise, 0, &init, {&init, sizeof(init)});
    AdapterInfoRecord info{};
    info.Words[0] = 36;
    call("GetAdapterInfo", RuziruGetAdapterInfo, 0, &info, {&info, sizeof(info)});
    call("EnumerateModes", RuziruEnumerateModes, sizeof(g_modes), g_modes,
         {g_modes, sizeof(g_modes)});

    mode_call("ValidateMode", RuziruValidateMode, 640, 480, 8, 60);
    mode_call("ValidateMode", RuziruValidateMode, 1000, 800, 16, 0);
    mode_call("ValidateMode", RuziruValidateMode, 4000, 3000, 8, 0);

    // A timing record, the board's read-back of what the miniport programmed, and GTF.
    mode_call("SetMode", RuziruSetMode, 640, 480, 8, 60);
    mode_call("SetMode", RuziruSetMode, 1920, 1080, 16, 60);
    mode_call("SetMode", RuziruSetMode, 960, 720, 16, 75);
    mode_call("SetMode", RuziruSetMode, 800, 600, 24, 60);  // no such depth: refused

    ModeRequest current{};
    call("ReapplyMode", RuziruReapplyMode, 0, &current, {&current, sizeof(current)});
    call("DisableMode", RuziruDisableMode, 0, nullptr, {nullptr, 0});
    call("ReapplyMode", RuziruReapplyMode, 0, &current, {&current, sizeof(current)});

    constexpr uint32_t kRefreshRate = 14;
    constexpr uint32_t kPositionAdjust = 18;
    constexpr uint32_t kTuningItems = 20;
    constexpr uint32_t kTvBrightness = 8;
    property(kRefreshRate, OpGet, 0, 0);
    property(kPositionAdjust, OpGetRange, 0, 0);
    property(kPositionAdjust, OpSet, 2, 1);
    property(kTuningItems, OpQuery, 0, 0);
    property(kTvBrightness, OpGet, 0, 0);

    constexpr uint32_t kTvVersion = 0;
    constexpr uint32_t kTvMonitor = 4;
    constexpr uint32_t kTvBrightnessCode = 5;
    constexpr uint32_t kTvOverride = 11;
    tv_control(kTvVersion, 0, 0);
    tv_control(kTvMonitor, 0, 0);
    tv_control(kTvBrightnessCode, 1, 40);
    tv_control(kTvOverride, 1, 1);
    tv_control(kTvOverride, 1, 0);
    return step_;
}

}  // namespace

uint32_t RunCallScript(const ScriptOutput& output, uint32_t miniportHandle) {
    __builtin_memset(g_context, 0, sizeof(g_context));
    Script script(output, miniportHandle);
    return script.run();
}

}  // namespace ruziru_qemu
