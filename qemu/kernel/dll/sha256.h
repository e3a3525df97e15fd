// SHA-256 (FIPS 180-4) of a block of memory, freestanding: the module's digest, printed beside
// its CRC-32 so that the file the kernel ran can be named by a hash that no edit can keep.
#pragma once

#include <cstdint>

namespace ruziru_qemu {

struct Sha256Digest {
    uint8_t bytes[32];
};

Sha256Digest Sha256(const uint8_t* data, uint32_t size);

}  // namespace ruziru_qemu
