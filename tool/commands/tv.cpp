// tv CODE OP [VALUE]: TvControl with an input record holding OP and VALUE and a result word
// pre-filled with 0xCDCD, so that a word the library did not write shows as 52685.
#include <fmt/format.h>

#include <optional>

#include "arg_parser.h"
#include "board/board.h"
#include "board/tv_encoder.h"
#include "command.h"
#include "help_text.h"
#include "names.h"
#include "session.h"

namespace {

constexpr uint16_t kUntouchedWord = 0xCDCD;
constexpr uint32_t kLastCode = 11;
constexpr uint32_t kReservedCode = 10;

// Why TvControl refused, by the rules it follows: no encoder, no such code, the reserved code,
// or a set of a code that only answers gets. The tool always passes a result word, so a get is
// never refused for the want of one.
std::string RefusalReason(const TimingContext& context, uint32_t code, uint16_t operation) {
    if ((context.DisplayFlags & RUZIRU_DISPLAY_TV_ENCODER) == 0)
        return "no TV encoder answered at Initialise, so every code is refused";
    if (code > kLastCode) return fmt::format("there is no code above {}", kLastCode);
    if (code == kReservedCode) return "code 10 is reserved: every operation is refused";
    if (operation != 0 && (code == 0 || code == 2 || code == 3 || code == 4))
        return fmt::format("code {} only answers a get (operation 0)", code);
    return "the library gave no reason the tool knows of";
}

// Where a get's answer comes from. Most codes answer what the library keeps in the context,
// which is what it asked of the encoder, not what the encoder holds: an encoder that refused
// the writes holds something else.
std::string AnswerSource(uint32_t code) {
    switch (code) {
        case 0:
        case 2:
            return "a constant of the library";
        case 1:
            return "the library's setting TvOverride.Enabled, not read from the encoder";
        case 3:
            return "the encoder's connection sensing, run for this get";
        case 4:
            return "the monitor sensing of Initialise (DisplayFlags bit 0)";
        case 5:
            return "the library's setting TvOverride.Brightness, not read from the encoder";
        case 6:
            return "the library's setting TvOverride.Flicker, not read from the encoder";
        case 7:
            return "the library's setting, bit 7 of TvOverride.OutputControl, not read from the "
                   "encoder";
        case 8:
            return "the library's setting TvOverride.FormatCode, not read from the encoder";
        case 9:
            return "the library's setting TvOverride.PositionX and PositionY, not read from the "
                   "encoder";
        default:  // 11
            return "the library's setting TvOverrideActive, not read from the encoder";
    }
}

// What the encoder holds when it refused writes: the answer of a setting is then not what the
// encoder does.
std::string EncoderDisagrees(board::TvEncoder& encoder) {
    if (!encoder.present() || encoder.refused_writes() == 0) return {};
    return fmt::format(
        "the encoder did not acknowledge {} register write{}: what it holds may differ "
        "(register 8 = {:#04x})\n",
        encoder.refused_writes(), encoder.refused_writes() == 1 ? "" : "s",
        encoder.registers()[board::TvEncoder::kOutputRegister]);
}

struct TvArguments {
    uint32_t code = 0;
    TvControlInput input{};
};

tool::CommandResult RunTv(tool::Session& session, const TvArguments& arguments) {
    const uint32_t code = arguments.code;
    TvControlInput input = arguments.input;
    uint16_t word = kUntouchedWord;
    TvControlRequest request{&input, &word};
    int32_t result = session.Call(RuziruTvControl, code, &request);
    bool refused = result == static_cast<int32_t>(RUZIRU_TV_REFUSED);
    tool::CommandResult out{
        {{"result", result}, {"value", word}},
        fmt::format("TvControl code {} operation {} value {:#06x}: {}{}\n"
                    "result word: {:#06x}{}\n",
                    code, input.Operation, input.Value, result, refused ? " (refused)" : "", word,
                    word == kUntouchedWord ? " (not written)" : ""),
        refused ? 1 : 0};
    if (refused) {
        const std::string reason = RefusalReason(*session.context(), code, input.Operation);
        out.json["refused"] = reason;
        out.text += "refused: " + reason + "\n";
    } else if (input.Operation == 0) {
        const std::string source = AnswerSource(code);
        out.json["answer_is"] = source;
        out.text += "the answer is " + source + "\n";
        if (code != 0 && code != 2 && code != 3 && code != 4)
            out.text += EncoderDisagrees(session.board().encoder());
    }
    return out;
}

tool::Invocation ParseTv(tool::ArgParser& parser) {
    uint32_t code = 0;
    uint32_t operation = 0;
    std::optional<uint32_t> value;
    parser.positional("CODE", code, "the TvControl code, 0 to 11, or its name (see below)")
        .names(tool::TvCodeNames());
    parser.positional("OP", operation, "the operation: 0 or get, 1 or set")
        .names(tool::TvOperationNames());
    parser.positional("VALUE", value, "the 16-bit value of a set (default 0)");
    parser.epilog(
        std::string("codes:\n") + tool::NameRows(tool::TvCodeNames()) +
        "\nresult: 1 when done, 65535 (0xFFFF) when refused (the output says why: no "
        "encoder, no such\ncode, code 10, or a set of code 0, 2, 3 or 4). A get writes "
        "the result word, which reads\n52685 (0xCDCD) when untouched. A set of codes 1 "
        "and 5 to 9 changes the override's settings;\nthe encoder takes them only while "
        "the override is on (tv override set 1).\nA get answers the override's settings as "
        "the library keeps them, not what the encoder\nholds; the output says where "
        "an answer comes from.\n\nexit status: 1 when refused.\n");
    parser.done();

    TvControlInput input{0, parser.word16("OP", operation),
                         parser.word16("VALUE", value.value_or(0))};
    return tool::Invoke(TvArguments{code, input}, RunTv);
}

const tool::Registrar kTv({"tv", "tv CODE OP [VALUE]",
                           "TvControl: TV override code CODE, operation OP (0 get, 1 set)",
                           tool::UsesBoard::Yes, tool::Where::Everywhere, tool::Settings::MayWrite,
                           ParseTv});

}  // namespace
