#pragma once
// Layout constants and quantisers of the flora blob "FLR1" that the world
// snapshot carries (written by LivingFloraSim::serialize_binary, read by
// LivingFloraSim::deserialize_binary).
#include <cstddef>
#include <cstdint>

namespace tw {

constexpr uint32_t kFloraBlobMagic = 0x464C5231u;  // bytes "1RLF"
constexpr uint8_t kFloraBlobVersion = 1;
constexpr size_t kFloraBlobHeaderSize = 28;
constexpr size_t kFloraBlobEcoCellSize = 8;
constexpr size_t kFloraBlobRemnantSize = 12;
constexpr size_t kFloraBlobPlantSize = 16;
constexpr size_t kFloraBlobMaxEcoCells = 108;
constexpr size_t kFloraBlobMaxRemnants = 64;
constexpr size_t kFloraBlobMaxPlants = 140;
constexpr size_t kFloraBlobMaxSize = 4096;  // the largest blob written is 3900 bytes
constexpr float kFloraBlobCoordLimit_m = 1020.0f;

// A coordinate in 1/32 m, clamped to +-1020 m, halves away from zero; NaN as 0.
int16_t quantize_flora_coord(float v);
// round(fmod(yaw, 2 pi) / 2 pi x 255); a negative or non-finite yaw as 0.
uint8_t quantize_flora_yaw(float yaw);
// round((scale - 0.75) / 0.55 x 255) clamped to 0..255; NaN as 0.
uint8_t quantize_flora_scale(float scale);

// The size, magic, version and count checks of a blob, before anything is read.
bool flora_blob_header_ok(const uint8_t* data, size_t size);

}  // namespace tw
