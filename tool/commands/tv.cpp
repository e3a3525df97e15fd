// tv CODE OP [VALUE]: TvControl with an input record holding OP and VALUE and a result word
// pre-filled with 0xCDCD, so that a word the library did not write shows as 52685.
#include <fmt/format.h>

#include <optional>

#include "arg_parser.h"
#include "command.h"
#include "session.h"

namespace {

constexpr uint16_t kUntouchedWord = 0xCDCD;

tool::CommandResult RunTv(tool::Session& session, const tool::Args& args) {
    tool::ArgParser parser("tv", args);
    uint32_t code = 0;
    uint32_t operation = 0;
    std::optional<uint32_t> value;
    parser.positional("CODE", code);
    parser.positional("OP", operation);
    parser.positional("VALUE", value);
    parser.done();

    TvControlInput input{0, parser.word16("OP", operation),
                         parser.word16("VALUE", value.value_or(0))};
    uint16_t word = kUntouchedWord;
    TvControlRequest request{&input, &word};
    int32_t result = session.Call(RuziruTvControl, code, &request);
    bool refused = result == static_cast<int32_t>(RUZIRU_TV_REFUSED);
    return {{{"result", result}, {"value", word}},
            fmt::format("TvControl code {} operation {} value {:#06x}: {}{}\nresult word: "
                        "{:#06x}{}\n",
                        code, input.Operation, input.Value, result, refused ? " (refused)" : "",
                        word, word == kUntouchedWord ? " (not written)" : ""),
            refused ? 1 : 0};
}

const tool::Registrar kTv({"tv", "tv CODE OP [VALUE]",
                           "TvControl: TV override code CODE, operation OP (0 get, 1 set)",
                           tool::UsesBoard::Yes, tool::Where::Everywhere, RunTv});

}  // namespace
