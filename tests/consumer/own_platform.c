/* A display driver's own platform under the library: the seven functions of ruziru/platform.h
 * defined here, in C, with nothing of the virtual board. The ports are an empty bus and the
 * miniport keeps only the board state byte and answers no settings value, so that Initialise
 * takes every default. Built with the library alone; exits 0 when Initialise succeeds and the
 * library called the miniport through these definitions. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <ruziru/platform.h>
#include <ruziru/ruziru.h>

static unsigned requests;
static uint32_t state;

uint8_t PortRead8(uint16_t port) {
    (void)port;
    return 0xFF;
}
void PortWrite8(uint16_t port, uint8_t value) {
    (void)port;
    (void)value;
}
void PortWrite16(uint16_t port, uint16_t value) {
    (void)port;
    (void)value;
}
uint32_t PortRead32(uint16_t port) {
    (void)port;
    return 0xFFFFFFFFu;
}
void PortWrite32(uint16_t port, uint32_t value) {
    (void)port;
    (void)value;
}

uint32_t RUZIRU_ENGINE_CALL EngDeviceIoControl(void* device, uint32_t code, void* input,
                                               uint32_t inputSize, void* output,
                                               uint32_t outputSize, uint32_t* bytesReturned) {
    (void)device;
    ++requests;
    *bytesReturned = 0;
    if (code == RUZIRU_MINIPORT_WRITE_STATE && input != NULL && inputSize >= 4) {
        memcpy(&state, input, 4);
        return 0;
    }
    if (code == RUZIRU_MINIPORT_READ_STATE && output != NULL && outputSize >= 4) {
        memcpy(output, &state, 4);
        *bytesReturned = 4;
        return 0;
    }
    return 0xC0000034u; /* no such value */
}

void RUZIRU_ENGINE_CALL EngMultiByteToUnicodeN(uint16_t* output, uint32_t maxBytes,
                                               uint32_t* bytesOut, char* input,
                                               uint32_t inputBytes) {
    uint32_t units = maxBytes / 2 < inputBytes ? maxBytes / 2 : inputBytes;
    uint32_t i;
    for (i = 0; i < units; ++i)
        output[i] = (unsigned char)input[i];
    *bytesOut = units * 2;
}

int main(void) {
    InitRecord init = {0, 0, 1, 0};
    const int32_t size = RUZIRU2(NULL, RuziruGetContextSize, 0, NULL);
    TimingContext* context;
    int32_t result;
    if (size != (int32_t)sizeof(TimingContext)) {
        fprintf(stderr, "GetContextSize returned %d, the record has %u bytes\n", (int)size,
                (unsigned)sizeof(TimingContext));
        return 1;
    }
    context = (TimingContext*)calloc(1, (size_t)size);
    if (context == NULL) return 1;
    result = RUZIRU2(context, RuziruInitialise, 0, &init);
    printf("Initialise %d with the driver's own platform, %u miniport requests\n", (int)result,
           requests);
    free(context);
    return result == RuziruInitialised && requests > 0 ? 0 : 1;
}
