// crtc encode / decode: a timing to its 17 CRTC register bytes and back. Needs no board.
#include <fmt/format.h>

#include <string>
#include <vector>

#include "arg_parser.h"
#include "command.h"
#include "json_records.h"
#include "timing/crtc_encoding.h"

namespace {

using json = nlohmann::ordered_json;
using ruziru::CrtcImage;
using ruziru::CrtcRegisterMap;
using ruziru::kCrtcImageBytes;

// encode accepts this many values or one more, and Encode takes Flags as given when the count
// exceeds it.
constexpr size_t kTimingFields = 8;  // FLAGS, the ninth, is optional

// A code without a case, such as 3, reads "unknown result"; Encode prints the number beside it, so
// it is not lost.
const char* EncodeResultText(uint32_t result) {
    switch (result) {
        case 0:
            return "encoded";
        case 1:
            return "HTotal above 4128";
        case 2:
            return "HActive above 4096";
        case 4:
            return "sync start cell beyond the 9-bit register";
        case 5:
            return "HSyncWidth above 248";
        case 6:
            return "VTotal above 2049";
        case 7:
            return "VActive above 2048";
        case 8:
            return "VActive above 2047 or blanking above 256 lines";
        case 9:
            return "sync start line above 2047";
        case 10:
            return "VSyncWidth above 15";
        default:
            return "unknown result";
    }
}

// Row i pairs image[i] with the register index in CrtcRegisterMap[i], so the image has to be in
// map order, the same order in which decode takes its bytes.
std::string ImageText(const CrtcImage& image) {
    std::string text = " reg  value\n";
    for (unsigned i = 0; i < kCrtcImageBytes; ++i)
        text += fmt::format(" {:#04x}  {:#04x}\n", CrtcRegisterMap[i].Index, image[i]);
    return text;
}

tool::CommandResult Encode(const std::vector<uint32_t>& v) {
    // The first eight values fill the first eight members in order, the ninth member is set to 0
    // and Flags goes into the tenth. For 1056 800 40 128 628 600 1 4 the flags are 0; one more
    // value of 1 asks for double scan. v is indexed unchecked, so it needs the eight values
    // ParseCrtc insists on.
    TimingRecord timing{v[0], v[1], v[2], v[3], v[4],
                        v[5], v[6], v[7], 0,    v.size() > kTimingFields ? v[8] : 0};
    // Zeroed first, so a byte the encoder has not placed when it stops prints as 0x00.
    CrtcImage image{};
    const uint32_t result = ruziru::EncodeCrtcImage(timing, image);
    std::string text = fmt::format("EncodeCrtcImage: {} ({})\n", result, EncodeResultText(result));
    if (result != 0) text += "bytes as placed when the encoder stopped:\n";
    text += ImageText(image);
    // The exit code is 0 even when the encoder refused the timing; only the result number and its
    // text tell.
    return {
        {{"result", result}, {"image", std::vector<uint8_t>(image.begin(), image.end())}}, text, 0};
}

tool::CommandResult Decode(const std::vector<uint32_t>& v) {
    CrtcImage image{};
    // The cast drops no bits, since ParseCrtc has refused values above 0xFF and every count but
    // 17.
    for (unsigned i = 0; i < kCrtcImageBytes; ++i)
        image[i] = static_cast<uint8_t>(v[i]);
    TimingRecord timing{};
    ruziru::DecodeCrtcImage(timing, image);
    return {{{"timing", tool::TimingJson(timing)}},
            "DecodeCrtcImage: " + tool::TimingText(timing) + "\n",
            0};
}

struct CrtcArguments {
    bool encode = true;  // false: decode
    std::vector<uint32_t> values;
};

// Ignores the session, as the command is registered with UsesBoard::No.
tool::CommandResult RunCrtc(tool::Session&, const CrtcArguments& arguments) {
    return arguments.encode ? Encode(arguments.values) : Decode(arguments.values);
}

tool::Invocation ParseCrtc(tool::ArgParser& parser) {
    std::string action;
    std::vector<uint32_t> values;
    parser.positional("ACTION", action, "encode (a timing to its CRTC bytes) or decode (back)")
        .choices({"encode", "decode"});
    parser.positionals("VALUES", values,
                       "encode: HTotal HActive HFrontPorch HSyncWidth VTotal VActive VFrontPorch "
                       "VSyncWidth and optionally Flags (bit 0: double scan); decode: the 17 "
                       "register bytes in CrtcRegisterMap order");
    parser.done();
    if (action == "encode") {
        if (values.size() != kTimingFields && values.size() != kTimingFields + 1)
            parser.fail(fmt::format("encode takes 8 or 9 values, got {}", values.size()));
        return tool::Invoke(CrtcArguments{true, values}, RunCrtc);
    }
    if (action == "decode") {
        if (values.size() != kCrtcImageBytes)
            parser.fail(fmt::format("decode takes 17 bytes, got {}", values.size()));
        // Values are read as 32-bit numbers, so 256 gets this far. The message counts from zero,
        // as the usage line does: a bad third value is named B2.
        for (unsigned i = 0; i < kCrtcImageBytes; ++i)
            if (values[i] > 0xFF)
                parser.fail(fmt::format("B{} must be a byte, got {}", i, values[i]));
        return tool::Invoke(CrtcArguments{false, values}, RunCrtc);
    }
    // fail must not return here, since no Invocation is built past this point.
    parser.fail(fmt::format("unknown action '{}': encode or decode", action));
}

const tool::Registrar kCrtc({"crtc",
                             "crtc encode HT HA HFP HSW VT VA VFP VSW [FLAGS] | "
                             "crtc decode B0 ... B16",
                             "EncodeCrtcImage / DecodeCrtcImage", tool::UsesBoard::No,
                             tool::Where::Everywhere, tool::Settings::OnlyRead, ParseCrtc});

}  // namespace
