// memcpy, memset and memmove for a target without a C library: the compiler emits calls to
// them for structure copies and clears, and the library calls them by name. Byte loops are
// enough for the records the library moves (a few hundred bytes at most).
//
// They must not be compiled into calls to themselves: GCC recognises these loops and would
// replace them with the very function being defined, so its loop-to-call pass is switched off
// here whatever the build's flags say.
#include <cstddef>
#include <cstdint>

#if defined(__GNUC__) && !defined(__clang__)
#define NO_LOOP_TO_CALL __attribute__((optimize("no-tree-loop-distribute-patterns")))
#else
#define NO_LOOP_TO_CALL
#endif

extern "C" {

NO_LOOP_TO_CALL void* memcpy(void* destination, const void* source, size_t count) {
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
    for (size_t i = 0; i < count; ++i)
        to[i] = from[i];
    return destination;
}

NO_LOOP_TO_CALL void* memset(void* destination, int value, size_t count) {
    auto* to = static_cast<unsigned char*>(destination);
    for (size_t i = 0; i < count; ++i)
        to[i] = static_cast<unsigned char>(value);
    return destination;
}

// Overlapping areas: copies forward when the destination lies below the source, else backward,
// so every byte is read before it is overwritten.
NO_LOOP_TO_CALL void* memmove(void* destination, const void* source, size_t count) {
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
    if (reinterpret_cast<uintptr_t>(to) < reinterpret_cast<uintptr_t>(from)) {
        for (size_t i = 0; i < count; ++i)
            to[i] = from[i];
    } else {
        for (size_t i = count; i > 0; --i)
            to[i - 1] = from[i - 1];
    }
    return destination;
}
}
