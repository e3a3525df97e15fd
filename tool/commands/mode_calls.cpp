// reapply, disable: ReapplyMode and DisableMode on the script's context.
#include <fmt/format.h>

#include "arg_parser.h"
#include "command.h"
#include "json_records.h"
#include "session.h"

namespace {

// Passes two mode calls to the library through the session and prints what they return. Both
// handlers end with exit status 0 whatever the result, so a refusal shows only in the printed
// number and the JSON.
tool::CommandResult RunReapply(tool::Session& session) {
    // Zeroed first, so a field the call leaves alone prints as 0 and not as stack garbage.
    ModeRequest request{};
    const int32_t result = session.Call(RuziruReapplyMode, 0, &request);
    return {{{"result", result}, {"request", tool::RequestJson(request)}},
            fmt::format("ReapplyMode: {}\nrequest {}\n", result, tool::RequestText(request)),
            0};
}

tool::CommandResult RunDisable(tool::Session& session) {
    // This call carries no request, hence the size of 0 and the null pointer.
    const int32_t result = session.Call(RuziruDisableMode, 0, nullptr);
    return {{{"result", result}}, fmt::format("DisableMode: {}\n", result), 0};
}

tool::Invocation ParseReapply(tool::ArgParser&) {
    return tool::Invoke(RunReapply);
}

tool::Invocation ParseDisable(tool::ArgParser&) {
    return tool::Invoke(RunDisable);
}

// Both act on the mode an earlier script line set.
const tool::Registrar kReapply({"reapply", "reapply",
                                "ReapplyMode with a request buffer: the current mode again",
                                tool::UsesBoard::Yes, tool::Where::ScriptOnly,
                                tool::Settings::MayWrite, ParseReapply});
// Marked MayWrite like reapply, and kept to scripts for the same reason.
const tool::Registrar kDisable({"disable", "disable", "DisableMode", tool::UsesBoard::Yes,
                                tool::Where::ScriptOnly, tool::Settings::MayWrite, ParseDisable});

}  // namespace
