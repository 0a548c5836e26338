/*
 * Checks hashing, HMAC, key derivation, digest comparison and URL-safe base64 against known
 * answers, then against each other: piecewise hashing must equal the one-call form, and text that
 * decodes must encode back to itself. Incremental hashing takes a fresh state, updates in message
 * order, then a finish.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "shared/base/sha256.h"
#include "support/fuzz.h"

namespace tw {
namespace {

std::string hex(const Sha256Digest& d) { return to_hex(d); }

std::string bytes(size_t n, uint8_t v) { return std::string(n, static_cast<char>(v)); }

TEST(Sha256, PublishedVectors) {
    struct Case { std::string msg; const char* want; };
    const std::string million_a(1000000, 'a');
    // The 56-byte message is a padding edge: 56 bytes, one marker byte and the 8-byte length make
    // 65, so a second 64-byte block is needed.
    for (const Case& c : {
             Case{"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
             Case{"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
             Case{"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                  "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
             Case{"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrs"
                  "mnopqrstnopqrstu",
                  "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
             Case{million_a, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
         }) {
        EXPECT_EQ(hex(sha256(c.msg)), c.want) << c.msg.substr(0, 20);
    }
}

TEST(Sha256, PiecewiseFeedingGivesTheSameDigestAtEveryBlockBoundary) {
    std::string msg;
    // The step 7 is odd, so the byte pattern repeats only after 256 positions, and swapped or
    // skipped pieces change the message.
    for (int i = 0; i < 300; ++i) msg += static_cast<char>(i * 7 + 3);
    // 55 bytes plus 9 bytes of marker and length fill one block exactly, 56 spill into a second;
    // 119 and 120 do the same one block later.
    for (size_t len : {0u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 300u}) {
        const std::string m = msg.substr(0, len);
        // Starting at 0 makes the first update empty; for lengths 0 and 65 the cut also reaches
        // the end, leaving the second update empty.
        for (size_t cut = 0; cut <= len; cut += 13) {
            Sha256State s;
            sha256_update(s, reinterpret_cast<const uint8_t*>(m.data()), cut);
            sha256_update(s, reinterpret_cast<const uint8_t*>(m.data()) + cut, len - cut);
            EXPECT_EQ(sha256_finish(s), sha256(m)) << len << " cut " << cut;
        }
    }
}

// RFC 4231, test cases 1 to 4, 6 and 7 (case 5 is a truncated tag).
TEST(HmacSha256, Rfc4231Vectors) {
    std::string key4;
    for (int i = 1; i <= 25; ++i) key4 += static_cast<char>(i);
    struct Case { std::string key, msg; const char* want; };
    for (const Case& c : {
             Case{bytes(20, 0x0b), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
             Case{"Jefe", "what do ya want for nothing?",
                  "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
             Case{bytes(20, 0xaa), bytes(50, 0xdd), "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
             Case{key4, bytes(50, 0xcd), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
             Case{bytes(131, 0xaa), "Test Using Larger Than Block-Size Key - Hash Key First",
                  "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
             Case{bytes(131, 0xaa),
                  "This is a test using a larger than block-size key and a larger than block-size data. The key needs "
                  "to be hashed before being used by the HMAC algorithm.",
                  "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
         }) {
        EXPECT_EQ(hex(hmac_sha256(c.key, c.msg)), c.want) << c.msg.substr(0, 20);
    }
}

TEST(HkdfSha256, Rfc5869Vectors) {
    std::string salt, info;
    // The salt begins with a zero byte, which a string built from a plain literal would lose.
    for (int i = 0; i <= 12; ++i) salt += static_cast<char>(i);
    for (int i = 0xf0; i <= 0xf9; ++i) info += static_cast<char>(i);
    auto hexs = [](const std::string& b) {
        static const char* d = "0123456789abcdef";
        std::string h;
        for (unsigned char c : b) { h += d[c >> 4]; h += d[c & 15]; }
        return h;
    };
    // 42 bytes need two 32-byte blocks, the second cut to 10.
    EXPECT_EQ(hexs(hkdf_sha256(bytes(22, 0x0b), salt, info, 42)),
              "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
    EXPECT_EQ(hexs(hkdf_sha256(bytes(22, 0x0b), "", "", 42)),
              "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8");
    // HKDF can give at most 255 blocks of 32 bytes; a request for 100000 is cut to 8160 instead of
    // being refused.
    EXPECT_EQ(hkdf_sha256("k", "s", "i", 100000).size(), 255u * 32);
}

TEST(ConstantTimeEqual, EveryByteCounts) {
    Sha256Digest a = sha256("x");
    EXPECT_TRUE(constant_time_equal(a, a));
    for (size_t i = 0; i < a.size(); ++i) {
        Sha256Digest b = a;
        b[i] ^= 0x80;
        EXPECT_FALSE(constant_time_equal(a, b)) << i;
    }
}

// RFC 4648 section 10, without padding, and the two URL-alphabet characters.
TEST(Base64Url, Rfc4648VectorsRoundTrip) {
    struct Case { std::string raw; const char* text; };
    // The bytes fb ff bf split into the six-bit values 62, 63, 62, 63, the two whose characters
    // differ from standard base64.
    for (const Case& c : {
             Case{"f", "Zg"}, Case{"fo", "Zm8"}, Case{"foo", "Zm9v"}, Case{"foob", "Zm9vYg"},
             Case{"fooba", "Zm9vYmE"}, Case{"foobar", "Zm9vYmFy"}, Case{"\xfb\xff\xbf", "-_-_"},
             Case{"\xfb\xff", "-_8"},
         }) {
        EXPECT_EQ(base64url_encode(c.raw), c.text);
        std::string out;
        ASSERT_TRUE(base64url_decode(c.text, out)) << c.text;
        EXPECT_EQ(out, c.raw);
    }
    // Empty input stands outside the round trip: it encodes to empty text, but the decoder refuses
    // empty text.
    EXPECT_EQ(base64url_encode(""), "");
}

TEST(Base64Url, OnlyTheCanonicalTextIsAccepted) {
    struct Case { const char* name; const char* text; };
    // Zg carries f with four unused zero bits; Zh has the same first eight bits but a one left
    // over, so accepting it would give two texts for one value. Zm9 likewise leaves two bits that
    // are not both zero.
    for (const Case& c : {
             Case{"empty", ""},
             Case{"length 1 mod 4", "Zm9vY"},
             Case{"padding", "Zg=="},
             Case{"one pad", "Zm8="},
             Case{"standard plus", "+_8"},
             Case{"standard slash", "-/8"},
             Case{"space", "Zm 9v"},
             Case{"non-zero leftover bits (2 chars)", "Zh"},
             Case{"non-zero leftover bits (3 chars)", "Zm9"},
             Case{"high byte", "Zm\xc3\xa9"},
             Case{"nul", "Z\0g"},
         }) {
        // The output must be left alone on refusal, so a caller's earlier value survives.
        std::string out = "untouched";
        EXPECT_FALSE(base64url_decode(c.text, out)) << c.name;
        EXPECT_EQ(out, "untouched") << c.name;
    }
}

TEST(Base64Url, RandomAndTruncatedInputNeverMisbehaves) {
    std::mt19937 rng(7);
    std::vector<std::vector<uint8_t>> seeds;
    for (int i = 0; i < 8; ++i) {
        // Six raw bytes make 8 characters, so the shortest seed still exceeds that head by one.
        std::string raw(6 + rng() % 40, '\0');  // the driver keeps a 7-byte head
        for (char& ch : raw) ch = static_cast<char>(rng());
        const std::string t = base64url_encode(raw);
        seeds.emplace_back(t.begin(), t.end());
    }
    testing::fuzz_decoder(seeds, [](const uint8_t* p, size_t n) {
        std::string out;
        const std::string_view text(reinterpret_cast<const char*>(p), n);
        // Refusing an input is a valid outcome here; the round trip is checked for accepted ones.
        if (base64url_decode(text, out)) {
            EXPECT_EQ(base64url_encode(out), text) << "whatever decodes is canonical";
        }
    });
}

}  // namespace
}  // namespace tw
