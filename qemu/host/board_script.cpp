#include "board_script.h"

#include "board/board.h"
#include "call_script.h"
#include "pc_parts_checks.h"
#include "platform/platform.h"
#include "timer_checks.h"

namespace ruziru_qemu {

namespace {

struct BoardOutput {
    board::Board& board;
    std::string pending;
    std::vector<std::string> lines;
    std::vector<size_t> step_starts;  // the trace length when each step began
};

// Text may come in pieces of any size: what has no newline yet waits in pending for the next call.
void WriteText(void* self, const char* text, uint32_t length) {
    auto& out = *static_cast<BoardOutput*>(self);
    out.pending.append(text, length);
    for (size_t end; (end = out.pending.find('\n')) != std::string::npos;) {
        out.lines.push_back(out.pending.substr(0, end));
        out.pending.erase(0, end + 1);
    }
}

// The platform has no 16-bit read: the checks' one goes to the attached board directly.
uint16_t BoardRead16(uint16_t port) {
    return static_cast<uint16_t>(board::Board::attached()->in(port, 16));
}

void (*g_step_hook)(uint32_t) = nullptr;
board::Board* g_running = nullptr;  // the board that runs the script now

void StepBegins(void* self, uint32_t step) {
    if (g_step_hook != nullptr) g_step_hook(step);
    auto& out = *static_cast<BoardOutput*>(self);
    // A step number that was skipped gets the same start as this one, and so ends up with no
    // accesses.
    out.step_starts.resize(step + 1, out.board.trace().recorded().size());
}

}  // namespace

void SetStepHook(void (*hook)(uint32_t step)) {
    g_step_hook = hook;
}

void StopBoardTrace() {
    if (g_running != nullptr) g_running->trace().set_recording(false);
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
    struct Running {
        explicit Running(board::Board& b) { g_running = &b; }
        ~Running() { g_running = nullptr; }
    } running(board);
    BoardOutput out{board, {}, {}, {}};
    const ScriptOutput output{&out, WriteText, StepBegins};
    RunCallScript(output, board::Board::kMiniportHandle, RUZIRU2);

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
    // The timer checks and the PC parts' after the script, through the platform functions as
    // the library's accesses go, but not traced: they are the machine's, not the library's.
    board.trace().set_recording(false);
    RunTimerChecks(output, {PortRead8, PortWrite8});
    if (!out.lines.empty()) run.timer_checks = out.lines.back();
    RunPcPartsChecks(output, {PortRead8, PortWrite8, BoardRead16});
    if (!out.lines.empty()) run.pc_parts_checks = out.lines.back();
    return run;
}

}  // namespace ruziru_qemu
