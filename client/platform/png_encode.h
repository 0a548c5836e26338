// PNG encoding of RGBA8 images: the client's screenshots. The image data is
// stored uncompressed (deflate stored blocks), which needs no compression
// library and writes a 1360x820 frame in a few milliseconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tw::qa {

// Encodes width x height RGBA8 pixels (rows top first) as PNG bytes into
// `out`. False (and `out` empty) for an empty or oversized image (either side
// above 16384) or a null buffer.
bool encode_rgba8_png_bytes(const uint8_t* pixels, int width, int height, std::vector<uint8_t>& out);

// Shrinks an image to fit max_width x max_height keeping its shape: each
// output pixel is the mean of its box of source pixels (each channel,
// rounded down). An image that fits is copied as it is. Nothing (out empty,
// sizes 0) for a null image or any side below 1.
void downsample_rgba8_box(const uint8_t* rgba, int width, int height, int max_width, int max_height,
                          std::vector<uint8_t>& out, int& out_width, int& out_height);

// Appends v as four big-endian bytes.
void push_be32(std::vector<uint8_t>& out, uint32_t v);
// Appends one PNG chunk: the length n, the four type characters, the n data
// bytes (none when data is null or n is 0) and the CRC-32 of type and data.
void append_png_chunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t n);

// CRC-32 (PNG chunks) and Adler-32 (zlib stream), exposed for tests.
uint32_t png_crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
uint32_t zlib_adler32(const uint8_t* data, size_t size, uint32_t adler = 1);

}  // namespace tw::qa
