// tv CODE OP [VALUE]: TvControl with an input record holding OP and VALUE and a result word
// pre-filled with 0xCDCD, so that a word the library did not write shows as 52685.
#include <fmt/format.h>

#include <optional>

#include "arg_parser.h"
#include "command.h"
#include "help_text.h"
#include "names.h"
#include "session.h"

namespace {

constexpr uint16_t kUntouchedWord = 0xCDCD;

tool::CommandResult RunTv(tool::Session& session, const tool::Args& args) {
    tool::ArgParser parser("tv", args);
    uint32_t code = 0;
    uint32_t operation = 0;
    std::optional<uint32_t> value;
    parser.positional("CODE", code, "the TvControl code, 0 to 11, or its name (see below)")
        .names(tool::TvCodeNames());
    parser.positional("OP", operation, "the operation: 0 or get, 1 or set")
        .names(tool::TvOperationNames());
    parser.positional("VALUE", value, "the 16-bit value of a set (default 0)");
    parser.epilog(std::string("codes:\n") + tool::NameRows(tool::TvCodeNames()) +
                  "\nresult: 1 when done, 65535 (0xFFFF) when refused. A get writes the result "
                  "word,\nwhich reads 52685 (0xCDCD) when untouched.\n");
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
