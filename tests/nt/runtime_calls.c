/* The DLL's own memcpy, memset, memmove and 64-bit division, checked against written-out
 * results in a Windows program that, like the DLL, links no C runtime and no compiler library:
 * every call below can only reach the DLL's own code. Writes one line per failure to the
 * console and exits with 0 when every check held. */
#include <stddef.h>
#include <stdint.h>
#include <windows.h>

void* memcpy(void* destination, const void* source, size_t count);
void* memset(void* destination, int value, size_t count);
void* memmove(void* destination, const void* source, size_t count);
uint64_t __udivdi3(uint64_t dividend, uint64_t divisor);

static int g_failures;

typedef struct Quotient {
    uint64_t Dividend;
    uint64_t Divisor;
    uint64_t Quotient;
} Quotient;

static const Quotient kQuotients[] = {
    {0x0000000000000000ULL, 0x0000000000000001ULL, 0x0000000000000000ULL},
    {0x0000000000000001ULL, 0x0000000000000001ULL, 0x0000000000000001ULL},
    /* No caller divides by zero; the helper answers all ones rather than trapping. */
    {0x0000000000003039ULL, 0x0000000000000000ULL, 0xFFFFFFFFFFFFFFFFULL},
    {0xFFFFFFFFFFFFFFFFULL, 0x0000000000000001ULL, 0xFFFFFFFFFFFFFFFFULL},
    {0xFFFFFFFFFFFFFFFFULL, 0xFFFFFFFFFFFFFFFFULL, 0x0000000000000001ULL},
    {0xFFFFFFFFFFFFFFFEULL, 0xFFFFFFFFFFFFFFFFULL, 0x0000000000000000ULL},
    {0xFFFFFFFFFFFFFFFFULL, 0x0000000100000000ULL, 0x00000000FFFFFFFFULL},
    {0xFFFFFFFFFFFFFFFFULL, 0x00000000FFFFFFFFULL, 0x0000000100000001ULL},
    {0x8000000000000000ULL, 0x0000000000000003ULL, 0x2AAAAAAAAAAAAAAAULL},
    /* The line period's step of the GTF: 1,200,000,000 x width over the clock in kHz. */
    {0x00000218711A0000ULL, 0x0000000000006257ULL, 0x0000000005747984ULL},
    {0x0000047821397400ULL, 0x0000000000000FA0ULL, 0x0000000049396C20ULL},
    {0x123456789ABCDEF0ULL, 0x0000000000001234ULL, 0x00010004C016906BULL},
    {0x8000000000000000ULL, 0x8000000000000001ULL, 0x0000000000000000ULL},
    {0x00000000FFFFFFFFULL, 0x0000000100000000ULL, 0x0000000000000000ULL},
    {0x8AC7230489E80000ULL, 0x000000003B9ACA07ULL, 0x00000002540BE3BAULL},
};

static void Print(const char* text) {
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, (DWORD)lstrlenA(text), &written, NULL);
}

static void Check(int held, const char* what) {
    if (!held) {
        ++g_failures;
        Print("FAIL ");
        Print(what);
        Print("\n");
    }
}

/* Through pointers the compiler cannot see through, so that the calls are not inlined. */
static void* (*volatile g_copy)(void*, const void*, size_t) = memcpy;
static void* (*volatile g_fill)(void*, int, size_t) = memset;
static void* (*volatile g_move)(void*, const void*, size_t) = memmove;

static void Fill(unsigned char* bytes, size_t count) {
    size_t i;
    for (i = 0; i < count; ++i)
        bytes[i] = (unsigned char)(i + 1);
}

static int Holds(const unsigned char* bytes, const char* expected, size_t count) {
    size_t i;
    for (i = 0; i < count; ++i)
        if (bytes[i] != (unsigned char)expected[i]) return 0;
    return 1;
}

/* The process's entry; named so that the compiler adds no call to a runtime's start-up. */
void __stdcall Start(void) {
    unsigned char bytes[12];
    char what[] = "quotient of case 00";
    size_t i;

    for (i = 0; i < sizeof(kQuotients) / sizeof(kQuotients[0]); ++i) {
        const Quotient* q = &kQuotients[i];
        what[sizeof(what) - 3] = (char)('0' + i / 10);
        what[sizeof(what) - 2] = (char)('0' + i % 10);
        Check(__udivdi3(q->Dividend, q->Divisor) == q->Quotient, what);
    }

    Fill(bytes, sizeof(bytes));
    Check(g_copy(bytes, bytes + 6, 4) == bytes, "memcpy returns its destination");
    Check(Holds(bytes, "\7\10\11\12\5\6\7\10\11\12\13\14", 12), "memcpy copies 4 bytes, no more");
    Check(g_fill(bytes + 2, 0x1AB, 3) == bytes + 2, "memset returns its destination");
    Check(Holds(bytes, "\7\10\xAB\xAB\xAB\6\7\10\11\12\13\14", 12),
          "memset stores the value's low byte over 3 bytes, no more");
    Check(g_copy(bytes, bytes + 1, 0) == bytes && bytes[0] == 7, "memcpy of 0 bytes");

    /* Overlapping moves, both ways: every byte arrives as it was before the move. */
    Fill(bytes, sizeof(bytes));
    Check(g_move(bytes + 2, bytes, 8) == bytes + 2, "memmove returns its destination");
    Check(Holds(bytes, "\1\2\1\2\3\4\5\6\7\10\13\14", 12), "memmove up over itself");
    Fill(bytes, sizeof(bytes));
    g_move(bytes, bytes + 3, 8);
    Check(Holds(bytes, "\4\5\6\7\10\11\12\13\11\12\13\14", 12), "memmove down over itself");
    Fill(bytes, sizeof(bytes));
    g_move(bytes + 4, bytes + 4, 4);
    Check(Holds(bytes, "\1\2\3\4\5\6\7\10\11\12\13\14", 12), "memmove onto itself");

    Print(g_failures == 0 ? "passed: 0 failed\n" : "FAILED\n");
    ExitProcess(g_failures == 0 ? 0 : 1);
}
