// Makes a virtual board, attaches it and runs GetContextSize and Initialise as a display
// driver does; exits 0 when Initialise reports success.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "board/board.h"
#include "ruziru/ruziru.h"

int main() {
    board::Board board;
    auto attachment = board.attach();

    const int32_t size = RUZIRU2(nullptr, RuziruGetContextSize, 0, nullptr);
    if (size != static_cast<int32_t>(sizeof(TimingContext))) {
        std::fprintf(stderr, "GetContextSize returned %d, the record has %zu bytes\n", size,
                     sizeof(TimingContext));
        return 1;
    }

    auto context = std::make_unique<TimingContext>();
    InitRecord init{0, 0, board::Board::kMiniportHandle, 0};
    const int32_t initialised = RUZIRU2(context.get(), RuziruInitialise, 0, &init);
    if (initialised != RuziruInitialised || context->Magic != RUZIRU_CONTEXT_MAGIC) {
        std::fprintf(stderr, "Initialise returned %d, magic 0x%08X\n", initialised,
                     static_cast<unsigned>(context->Magic));
        return 1;
    }
    std::printf("context %d bytes, Initialise %d\n", size, initialised);
    return 0;
}
