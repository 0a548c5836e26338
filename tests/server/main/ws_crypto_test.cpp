/*
 * Checks the digest, base64 and handshake helpers against fixed answers. Digests are compared as
 * hex text, so a mismatch prints in readable form.
 */
#include "server/main/ws_crypto.h"

#include <gtest/gtest.h>

#include <string>

namespace tw {
namespace {

std::string hex(const std::array<uint8_t, 20>& d) {
    static const char k[] = "0123456789abcdef";
    std::string s;
    // The high half of each byte goes first, so 0xDA becomes "da".
    for (uint8_t b : d) { s.push_back(k[b >> 4]); s.push_back(k[b & 15]); }
    return s;
}

std::array<uint8_t, 20> sha1_of(const std::string& s) {
    return sha1_digest(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

TEST(WsCrypto, Sha1KnownVectors) {
    EXPECT_EQ(hex(sha1_of("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(hex(sha1_of("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(hex(sha1_of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    // 1,000,000 bytes are exactly 15,625 blocks of 64, so the padding must fill a block of its
    // own.
    EXPECT_EQ(hex(sha1_of(std::string(1000000, 'a'))), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    // 55 and 56 bytes: the padding spills into a second block at 56.
    EXPECT_EQ(hex(sha1_of(std::string(55, 'a'))), "c1c8bbdc22796e28c0e15163d20899b65621d65a");
    EXPECT_EQ(hex(sha1_of(std::string(56, 'a'))), "c2db330f6083854c99d4b5bfb6e8f29f201be699");
}

TEST(WsCrypto, Base64RoundTrip) {
    for (const char* s : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
        const std::string in(s);
        std::string back;
        ASSERT_TRUE(base64_decode(base64_encode(reinterpret_cast<const uint8_t*>(in.data()), in.size()), back)) << s;
        EXPECT_EQ(back, in);
    }
    EXPECT_EQ(base64_encode(reinterpret_cast<const uint8_t*>("foobar"), 6), "Zm9vYmFy");
    EXPECT_EQ(base64_encode(reinterpret_cast<const uint8_t*>("fo"), 2), "Zm8=");
    std::string out = "untouched";
    // Three ways to be malformed: a length that is no multiple of four, padding before the last
    // characters, and a character outside the alphabet.
    EXPECT_FALSE(base64_decode("Zm8", out));
    EXPECT_FALSE(base64_decode("Z=8A", out));
    EXPECT_FALSE(base64_decode("Zm8*", out));
    // A failed decode must leave the output as it was, with no half-decoded bytes in it.
    EXPECT_EQ(out, "untouched");
}

TEST(WsCrypto, RfcExampleHandshakeKey) {
    // This takes the whole chain of RFC 6455: the key text with the protocol's fixed suffix is
    // hashed, and the 20 raw bytes, not their hex form, are encoded.
    EXPECT_EQ(ws_accept_value("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

}  // namespace
}  // namespace tw
