#include "board_script.h"

#include "board/board.h"
#include "call_script.h"

namespace ruziru_qemu {

namespace {

struct BoardOutput {
    board::Board& board;
    std::string pending;
    std::vector<std::string> lines;
    std::vector<size_t> step_starts;  // the trace length when each step began
};

void WriteText(void* self, const char* text, uint32_t length) {
    auto& out = *static_cast<BoardOutput*>(self);
    out.pending.append(text, length);
    for (size_t end; (end = out.pending.find('\n')) != std::string::npos;) {
        out.lines.push_back(out.pending.substr(0, end));
        out.pending.erase(0, end + 1);
    }
}

void (*g_step_hook)(uint32_t) = nullptr;

void StepBegins(void* self, uint32_t step) {
    if (g_step_hook != nullptr) g_step_hook(step);
    auto& out = *static_cast<BoardOutput*>(self);
    out.step_starts.resize(step + 1, out.board.trace().recorded().size());
}

}  // namespace

void SetStepHook(void (*hook)(uint32_t step)) {
    g_step_hook = hook;
}

board::BoardOptions QemuLikeBoard() {
    board::BoardOptions options;
    options.tv_encoder = false;
    options.monitor = false;
    options.power_on = board::PowerOn::Text;
    options.record_mode_sets = true;
    options.numbers.emplace_back(kTvGroupName, kTvGroupMonitorModes);
    return options;
}

ScriptRun RunScriptOnBoard(const board::BoardOptions& options) {
    board::Board board(options);
    auto attachment = board.attach();
    board.trace().set_recording(true);
    BoardOutput out{board, {}, {}, {}};
    RunCallScript(ScriptOutput{&out, WriteText, StepBegins}, board::Board::kMiniportHandle,
                  RUZIRU2);

    ScriptRun run;
    run.lines = std::move(out.lines);
    const auto& recorded = board.trace().recorded();
    uint32_t step = 0;
    for (size_t i = 0; i < recorded.size(); ++i) {
        while (step + 1 < out.step_starts.size() && i >= out.step_starts[step + 1])
            ++step;
        const board::PortAccess& a = recorded[i];
        run.accesses.push_back({step, a.write, a.bits, a.port, a.value});
    }
    return run;
}

}  // namespace ruziru_qemu
