/* ruziru: the seven functions the library calls and its caller defines.
 *
 * The library reaches the outside only through these: five port functions for the board's
 * registers and the interval timer, and two services of the graphics engine, one to send a
 * control request to the video miniport and one to turn a value name into UTF-16. Whatever
 * links the library defines all seven, with C linkage and exactly these prototypes: the
 * display driver's environment (on Windows NT the engine exports the two services and the
 * port functions are in/out instructions), the virtual board's binding (libruziru_board_platform,
 * which routes each call to the board attached to the process), or a program of its own.
 *
 * Each is called only from within a RUZIRU2 call, on the caller's thread. None may fail in a
 * way the library sees except EngDeviceIoControl, through its result; none may call RUZIRU2.
 * Plain C99, so that a driver written in C can include it as it is. */
#ifndef RUZIRU_PLATFORM_H
#define RUZIRU_PLATFORM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The engine's services follow its calling convention: __stdcall on i386, where the service
 * removes its own arguments from the stack (a definition without it leaves the library's stack
 * pointer off after every call). The port functions use the compiler's default convention
 * (cdecl on i386). Other targets have a single convention. */
#if defined(__i386__) || defined(_M_IX86)
#if defined(_MSC_VER)
#define RUZIRU_ENGINE_CALL __stdcall
#else
#define RUZIRU_ENGINE_CALL __attribute__((__stdcall__))
#endif
#else
#define RUZIRU_ENGINE_CALL
#endif

/* x86 port input and output, one bus access each of the width in the name: the value read, or
 * the value written. The ports are 16-bit I/O addresses (0x3C2-0x3DA for the VGA registers and
 * the 32-bit register window at 0x3D0/0x3D2, 0x42, 0x43 and 0x61 for channel 2 of the interval
 * timer). A read of a port that nothing decodes returns every data line high (0xFF,
 * 0xFFFFFFFF). The library's timed waits poll the timer through PortRead8, so an access must
 * take the time it takes on the bus: a port function that returns a constant for the timer
 * makes every wait run to its bound. */
uint8_t PortRead8(uint16_t port);
void PortWrite8(uint16_t port, uint8_t value);
void PortWrite16(uint16_t port, uint16_t value);
uint32_t PortRead32(uint16_t port);
void PortWrite32(uint16_t port, uint32_t value);

/* Sends control request `code` to the video miniport behind `device` (the MiniportHandle of
 * the InitRecord, as a pointer-sized handle): `input` holds inputSize bytes for the miniport,
 * `output` has room for outputSize bytes of its answer. Stores the number of answer bytes in
 * *bytesReturned (0 when there are none) and returns 0 on success, or a non-zero status (an
 * NT status such as 0xC0000034, value not found). The library sends the five requests of
 * ruziru.h (RUZIRU_MINIPORT_SET_MODE and the others), each with the buffers described there,
 * and reads the answer only when the result is 0; bytesReturned is never null. The miniport
 * may write no more than outputSize bytes into output. */
uint32_t RUZIRU_ENGINE_CALL EngDeviceIoControl(void* device, uint32_t code, void* input,
                                               uint32_t inputSize, void* output,
                                               uint32_t outputSize, uint32_t* bytesReturned);

/* Converts inputBytes characters of 8-bit text at `input` into UTF-16 code units at `output`,
 * writing at most maxBytes bytes (maxBytes / 2 units), and stores the number of bytes written
 * in *bytesOut. The library passes ASCII value names whose length counts their NUL, so that the
 * name arrives terminated; `input` is only read (the engine's prototype does not say const).
 * Reports nothing else. */
void RUZIRU_ENGINE_CALL EngMultiByteToUnicodeN(uint16_t* output, uint32_t maxBytes,
                                               uint32_t* bytesOut, char* input,
                                               uint32_t inputBytes);

#ifdef __cplusplus
}
#endif

#endif /* RUZIRU_PLATFORM_H */
