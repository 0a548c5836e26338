// Verified cached world-kit overrides: the limits an override file must
// keep (the functions are members of the world-kit library record).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tw {

constexpr size_t kMinOverrideBytes = 20;
constexpr size_t kMaxOverrideBytes = 262144;
constexpr size_t kMinOverrideIndices = 3;
constexpr size_t kMaxOverrideIndices = 196607;  // 65,535 whole triangles
constexpr size_t kOverrideDigestChars = 64;
constexpr const char* kOverrideManifestFile = "manifest_overrides.txt";
constexpr const char* kOverrideFileSuffix = ".glb";

// Embedded bitmap signatures an override file may not carry at any offset
// from 0 to size - 8: PNG, KTX 1.1, KTX 2.0 (8 bytes each) and a JPEG start
// of image with one of its first markers (4 bytes).
struct BitmapSignature {
    std::array<uint8_t, 8> bytes;
    size_t length;
};
constexpr BitmapSignature kForbiddenSignatures[] = {
    {{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}, 8},
    {{0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31, 0x31, 0xBB}, 8},
    {{0xAB, 0x4B, 0x54, 0x58, 0x20, 0x32, 0x30, 0xBB}, 8},
    {{0xFF, 0xD8, 0xFF, 0xDB}, 4},
    {{0xFF, 0xD8, 0xFF, 0xE0}, 4},
    {{0xFF, 0xD8, 0xFF, 0xE1}, 4},
    {{0xFF, 0xD8, 0xFF, 0xE2}, 4},
};

// True when a forbidden signature starts at some offset 0..size-8.
bool has_forbidden_bitmap_signature(const uint8_t* data, size_t size);

}  // namespace tw
