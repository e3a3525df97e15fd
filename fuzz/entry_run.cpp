/*
 * Decodes one input in a fixed order, board setup first, then one byte whose low bit picks
 * initialisation, then calls, so changing what one stage reads shifts the meaning of the bytes
 * after it.
 */
#include "fuzz/entry_run.h"

#include "board/board.h"
#include "board/miniport.h"
#include "fuzz/byte_reader.h"
#include "fuzz/entry_board.h"
#include "fuzz/entry_calls.h"

namespace fuzz {

EntryOutcome RunEntryInput(const uint8_t* data, size_t size, loader::Library& library) {
    ByteReader in(data, size);
    BoardSetup setup = DecodeBoard(in);
    const bool initialise = (in.u8() & 1) == 0;

    board::Board board(setup.options);
    for (StoredValue& value : setup.values)
        board.miniport().store().put_unsaved(value.name, std::move(value.bytes));
    auto attachment = board.attach();

    EntryRun run(board, library);
    EntryOutcome outcome;
    if (initialise) outcome.failure = run.initialise();
    // Limits are checked only between steps, so the last step may pass the time budget.
    while (outcome.failure.empty() && !in.empty() && run.calls() < kMaxCalls &&
           board.now_ns() < kRunBudgetNs)
        outcome.failure = run.step(in);
    outcome.calls = run.calls();
    outcome.slowest_call_ns = run.slowest_call_ns();
    outcome.virtual_ns = board.now_ns();
    return outcome;
}

}  // namespace fuzz
