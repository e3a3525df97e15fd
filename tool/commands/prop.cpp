// prop NUMBER OP [V1 [V2 …]]: PropertyCall with a 32-byte input record holding the size word,
// the operation and the values from byte 8, and a 32-byte output area pre-filled with
// 0xCDCDCDCD, so that a word the library did not write shows as 3452816845.
#include <fmt/format.h>

#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "arg_parser.h"
#include "command.h"
#include "parse.h"
#include "session.h"

namespace {

constexpr size_t kRecordBytes = 32;
constexpr size_t kRecordWords = kRecordBytes / 4;
constexpr size_t kFirstValueByte = 8;
constexpr size_t kMostValues = (kRecordBytes - kFirstValueByte) / 4;
constexpr uint32_t kUntouchedWord = 0xCDCDCDCD;
constexpr uint32_t kDefaultInputSize = 20;

const char* PropertyName(uint32_t number) {
    switch (number) {
        case 3:
            return "PropTvOutput";
        case 4:
            return "PropTvFlicker";
        case 5:
            return "PropTvRate";
        case 6:
            return "PropTvPort";
        case 7:
            return "PropTvSense";
        case 8:
            return "PropTvBrightness";
        case 9:
            return "PropTvVariant";
        case 10:
            return "PropTvPosition";
        case 11:
            return "PropTvContrast";
        case 14:
            return "PropRefreshRate";
        case 18:
            return "PropPositionAdjust";
        case 20:
            return "PropTuningItems";
        default:
            return "no handler";
    }
}

std::string OperationName(uint32_t operation) {
    switch (operation) {
        case OpQuery:
            return "OpQuery";
        case OpSet:
            return "OpSet";
        case OpGet:
            return "OpGet";
        case OpGetRange:
            return "OpGetRange";
        case OpTestSet:
            return "OpTestSet";
        case OpStoreDefault:
            return "OpStoreDefault";
        case OpGetStoredDefault:
            return "OpGetStoredDefault";
        case OpGetFactoryDefault:
            return "OpGetFactoryDefault";
        default:
            return fmt::format("operation {:#x}", operation);
    }
}

std::string ResultName(int32_t result) {
    switch (result) {
        case ResultNotAvailable:
            return "ResultNotAvailable";
        case ResultDone:
            return "ResultDone";
        case ResultNotApplicable:
            return "ResultNotApplicable";
        case ResultItemRejected:
            return "ResultItemRejected";
        case ResultOutOfRange:
            return "ResultOutOfRange";
        case ResultBadOperation:
            return "ResultBadOperation";
        case ResultRangeGiven:
            return "ResultRangeGiven";
        default:
            return "unknown result";
    }
}

// A value word: unsigned, or negative as 32-bit two's complement.
uint32_t ValueWord(const tool::ArgParser& parser, const std::string& text) {
    const int64_t value = tool::ParseI64(text, "value");
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<uint32_t>::max())
        parser.fail(fmt::format("value {} does not fit 32 bits", text));
    return static_cast<uint32_t>(value);
}

tool::CommandResult RunProp(tool::Session& session, const tool::Args& args) {
    tool::ArgParser parser("prop", args);
    uint32_t number = 0;
    uint32_t operation = 0;
    std::vector<std::string> values;
    std::optional<uint32_t> inputSize;
    std::optional<uint32_t> outputSize;
    parser.positional("NUMBER", number);
    parser.positional("OP", operation);
    parser.positionals("V1 V2 ...", values, 0, kMostValues);
    parser.option("--input-size", inputSize);
    parser.option("--output-size", outputSize);
    parser.done();

    PropertyInput header{};
    header.Size = parser.word16("--input-size", inputSize.value_or(kDefaultInputSize));
    header.Operation = parser.word16("OP", operation);
    std::array<uint32_t, kRecordWords> input{};
    std::memcpy(input.data(), &header, kFirstValueByte);
    for (size_t i = 0; i < values.size(); ++i)
        input[kFirstValueByte / 4 + i] = ValueWord(parser, values[i]);

    std::array<uint32_t, kRecordWords> output;
    output.fill(kUntouchedWord);
    PropertyRequest request{input.data(), output.data(),
                            outputSize.value_or(static_cast<uint32_t>(kRecordBytes))};
    const int32_t result = session.Call(RuziruPropertyCall, number, &request);

    std::string text = fmt::format("PropertyCall {} ({}) {}", number, PropertyName(number),
                                   OperationName(header.Operation));
    for (size_t i = 0; i < values.size(); ++i)
        text += fmt::format(" {}", static_cast<int32_t>(input[kFirstValueByte / 4 + i]));
    text += fmt::format(": {} ({})\noutput:", result, ResultName(result));
    for (uint32_t word : output)
        text += word == kUntouchedWord ? std::string(" --------") : fmt::format(" {:08x}", word);
    text += "\n";
    return {{{"result", result}, {"output", output}}, text, 0};
}

const tool::Registrar kProp({"prop",
                             "prop NUMBER OP [V1 [V2 ...]] [--input-size N] [--output-size N]",
                             "PropertyCall: property NUMBER, operation OP, values from byte 8",
                             tool::UsesBoard::Yes, tool::Where::Everywhere, RunProp});

}  // namespace
