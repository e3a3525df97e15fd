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
#include "board/board.h"
#include "board/tv_encoder.h"
#include "command.h"
#include "help_text.h"
#include "names.h"
#include "parse.h"
#include "session.h"

namespace {

constexpr size_t kRecordBytes = 32;
constexpr size_t kRecordWords = kRecordBytes / 4;
constexpr size_t kFirstValueByte = 8;
constexpr size_t kMostValues = (kRecordBytes - kFirstValueByte) / 4;
constexpr uint32_t kUntouchedWord = 0xCDCDCDCD;
constexpr uint32_t kDefaultInputSize = 20;

// The library's own name for a number: the handler or operation name with its prefix.
std::string NameOr(tool::NameTable table, uint32_t number, const char* prefix,
                   const std::string& otherwise) {
    const char* name = tool::NameOf(table, number);
    return name != nullptr ? fmt::format("{}{}", prefix, name) : otherwise;
}

// A value word: unsigned, or negative as 32-bit two's complement.
uint32_t ValueWord(const tool::ArgParser& parser, const std::string& text) {
    const int64_t value = tool::ParseI64(text, "value");
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<uint32_t>::max())
        parser.fail(fmt::format("value {} does not fit 32 bits", text));
    return static_cast<uint32_t>(value);
}

// The TV picture properties whose set writes the encoder only when it may: the flicker
// filter, the port, the brightness, the position and the contrast.
bool IsTvPictureProperty(uint32_t number) {
    return number == 4 || number == 6 || number == 8 || number == 10 || number == 11;
}

// What a done set of a picture property left undone: without TV timings allowed (a monitor
// output) or under the TV override, only the context's Tv changes; the encoder gets the value
// at its next full load and the settings store is not written (StoreDefault writes it).
std::string PictureSetNote(const TimingContext& context, uint32_t number, uint16_t operation,
                           int32_t result) {
    constexpr uint8_t kTvGroups = 0x3C;
    if (!IsTvPictureProperty(number) || operation != OpSet || result != ResultDone) return {};
    if ((context.TimingGroupMask & kTvGroups) == 0)
        return "note: the output is the monitor's (no TV timings allowed): only the context's Tv "
               "changed, no encoder write and nothing stored; the encoder takes the value at the "
               "next TV mode set\n";
    if (context.TvOverrideActive != 0)
        return "note: the TV override is in force: only the context's Tv changed; the encoder "
               "takes it when the override ends (tv override set 0)\n";
    return {};
}

// What a get of a picture property answers when the encoder refused the library's writes: the
// context's Tv, which is what the library asked for, not what the encoder holds.
std::string PictureGetNote(board::TvEncoder& encoder, uint32_t number, uint16_t operation,
                           int32_t result) {
    if (!IsTvPictureProperty(number) || operation != OpGet || result != ResultDone) return {};
    if (!encoder.present() || encoder.refused_writes() == 0) return {};
    // The encoder register each picture property's value goes to; the position has none.
    const int registerOf = number == 4 ? 1 : number == 8 ? 4 : number == 10 ? -1 : 8;
    const std::string holds =
        registerOf < 0 ? std::string()
                       : fmt::format(" (its register {} holds {:#04x})", registerOf,
                                     encoder.registers()[static_cast<size_t>(registerOf)]);
    return fmt::format(
        "note: the answer is the library's setting in the context's Tv, not read from the "
        "encoder, which did not acknowledge {} register write{}{}\n",
        encoder.refused_writes(), encoder.refused_writes() == 1 ? "" : "s", holds);
}

struct PropArguments {
    uint32_t number = 0;
    PropertyInput header{};
    std::vector<std::string> values;
    std::array<uint32_t, kRecordWords> input{};
    std::optional<uint32_t> outputSize;
};

tool::CommandResult RunProp(tool::Session& session, const PropArguments& arguments) {
    const auto& [number, header, values, arguments_input, outputSize] = arguments;
    std::array<uint32_t, kRecordWords> input = arguments_input;
    std::array<uint32_t, kRecordWords> output;
    output.fill(kUntouchedWord);
    PropertyRequest request{input.data(), output.data(),
                            outputSize.value_or(static_cast<uint32_t>(kRecordBytes))};
    const int32_t result = session.Call(RuziruPropertyCall, number, &request);

    std::string text = fmt::format("PropertyCall {} ({}) {}", number,
                                   NameOr(tool::PropertyNames(), number, "Prop", "no handler"),
                                   NameOr(tool::OperationNames(), header.Operation, "Op",
                                          fmt::format("operation {:#x}", header.Operation)));
    for (size_t i = 0; i < values.size(); ++i)
        text += fmt::format(" {}", static_cast<int32_t>(input[kFirstValueByte / 4 + i]));
    text += fmt::format(
        ": {} ({})\noutput:", result,
        NameOr(tool::PropertyResultNames(), static_cast<uint32_t>(result), "", "unknown result"));
    for (uint32_t word : output)
        text += word == kUntouchedWord ? std::string(" --------") : fmt::format(" {:08x}", word);
    text += "\n";
    text += PictureSetNote(*session.context(), number, header.Operation, result);
    text += PictureGetNote(session.board().encoder(), number, header.Operation, result);
    return {{{"result", result}, {"output", output}}, text, 0};
}

tool::Invocation ParseProp(tool::ArgParser& parser) {
    uint32_t number = 0;
    uint32_t operation = 0;
    std::vector<std::string> values;
    std::optional<uint32_t> inputSize;
    std::optional<uint32_t> outputSize;
    parser.positional("NUMBER", number, "the property number, or its name (see below)")
        .names(tool::PropertyNames());
    parser.positional("OP", operation, "the operation code, or its name (see below)")
        .names(tool::OperationNames());
    parser.positionals("V1 V2 ...", values,
                       "up to six values, the words from byte 8 of the input record; negative "
                       "ones as 32-bit two's complement",
                       0, kMostValues);
    parser.option("--input-size N", inputSize,
                  "the input record's size word (bytes 2-3); default 20");
    parser.option("--output-size N", outputSize,
                  "the output size word of the request; default 32, the area's real size");
    parser.epilog(std::string("properties (numbers without a handler answer 0):\n") +
                  tool::NameRows(tool::PropertyNames()) + "\noperations:\n" +
                  tool::NameRows(tool::OperationNames(), true) + "\nresults:\n" +
                  tool::NameRows(tool::PropertyResultNames()));
    parser.done();

    PropertyInput header{};
    header.Size = parser.word16("--input-size", inputSize.value_or(kDefaultInputSize));
    header.Operation = parser.word16("OP", operation);
    std::array<uint32_t, kRecordWords> input{};
    std::memcpy(input.data(), &header, kFirstValueByte);
    for (size_t i = 0; i < values.size(); ++i)
        input[kFirstValueByte / 4 + i] = ValueWord(parser, values[i]);
    return tool::Invoke(PropArguments{number, header, values, input, outputSize}, RunProp);
}

const tool::Registrar kProp({"prop",
                             "prop NUMBER OP [V1 [V2 ...]] [--input-size N] [--output-size N]",
                             "PropertyCall: property NUMBER, operation OP, values from byte 8",
                             tool::UsesBoard::Yes, tool::Where::Everywhere,
                             tool::Settings::MayWrite, ParseProp});

}  // namespace
