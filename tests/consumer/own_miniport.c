/* A miniport of the program's own in front of the virtual board: this program defines only
 * EngDeviceIoControl, and takes the other six platform functions from the board's binding. It
 * answers the board state requests itself and passes everything else on to the board's
 * miniport. Exits 0 when Initialise succeeds with both of them answering, on the board's ports. */
#include <stdio.h>
#include <string.h>

#include <ruziru/board.h>
#include <ruziru/platform.h>
#include <ruziru/ruziru.h>

static RuziruBoard* board;
static unsigned own, passed_on;
static uint32_t state;

uint32_t RUZIRU_ENGINE_CALL EngDeviceIoControl(void* device, uint32_t code, void* input,
                                               uint32_t inputSize, void* output,
                                               uint32_t outputSize, uint32_t* bytesReturned) {
    if (code == RUZIRU_MINIPORT_WRITE_STATE && inputSize >= 4) {
        ++own;
        memcpy(&state, input, 4);
        *bytesReturned = 0;
        return 0;
    }
    if (code == RUZIRU_MINIPORT_READ_STATE && outputSize >= 4) {
        ++own;
        memcpy(output, &state, 4);
        *bytesReturned = 4;
        return 0;
    }
    ++passed_on;
    return RuziruBoardMiniportRequest(board, device, code, input, inputSize, output, outputSize,
                                      bytesReturned);
}

int main(void) {
    static TimingContext context;
    RuziruBoardError error;
    InitRecord init = {0, 0, RUZIRU_BOARD_MINIPORT_HANDLE, 0};
    int32_t result;
    if (RuziruBoardCreate(NULL, 0, &board, &error) != RuziruBoardOk ||
        RuziruBoardAttach(board, &error) != RuziruBoardOk) {
        fprintf(stderr, "error: %s\n", error.Message);
        return 1;
    }
    result = RUZIRU2(&context, RuziruInitialise, 0, &init);
    printf("Initialise %d: %u requests answered here, %u passed on, %llu port accesses\n",
           (int)result, own, passed_on, (unsigned long long)RuziruBoardPortAccesses(board));
    if (result != RuziruInitialised || own == 0 || passed_on == 0 ||
        RuziruBoardPortAccesses(board) == 0)
        return 1;
    return RuziruBoardDestroy(board, &error) == RuziruBoardOk ? 0 : 1;
}
