// UTF-8 text as both programs handle it: reading one character with every
// rule of the encoding checked, whole-text validity, the bidirectional
// controls that may not pass from one player to another, and cutting text to
// a byte budget without splitting a character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

constexpr uint32_t kUtf8MaxCodePoint = 0x10FFFF;
constexpr uint32_t kUtf8SurrogateFirst = 0xD800;
constexpr uint32_t kUtf8SurrogateLast = 0xDFFF;
constexpr size_t kUtf8MaxSequenceBytes = 4;

// The explicit embeddings and overrides (LRE, RLE, PDF, LRO, RLO) and the
// isolates (LRI, RLI, FSI, PDI): a player could turn the rest of a line, or
// of another player's line, around with them.
constexpr uint32_t kBidiEmbeddingFirst = 0x202A;
constexpr uint32_t kBidiEmbeddingLast = 0x202E;
constexpr uint32_t kBidiIsolateFirst = 0x2066;
constexpr uint32_t kBidiIsolateLast = 0x2069;

// Length of the well-formed UTF-8 sequence at the start of `text`, with its
// code point in `code_point`; 0 when it is not one (a stray continuation
// byte, a lead byte 0xC0, 0xC1 or above 0xF4, a sequence cut short, an
// overlong form, a surrogate, or past U+10FFFF). Empty text gives 0.
size_t utf8_sequence_length(std::string_view text, uint32_t& code_point);

// Every byte belongs to a well-formed sequence.
bool utf8_valid(std::string_view text);
bool utf8_valid(const uint8_t* data, size_t len);

// U+202A-U+202E and U+2066-U+2069.
bool is_bidi_control(uint32_t code_point);

// Drops, in place, every byte that is not part of a well-formed sequence and
// every bidirectional control; everything else keeps its order. Returns the
// number of bytes dropped (0: the text was already clean and is untouched).
size_t utf8_scrub_in_place(std::string& text);

// The longest prefix of `text` of at most `max_bytes` bytes that ends on a
// character boundary: a cut that would fall inside a multi-byte sequence
// moves back to the sequence's first byte.
size_t utf8_prefix_bytes(std::string_view text, size_t max_bytes);
std::string utf8_cut(std::string_view text, size_t max_bytes);
void utf8_cut_in_place(std::string& text, size_t max_bytes);

}  // namespace tw
