/* A small kernel-mode DLL for the loader's and the port trap's tests. Its RUZIRU2 answers the
 * two setup calls a session makes, and its own function numbers run one port instruction of
 * each form, read through a pointer the loader must relocate, call both engine services, or
 * fault on purpose. The exported Fault* labels are the faulting instructions themselves, so a
 * test can name the offset the tool must report. */
#include <stdint.h>

__declspec(dllimport) uint32_t
    __stdcall EngDeviceIoControl(void* device, uint32_t code, void* input, uint32_t input_size,
                                 void* output, uint32_t output_size, uint32_t* returned);
__declspec(dllimport) void __stdcall EngMultiByteToUnicodeN(uint16_t* output, uint32_t max_bytes,
                                                            uint32_t* bytes_out, char* input,
                                                            uint32_t input_bytes);

enum {
    kGetContextSize = 0,
    kInitialise = 1,
    kPortForms = 0x100, /* + form: argument = port | value << 16 for the DX forms */
    kRelocatedRead = 0x200,
    kServices = 0x201,
    kFlagsAcrossPort = 0x202, /* argument: the flags to set before an `in` at a patchable site */
    kBranchIntoSite = 0x203,  /* argument: a port to read, or 0 to jump over the read */
    kOversizedConversion = 0x204,    /* EngMultiByteToUnicodeN into its stack, 0x7ffffffe bytes */
    kStateIntoConstant = 0x205,      /* EngDeviceIoControl writing the state into read-only data */
    kWriteValueDirectionSet = 0x206, /* a 64-byte settings write with DF set; argument: device */
    kWholeFunctions = 0x207,         /* argument: a port, written and read at each width */
    kFlagsAcrossWholeFunction = 0x208, /* kFlagsAcrossPort through a whole port function */
    kEcxAcrossWholeFunction = 0x209,   /* argument: held in ECX across a whole port function */
    kEnumerateModes = 10,              /* answers 2,000,000 modes */
    kFaults = 0x300,                   /* + fault */
};

/* Service calls a DLL may not make: an output far larger than the stack buffer it names, and
 * an output in the DLL's read-only data. */
static uint32_t OversizedConversion(void) {
    char name[] = "RefreshRate";
    uint16_t wide[16];
    uint32_t bytes = 0;
    EngMultiByteToUnicodeN(wide, 0x7ffffffeu, &bytes, name, 0x7ffffffeu);
    return bytes + wide[0];
}

static const uint32_t kReadOnlyState = 0;

static uint32_t StateIntoConstant(uint32_t device) {
    uint32_t returned = 0;
    return EngDeviceIoControl((void*)(uintptr_t)device, 0x232424, 0, 0, (void*)&kReadOnlyState, 4,
                              &returned);
}

/* A settings write of 64 bytes ("ProbeValue": 0, 1, ... 63) made with the direction flag set, as
 * a DLL that forgot a cld would: the service must not copy backwards. */
static uint32_t WriteValueDirectionSet(uint32_t device) {
    static const char kName[] = "ProbeValue";
    uint16_t request[68];
    uint8_t data[64];
    uint32_t returned = 0, status;
    for (int i = 0; i < 68; ++i)
        request[i] = 0;
    for (int i = 0; kName[i] != 0; ++i)
        request[i] = (uint8_t)kName[i];
    for (int i = 0; i < 64; ++i)
        data[i] = (uint8_t)i;
    request[64] = 64;
    request[66] = (uint16_t)(uintptr_t)data;
    request[67] = (uint16_t)((uintptr_t)data >> 16);
    __asm__ volatile("std" ::: "memory");
    status = EngDeviceIoControl((void*)(uintptr_t)device, 0x23240C, request, sizeof request, data,
                                sizeof data, &returned);
    __asm__ volatile("cld" ::: "memory");
    return status;
}

/* Port instructions with eax preset, so that a narrow `in` shows the bits it must keep. */
#define PRESET 0x12345678u
#define IN_DX(suffix, reg) \
    __asm__ volatile("in" suffix " %%dx, %%" reg : "=a"(v) : "0"(PRESET), "d"(port))
#define IN_IMM(suffix, reg) __asm__ volatile("in" suffix " $0x80, %%" reg : "=a"(v) : "0"(PRESET))
#define OUT_DX(suffix, reg) \
    __asm__ volatile("out" suffix " %%" reg ", %%dx" : : "a"(value), "d"(port))
#define OUT_IMM(suffix, reg) __asm__ volatile("out" suffix " %%" reg ", $0x80" : : "a"(value))

static uint32_t PortForm(uint32_t form, uint32_t argument) {
    uint32_t v = 0;
    const uint16_t port = (uint16_t)argument;
    const uint32_t value = (argument >> 16) * 0x10001u;
    switch (form) {
        case 0:
            IN_DX("b", "al");
            break;
        case 1:
            IN_DX("w", "ax");
            break;
        case 2:
            IN_DX("l", "eax");
            break;
        case 3:
            IN_IMM("b", "al");
            break;
        case 4:
            IN_IMM("w", "ax");
            break;
        case 5:
            IN_IMM("l", "eax");
            break;
        case 6:
            OUT_DX("b", "al");
            break;
        case 7:
            OUT_DX("w", "ax");
            break;
        case 8:
            OUT_DX("l", "eax");
            break;
        case 9:
            OUT_IMM("b", "al");
            break;
        case 10:
            OUT_IMM("w", "ax");
            break;
        case 11:
            OUT_IMM("l", "eax");
            break;
        default:
            return 0xFFFFFFFFu;
    }
    return v;
}

/* An absolute address in data: right only once the loader has moved it with the image. */
static const uint32_t kMarks[2] = {0x0BADF00Du, 0x600DF00Du};
static const uint32_t* volatile const kSecondMark = &kMarks[1];

/* Both services, several times over: a wrong calling convention on either side would leave
 * the stack pointer off by the arguments at every call. Each round adds the bytes converted,
 * the first character, and the miniport's status, bytes returned and board state byte. */
static uint32_t Services(uint32_t device) {
    char name[] = "RefreshRate";
    uint16_t wide[16];
    uint32_t total = 0;
    for (int i = 0; i < 8; ++i) {
        uint32_t bytes = 0, returned = 0, state = 0;
        EngMultiByteToUnicodeN(wide, sizeof wide, &bytes, name, 11);
        total += bytes + wide[0];
        total += EngDeviceIoControl((void*)(uintptr_t)device, 0x232424, 0, 0, &state, sizeof state,
                                    &returned);
        total += returned + state;
    }
    return total;
}

void FaultRead(void);
void FaultInvalid(void);
void FaultPrivileged(void);
void FaultDivide(void);
void FaultBreakpoint(void);
__asm__(
    ".text\n"
    ".globl _FaultRead\n_FaultRead:\n\tmovl 0x10, %eax\n\tret\n"
    ".globl _FaultInvalid\n_FaultInvalid:\n\tud2\n\tret\n"
    ".globl _FaultPrivileged\n_FaultPrivileged:\n\thlt\n\tret\n"
    ".globl _FaultDivide\n_FaultDivide:\n\txorl %ecx, %ecx\n\tdivl %ecx\n\tret\n"
    ".globl _FaultBreakpoint\n_FaultBreakpoint:\n\tint3\n\tret\n");

/* A port site of the form the loader patches (in, ret, padding), called with the flags the
 * argument gives (arithmetic flags and the direction flag); answers the flags after it. */
uint32_t FlagsAcrossPort(uint32_t flags);
__asm__(
    ".text\n"
    "_PatchableIn:\n\tinb %dx, %al\n\tret\n\tnop\n\tnop\n\tnop\n"
    ".globl _FlagsAcrossPort\n_FlagsAcrossPort:\n\tpushl 4(%esp)\n\tpopfl\n"
    "\tmovl $0x3C4, %edx\n\tcall _PatchableIn\n\tpushfl\n\tpopl %eax\n\tcld\n\tret\n");

/* A port site that looks patchable but is not: its jz lands on the `ret` a jump would cover. */
uint32_t BranchIntoSite(uint32_t port);
__asm__(
    ".text\n"
    "_SkippableIn:\n\ttestl %edx, %edx\n\tjz 2f\n\tinb %dx, %al\n2:\tret\n\tnop\n\tnop\n\tnop\n"
    ".globl _BranchIntoSite\n_BranchIntoSite:\n\tmovl 4(%esp), %edx\n\tmovl $0x12345600, %eax\n"
    "\tcall _SkippableIn\n\tret\n");

/* Whole port functions of the forms a compiler makes: the arguments loaded from the stack, the
 * port instruction, the return (cdecl, or stdcall's `ret imm16`). Whole16ReachedInside is also
 * reached by a jump to its second load. */
uint32_t WholeRead8(uint32_t port);
uint32_t __stdcall WholeRead16(uint32_t port);
uint32_t WholeRead32(uint32_t port);
void WholeWrite8(uint32_t port, uint32_t value);
void __stdcall WholeWrite16(uint32_t port, uint32_t value);
void WholeWrite32(uint32_t port, uint32_t value);
void Whole16ReachedInside(uint32_t port, uint32_t value);
__asm__(
    ".text\n"
    ".globl _WholeRead8\n_WholeRead8:\n\tmovl 4(%esp), %edx\n\tinb %dx, %al\n\tret\n"
    ".globl _WholeRead16@4\n_WholeRead16@4:\n\tmovzwl 4(%esp), %edx\n\tinw %dx, %ax\n\tret $4\n"
    ".globl _WholeRead32\n_WholeRead32:\n\tmovl 4(%esp), %edx\n\tinl %dx, %eax\n\tret\n"
    ".globl _WholeWrite8\n_WholeWrite8:\n\tmovl 4(%esp), %edx\n\tmovb 8(%esp), %al\n"
    "\toutb %al, %dx\n\tret\n"
    ".globl _WholeWrite16@8\n_WholeWrite16@8:\n\tmovl 8(%esp), %eax\n\tmovl 4(%esp), %edx\n"
    "\toutw %ax, %dx\n\tret $8\n"
    ".globl _WholeWrite32\n_WholeWrite32:\n\tmovl 4(%esp), %edx\n\tmovl 8(%esp), %eax\n"
    "\toutl %eax, %dx\n\tret\n\tnop\n\tnop\n\tnop\n\tnop\n"
    ".globl _Whole16ReachedInside\n_Whole16ReachedInside:\n\tmovl 4(%esp), %edx\n"
    "1:\tmovl 8(%esp), %eax\n\toutw %ax, %dx\n\tret\n\tnop\n\tnop\n\tnop\n\tnop\n"
    "_Whole16Inside:\n\tmovl 4(%esp), %edx\n\tjmp 1b\n");

/* FlagsAcrossPort through a whole port function. */
uint32_t FlagsAcrossWholeFunction(uint32_t flags);
__asm__(
    ".text\n"
    ".globl _FlagsAcrossWholeFunction\n_FlagsAcrossWholeFunction:\n\tpushl 4(%esp)\n\tpopfl\n"
    "\tpushl $0x3C4\n\tcall _WholeRead8\n\tleal 4(%esp), %esp\n\tpushfl\n\tpopl %eax\n"
    "\tcld\n\tret\n");

/* A caller that keeps a value in ECX across a whole port function, which never touches ECX (as
 * a compiler that sees the function's body may). Answers what ECX holds after the call. */
uint32_t EcxAcrossWholeFunction(uint32_t value);
__asm__(
    ".text\n"
    ".globl _EcxAcrossWholeFunction\n_EcxAcrossWholeFunction:\n\tmovl 4(%esp), %ecx\n"
    "\tpushl $0x3C4\n\tcall _WholeRead8\n\tleal 4(%esp), %esp\n\tmovl %ecx, %eax\n\tret\n");

/* Each width written to the port and read back: the sequencer's index keeps its low bits only,
 * so each read is the byte written. Answers the reads, a byte each. */
static uint32_t WholeFunctions(uint32_t port) {
    uint32_t reads = 0;
    WholeWrite8(port, 0x05);
    reads |= WholeRead8(port) & 0xFF;
    WholeWrite16(port, 0x0103);
    reads |= (WholeRead16(port) & 0xFF) << 8;
    WholeWrite32(port, 0x00000102);
    reads |= (WholeRead32(port) & 0xFF) << 16;
    Whole16ReachedInside(port, 0x0004);
    reads |= (WholeRead8(port) & 0xFF) << 24;
    return reads;
}

static void (*const kFaultSites[])(void) = {FaultRead, FaultInvalid, FaultPrivileged, FaultDivide,
                                            FaultBreakpoint};

/* RUZIRU2 itself, in assembly: functions 0x400 to 0x40E break the calling convention on
 * purpose, as a DLL built with a mistake would; any other goes to ProbeCall. */
int32_t __stdcall ProbeCall(void* context, uint32_t function, uint32_t argument, void* buffer);
__asm__(
    ".text\n"
    ".globl _RUZIRU2@16\n_RUZIRU2@16:\n"
    "\tmovl 8(%esp), %eax\n"
    "\tcmpl $0x400, %eax\n\tje 1f\n"
    "\tcmpl $0x401, %eax\n\tje 2f\n"
    "\tcmpl $0x402, %eax\n\tje 3f\n"
    "\tcmpl $0x403, %eax\n\tje 4f\n"
    "\tcmpl $0x404, %eax\n\tje 5f\n"
    "\tcmpl $0x405, %eax\n\tje 6f\n"
    "\tcmpl $0x406, %eax\n\tje 7f\n"
    "\tcmpl $0x407, %eax\n\tje 8f\n"
    "\tcmpl $0x408, %eax\n\tje 9f\n"
    "\tcmpl $0x409, %eax\n\tje 10f\n"
    "\tcmpl $0x40A, %eax\n\tje 12f\n"
    "\tcmpl $0x40B, %eax\n\tje 13f\n"
    "\tcmpl $0x40C, %eax\n\tje 14f\n"
    "\tcmpl $0x40D, %eax\n\tje 15f\n"
    "\tcmpl $0x40E, %eax\n\tje 16f\n"
    "\tjmp _ProbeCall@16\n"
    "1:\txorl %eax, %eax\n\tret\n"                           /* cdecl: the arguments left */
    "2:\txorl %eax, %eax\n\tret $12\n"                       /* three arguments removed */
    "3:\tmovl $0x1234, %ebp\n\txorl %eax, %eax\n\tret $16\n" /* EBP not restored */
    "4:\tstd\n\txorl %eax, %eax\n\tret $16\n"                /* the direction flag left set */
    "5:\txorl %eax, %eax\n\tmovl %eax, %gs\n\tret $16\n"     /* GS cleared */
    "6:\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n" /* x87 full */
    "\tmovl $8, %eax\n\tret $16\n"
    "7:\tcall 7b\n"                                                /* recursion without end */
    "8:\tjmp 8b\n"                                                 /* a loop without end */
    "9:\txorl %eax, %eax\n\tmovl %eax, %gs\n\tmovl (%eax), %eax\n" /* GS cleared, a fault */
    "10:\txorl %eax, %eax\n\tmovl %eax, %gs\n11:\tjmp 11b\n"       /* GS cleared, no end */
    "12:\tpushl %edi\n\tleal 24(%esp), %edi\n\tmovl $64, %ecx\n"   /* 256 bytes above its */
    "\tmovl $0x41414141, %eax\n\trep stosl\n\tpopl %edi\n"         /* arguments */
    "\txorl %eax, %eax\n\tret $16\n"
    "13:\tsubl $10000, %esp\n\tmovl $1, (%esp)\n\taddl $10000, %esp\n" /* a 10000-byte */
    "\txorl %eax, %eax\n\tret $16\n"                                   /* frame */
    /* SIGALRM (14) blocked by rt_sigprocmask (175), then a loop without end */
    "14:\tpushl $0\n\tpushl $0x2000\n\tmovl $175, %eax\n\txorl %ebx, %ebx\n"
    "\tmovl %esp, %ecx\n\txorl %edx, %edx\n\tmovl $8, %esi\n\tint $0x80\n17:\tjmp 17b\n"
    /* SIGALRM ignored by rt_sigaction (174, SIG_IGN), then a loop without end */
    "15:\tpushl $0\n\tpushl $0\n\tpushl $0\n\tpushl $0\n\tpushl $1\n\tmovl $174, %eax\n"
    "\tmovl $14, %ebx\n\tmovl %esp, %ecx\n\txorl %edx, %edx\n\tmovl $8, %esi\n"
    "\tint $0x80\n18:\tjmp 18b\n"
    /* pause (29) over and over: waiting for nothing, no port access */
    "16:\tmovl $29, %eax\n\tint $0x80\n\tjmp 16b\n");

int32_t __stdcall ProbeCall(void* context, uint32_t function, uint32_t argument, void* buffer) {
    (void)context;
    if (function == kGetContextSize) return 228;
    if (function == kInitialise) return 0x2010;
    if (function >= kPortForms && function < kPortForms + 0x100)
        return (int32_t)PortForm(function - kPortForms, argument);
    if (function == kRelocatedRead) return (int32_t)*kSecondMark;
    if (function == kServices) return (int32_t)Services(argument);
    if (function == kFlagsAcrossPort) return (int32_t)FlagsAcrossPort(argument);
    if (function == kBranchIntoSite) return (int32_t)BranchIntoSite(argument);
    if (function == kOversizedConversion) return (int32_t)OversizedConversion();
    if (function == kStateIntoConstant) return (int32_t)StateIntoConstant(argument);
    if (function == kWriteValueDirectionSet) return (int32_t)WriteValueDirectionSet(argument);
    if (function == kWholeFunctions) return (int32_t)WholeFunctions(argument);
    if (function == kFlagsAcrossWholeFunction) return (int32_t)FlagsAcrossWholeFunction(argument);
    if (function == kEcxAcrossWholeFunction) return (int32_t)EcxAcrossWholeFunction(argument);
    if (function == kEnumerateModes) return buffer == 0 ? 2000000 : 0;
    if (function >= kFaults && function < kFaults + sizeof kFaultSites / sizeof kFaultSites[0]) {
        kFaultSites[function - kFaults]();
        return 0;
    }
    return -1;
}
