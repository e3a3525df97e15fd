/* Loads ruziru.dll the way a display driver would find it (by file name, then RUZIRU2 by name)
 * and makes the calls that reach no hardware, checking each result and that every call leaves
 * the stack pointer where it was: RUZIRU2 is __stdcall, so it removes its own arguments.
 * Prints one line per call; exits 0 when every check held. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "ruziru/ruziru.h"

typedef struct Call {
    void* Context;
    uint32_t Function;
    uint32_t Argument;
    void* Buffer;
    RuziruEntryPoint Entry;
} Call;

/* The arguments are pushed here by hand, so that the compiler cannot restore the stack pointer
 * after the call on the callee's behalf: what comes back is what the callee left. */
static int32_t CallEntry(const Call* call, int* stackKept) {
    uint32_t before;
    uint32_t after;
    int32_t result;
    __asm__ __volatile__(
        "movl %%esp, %%esi\n\t"
        "pushl 12(%%ebx)\n\t"
        "pushl 8(%%ebx)\n\t"
        "pushl 4(%%ebx)\n\t"
        "pushl (%%ebx)\n\t"
        "call *16(%%ebx)\n\t"
        "movl %%esp, %%edi\n\t"
        "movl %%esi, %%esp"
        : "=a"(result), "=S"(before), "=D"(after)
        : "b"(call)
        : "ecx", "edx", "memory", "cc");
    *stackKept = before == after;
    return result;
}

static int g_failures;

static void Expect(RuziruEntryPoint entry, const char* what, void* context, uint32_t function,
                   uint32_t argument, void* buffer, int32_t expected) {
    Call call;
    int stackKept = 0;
    int32_t result;
    call.Context = context;
    call.Function = function;
    call.Argument = argument;
    call.Buffer = buffer;
    call.Entry = entry;
    result = CallEntry(&call, &stackKept);
    if (result != expected || !stackKept) ++g_failures;
    printf("%-4s %s, function 0x%X: %ld (expected %ld), stack pointer %s\n",
           result == expected && stackKept ? "ok" : "FAIL", what, (unsigned)function, (long)result,
           (long)expected, stackKept ? "kept" : "MOVED");
}

int main(void) {
    /* Untagged: a context the caller allocated and never initialised. */
    static unsigned char untagged[RuziruContextBytes32];
    static unsigned char zeroes[RuziruContextBytes32];
    static uint32_t buffer[64];
    static const uint32_t unsupported[] = {11, 0x0FFF, RuziruExtendedFirst, 0x1003};
    HMODULE image = LoadLibraryA("ruziru.dll");
    RuziruEntryPoint entry;
    uint32_t function;
    size_t i;

    if (image == NULL) {
        printf("FAIL LoadLibrary(ruziru.dll): error %lu\n", (unsigned long)GetLastError());
        return 1;
    }
    entry = (RuziruEntryPoint)GetProcAddress(image, "RUZIRU2");
    if (entry == NULL) {
        printf("FAIL GetProcAddress(RUZIRU2): error %lu\n", (unsigned long)GetLastError());
        return 1;
    }

    /* The first call fills the function table, whatever its number. */
    Expect(entry, "first call, null context", NULL, RuziruReserved9, 0, buffer, RuziruFailed);
    Expect(entry, "GetContextSize, null context", NULL, RuziruGetContextSize, 0, NULL,
           RuziruContextBytes32);
    for (i = 0; i < sizeof(unsupported) / sizeof(unsupported[0]); ++i)
        Expect(entry, "no such function", untagged, unsupported[i], 0, buffer, RuziruNotSupported);
    for (function = RuziruGetAdapterInfo; function <= RuziruEnumerateModes; ++function) {
        Expect(entry, "null context", NULL, function, 0, buffer, RuziruFailed);
        Expect(entry, "untagged context", (TimingContext*)untagged, function, 0, buffer,
               RuziruFailed);
    }
    Expect(entry, "PropertyCall, property 21", untagged, RuziruPropertyCall, 21, buffer,
           ResultNotAvailable);

    if (memcmp(untagged, zeroes, sizeof(untagged)) != 0) {
        ++g_failures;
        printf("FAIL the untagged context was written to\n");
    }
    printf("%s: %d failed\n", g_failures == 0 ? "passed" : "FAILED", g_failures);
    return g_failures == 0 ? 0 : 1;
}
