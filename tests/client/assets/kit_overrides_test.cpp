/*
 * Builds small GLB files in memory and hands them to the kit library by three routes: the
 * validator on its own, the override of one kit with an optional digest, and the folder loader
 * that finds files by their digest. The validator's answer is compared as exact text, so both the
 * limits and the order of the checks are pinned. The override and loader tests then look at the
 * library's kits to show that a refused file changes nothing and an accepted one replaces the kit.
 * The last tests cover the choice of cache folder, which depends on environment variables, and the
 * hash that names the files.
 */
#include "client/assets/kit_overrides.h"

#include "client/assets/glb_fixture.h"
#include "client/assets/world_kit_library.h"
#include "shared/base/sha256.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace tw {
namespace {

using test::build_fixture_glb;
using test::FixtureMesh;
using test::FixtureModel;

// One mesh with one triangle, which passes validation as it stands. Extra text goes in among the
// top-level JSON members, so it has to bring its own leading comma, as in the sampler and image
// cases.
std::vector<uint8_t> kit_file(const std::string& extra = "", const std::string& uri = "") {
    FixtureModel m;
    m.meshes.push_back(FixtureMesh{"anything", {test::triangle_prim()}});
    m.extra_members = extra;
    m.buffer_uri = uri;
    return build_fixture_glb(m);
}

// Pads a valid file to `size` bytes with a trailing chunk of another type.
std::vector<uint8_t> padded_to(std::vector<uint8_t> b, size_t size) {
    // Eight bytes go to the new chunk's header, its length and its type. The size asked for must
    // be at least b.size() + 8, or this unsigned subtraction wraps round.
    const size_t extra = size - b.size() - 8;
    test::put_u32(b, static_cast<uint32_t>(extra));
    test::put_u32(b, 0x58585858u);
    b.resize(size, 0);
    // The GLB header keeps the total file length at byte 8, low byte first, and it must match the
    // padded size. For 262,144 the four bytes become 0, 0, 4, 0.
    for (int k = 0; k < 4; ++k) b[8 + static_cast<size_t>(k)] = static_cast<uint8_t>(size >> (8 * k));
    return b;
}

// Gives "ok" or the validator's reason. The reason starts as "untouched", so a refusal that forgot
// to set one would match no expected text. Each refusal also has to leave the output without
// indices.
std::string refusal(const std::vector<uint8_t>& bytes) {
    WorldKitMeshTemplate out;
    std::string why = "untouched";
    if (WorldKitAssetLibrary::validate_and_parse_zero_bitmap_glb(bytes.data(), bytes.size(), out, &why)) return "ok";
    EXPECT_TRUE(out.indices.empty());
    return why;
}

TEST(KitOverrides, ChecksRunInOrderEachWithItsReason) {
    const std::vector<uint8_t> good = kit_file();
    // The signature overwrites four bytes inside the binary payload and leaves the length
    // unchanged, so the header and the JSON still agree with the file.
    std::vector<uint8_t> jpeg = good;
    const uint8_t soi[] = {0xFF, 0xD8, 0xFF, 0xE0};
    std::copy(std::begin(soi), std::end(soi), jpeg.end() - 8);  // the last offset searched
    std::vector<uint8_t> two_meshes_no_index = good;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    // Neighbouring rows fix the order and the edges. Nineteen zero bytes stop at the size cap,
    // while twenty pass it and fail in the parser. Cutting four bytes off a valid file leaves a
    // header that claims more than is there, which is a parse failure too. An outside buffer file
    // and the "data" URI are both refused, but with different reasons.
    const std::vector<Case> cases = {
        {"valid", good, "ok"},
        {"19 bytes", std::vector<uint8_t>(19, 0), "GLB payload outside 20..262144 byte cap"},
        {"20 bytes", std::vector<uint8_t>(20, 0), "cgltf_parse failed"},
        {"262,144 bytes", padded_to(good, 262144), "ok"},
        {"262,145 bytes", padded_to(good, 262145), "GLB payload outside 20..262144 byte cap"},
        {"jpeg in the binary chunk", jpeg, "GLB binary payload contains forbidden bitmap signature"},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 4), "cgltf_parse failed"},
        {"outside buffer file", kit_file("", "kit.bin"), "cgltf_load_buffers or cgltf_validate failed"},
        {"one sampler", kit_file(",\"samplers\":[{}]"), "GLB violates zero-bitmap rule (images/textures/samplers > 0)"},
        {"one image", kit_file(",\"images\":[{}]"), "GLB violates zero-bitmap rule (images/textures/samplers > 0)"},
        {"data URI", kit_file("", "data"), "GLB external/data buffer URI forbidden"},
        {"no mesh", test::glb_container("{\"asset\":{\"version\":\"2.0\"}}", {}), "GLB contains 0 meshes"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(c.bytes), c.reason) << c.name;
    // Fewer than three indices: the triangle budget.
    FixtureModel two;
    // Two indices make 2 / 3 = 0 whole triangles, although the file itself is well formed.
    test::FixturePrim p = test::triangle_prim();
    p.indices = {0, 1};
    two.meshes.push_back(FixtureMesh{"a", {p}});
    EXPECT_EQ(refusal(build_fixture_glb(two)), "GLB mesh extraction failed or triangle budget invalid");
}

// An index list with no buffer view reads as zeros, as many as its count
// says: a file of a few hundred bytes could claim four thousand million of
// them and take the client's memory at start-up before any cap is looked
// at. No accessor may claim more elements than the file has bytes.
TEST(KitOverrides, AnAccessorClaimingMoreElementsThanTheFileHoldsIsRefused) {
    // Only the second accessor's count varies, and that accessor names no buffer view. The JSON
    // grows by a few digits at most, whatever the count claims.
    const auto bufferless_indices = [](uint64_t count) {
        const std::string json =
            "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":36}],"
            "\"bufferViews\":[{\"buffer\":0,\"byteLength\":36}],\"accessors\":["
            "{\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\"},"
            "{\"componentType\":5125,\"count\":" + std::to_string(count) + ",\"type\":\"SCALAR\"}],"
            "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":1}]}]}";
        // Three positions of three 4-byte floats fill exactly the 36 bytes that the buffer and its
        // view declare.
        const float pos[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        std::vector<uint8_t> bin(36);
        std::memcpy(bin.data(), pos, sizeof pos);
        return test::glb_container(json, bin);
    };
    // A few zeros are a legal (if degenerate) index list.
    EXPECT_EQ(refusal(bufferless_indices(3)), "ok");
    // The count is 2^32 - 1, the largest that fits in 32 bits. The refusal has to come before
    // anything is allocated for it, since four bytes an index would need about 17 thousand million
    // bytes.
    EXPECT_EQ(refusal(bufferless_indices(4294967295u)), "cgltf_load_buffers or cgltf_validate failed");
    WorldKitAssetLibrary lib;
    const std::vector<uint8_t> huge = bufferless_indices(4294967295u);
    // The override route must refuse the same file, here with neither an expected digest nor a
    // place for the reason, so a failure has to cope with both being null.
    EXPECT_EQ(lib.override_kit_from_glb(static_cast<WorldKitId>(3), huge.data(), huge.size(), nullptr, nullptr), 0);
}

// One index list read by thousands of primitives of the same mesh: the
// file stays small, the reads it asks for do not. The mesh may read no more
// index entries together than the file has bytes.
TEST(KitOverrides, AnIndexListReadByEveryPrimitiveIsRefusedBeforeItIsCopied) {
    // Each primitive names the same two accessors, so one more primitive costs about 42 bytes of
    // JSON but asks for a further kIndexCount index reads.
    const auto shared_indices = [](int primitives, uint32_t kIndexCount) {
        std::string prims;
        for (int i = 0; i < primitives; ++i) prims += std::string(i ? "," : "") + "{\"attributes\":{\"POSITION\":0},\"indices\":1}";
        const std::string json =
            "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":" + std::to_string(36 + kIndexCount) +
            "}],\"bufferViews\":[{\"buffer\":0,\"byteLength\":36},{\"buffer\":0,\"byteOffset\":36,\"byteLength\":" +
            std::to_string(kIndexCount) + "}],\"accessors\":["
            "{\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\"},"
            "{\"bufferView\":1,\"componentType\":5121,\"count\":" + std::to_string(kIndexCount) +
            ",\"type\":\"SCALAR\"}],\"meshes\":[{\"primitives\":[" + prims + "]}]}";
        const float pos[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        std::vector<uint8_t> bin(36 + kIndexCount, 0);
        std::memcpy(bin.data(), pos, sizeof pos);
        // Values cycle through 0, 1, 2, so every index names one of the three positions and no
        // case can fail on an index out of range.
        for (uint32_t i = 0; i < kIndexCount; ++i) bin[36 + i] = static_cast<uint8_t>(i % 3);
        return test::glb_container(json, bin);
    };
    // Two readers of a short list stay within the file's bytes.
    EXPECT_EQ(refusal(shared_indices(2, 120)), "ok");
    const std::vector<uint8_t> wide = shared_indices(3000, 60000);  // 180 million index reads
    // The file comes to roughly 186,000 bytes: 60,036 of binary data and about 126,000 for the
    // primitives. Being under the cap, it cannot be refused for its size, so the reason below
    // belongs to the index budget.
    ASSERT_LE(wide.size(), kMaxOverrideBytes);
    EXPECT_EQ(refusal(wide), "GLB mesh extraction failed or triangle budget invalid");
}

TEST(KitOverrides, EveryForbiddenSignatureAtTheLastSearchedOffsetOnly) {
    for (const BitmapSignature& s : kForbiddenSignatures) {
        std::vector<uint8_t> b(40, 0);
        // In a 40-byte buffer the signature starts at offset 32. It has to fit in the last eight
        // bytes, so no entry in the table may be longer than that.
        std::copy(s.bytes.begin(), s.bytes.begin() + static_cast<long>(s.length), b.end() - 8);
        EXPECT_TRUE(has_forbidden_bitmap_signature(b.data(), b.size())) << int(s.bytes[3]);
        // Past offset size - 8 nothing is searched (a 4-byte signature at size - 7 included).
        std::vector<uint8_t> tail(40, 0);
        std::copy(s.bytes.begin(), s.bytes.begin() + 4, tail.end() - 7);
        EXPECT_FALSE(has_forbidden_bitmap_signature(tail.data(), tail.size())) << int(s.bytes[3]);
    }
    // In an 8-byte buffer offset 0 is the only one searched. The first three bytes are those of a
    // JPEG start, but the fourth differs from the forbidden one, so three matching bytes are not
    // enough.
    const uint8_t other_marker[] = {0xFF, 0xD8, 0xFF, 0xC0, 0, 0, 0, 0};
    EXPECT_FALSE(has_forbidden_bitmap_signature(other_marker, sizeof other_marker));
}

TEST(KitOverrides, DigestChecksAndTheKitIsReplacedOnlyOnSuccess) {
    auto lib = std::make_unique<WorldKitAssetLibrary>();
    // Marks left on the old kit: they must outlive a refused override and be gone after a
    // successful one.
    lib->kits[5].has_lods = true;
    lib->kits[5].gpu_ranges[0] = 7;
    const std::vector<uint8_t> good = kit_file();
    std::string upper = sha256_hex(good.data(), good.size());
    // The cast to unsigned char matters in general, because toupper has undefined behaviour for a
    // negative char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string why = "untouched";
    // Sixty-four characters is the length of a SHA-256 in hex, so this text has the right form and
    // differs only in value.
    const std::string wrong(64, '0');
    EXPECT_EQ(lib->override_kit_from_glb(static_cast<WorldKitId>(5), good.data(), good.size(), &wrong, &why), 0);
    EXPECT_EQ(why, "GLB sha256 mismatch");
    EXPECT_TRUE(lib->kits[5].has_lods);
    why = "untouched";
    // Upper-case expected text matches; id 59 is kit 5.
    EXPECT_EQ(lib->override_kit_from_glb(static_cast<WorldKitId>(59), good.data(), good.size(), &upper, &why), 1);
    // Success leaves the reason alone, so callers must go by the return value and not by whether
    // the text is empty.
    EXPECT_EQ(why, "untouched");
    EXPECT_FALSE(lib->kits[5].has_lods);
    // The whole record is replaced, not just its mesh: the 7 set above has gone along with the
    // has_lods flag.
    EXPECT_EQ(lib->kits[5].gpu_ranges[0], 0u);
    EXPECT_EQ(lib->kits[5].indices.size(), 3u);
    // No expected text: no digest comparison.
    EXPECT_EQ(lib->override_kit_from_glb(static_cast<WorldKitId>(6), good.data(), good.size(), nullptr, nullptr), 1);
}

TEST(KitOverrides, FolderLoaderAppliesVerifiedFilesInListOrder) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "kit_override_cache";
    // Clears what an interrupted earlier run may have left, so only the files stored below can be
    // found.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Stores a file under its own digest and returns that digest, which then serves in the list as
    // both the name to look for and the value to check.
    const auto store = [&](const std::vector<uint8_t>& b) {
        const std::string hex = sha256_hex(b.data(), b.size());
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before the loader opens it.
        std::ofstream(dir / (hex + ".glb"), std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                                     static_cast<std::streamsize>(b.size()));
        return hex;
    };
    FixtureModel two;
    two.meshes.push_back(FixtureMesh{"first", {test::triangle_prim()}});
    test::FixturePrim six = test::triangle_prim();
    // Six indices against the plain triangle's three let the later checks tell by count alone
    // which mesh reached a kit.
    six.indices = {0, 1, 2, 2, 1, 0};
    two.meshes.push_back(FixtureMesh{"second", {six}});
    FixtureModel big;
    big.meshes.push_back(FixtureMesh{"big", {six}});
    const std::string first = store(build_fixture_glb(two));  // two meshes: the first is used
    const std::string second = store(build_fixture_glb(big));
    // The name matches the contents, so this file passes the digest check and is refused only by
    // the zero-bitmap rule.
    const std::string bad = store(kit_file(",\"samplers\":[{}]"));
    // The file on disk has a lower-case name, so upper-case text in the list must still lead to
    // it.
    std::string upper = second;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto lib = std::make_unique<WorldKitAssetLibrary>();
    const std::vector<std::pair<WorldKitId, std::string>> list = {
        {static_cast<WorldKitId>(3), first}, {static_cast<WorldKitId>(3), upper}, {static_cast<WorldKitId>(4), bad},
        {static_cast<WorldKitId>(8), "abc"}, {static_cast<WorldKitId>(9), std::string(64, 'a')},
        {static_cast<WorldKitId>(10), first}};
    // Counts successful loads, not distinct kits: kit 3 twice and kit 10 once. The sampler file,
    // the text "abc" and a digest with no file behind it are passed over without stopping the
    // entries after them.
    EXPECT_EQ(lib->load_cached_world_assets_from_dir(dir, list), 3u);
    EXPECT_EQ(lib->kits[3].indices.size(), 6u);  // the later success wins
    EXPECT_TRUE(lib->kits[4].indices.empty());
    EXPECT_EQ(lib->kits[10].indices.size(), 3u);
    // A folder that does not exist gives zero loads and no exception.
    EXPECT_EQ(lib->load_cached_world_assets_from_dir(dir / "missing", list), 0u);
    EXPECT_EQ(lib->load_cached_world_assets_from_dir(dir, {}), 0u);
    std::filesystem::remove_all(dir);
}

TEST(KitOverrides, DefaultCacheFolder) {
    const char* old_dir = std::getenv("TARNWICK_ASSET_CACHE_DIR");
    const char* old_home = std::getenv("HOME");
    // Copied before the first setenv, since changing the environment may invalidate the pointers
    // that getenv returned.
    const std::string keep_dir = old_dir ? old_dir : "", keep_home = old_home ? old_home : "";
    setenv("TARNWICK_ASSET_CACHE_DIR", "/tmp/cache here", 1);
    EXPECT_EQ(WorldKitAssetLibrary::default_asset_cache_dir(), std::filesystem::path("/tmp/cache here"));
    // An empty value counts as not set, so the choice falls through to the folder under HOME.
    setenv("TARNWICK_ASSET_CACHE_DIR", "", 1);
    setenv("HOME", "/home/p", 1);
    EXPECT_EQ(WorldKitAssetLibrary::default_asset_cache_dir(), std::filesystem::path("/home/p/Library/Caches/TarnWick/assets"));
    // With the variable still empty and HOME gone, the working directory is the last resort.
    unsetenv("HOME");
    EXPECT_EQ(WorldKitAssetLibrary::default_asset_cache_dir(), std::filesystem::current_path() / ".tarnwick-asset-cache");
    if (old_dir) setenv("TARNWICK_ASSET_CACHE_DIR", keep_dir.c_str(), 1); else unsetenv("TARNWICK_ASSET_CACHE_DIR");
    // No else branch is needed: if HOME was absent at the start, the unsetenv above has already
    // put that back.
    if (old_home) setenv("HOME", keep_home.c_str(), 1);
}

TEST(KitOverrides, Sha256GivesTheStandardDigests) {
    const uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(sha256_hex(abc, 3), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // A null pointer is accepted when the length is zero and gives the digest of the empty
    // message.
    EXPECT_EQ(sha256_hex(nullptr, 0), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_bytes(abc, 3)[0], 0xba);
}

}  // namespace
}  // namespace tw
