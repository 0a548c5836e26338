/*
 * Builds glTF-binary files in memory, whole or spoilt in a chosen place, and checks what
 * glb_read_model makes of them. A refusal has to name the stage that found the fault, and for
 * container faults the exact reason as well. Accepted models are then read element by element
 * through glb_read_floats and glb_read_index, which have their own bounds to keep. The last test
 * goes the other way and sends a mesh through write_glb and back.
 */
#include "client/assets/glb_reader.h"

#include "client/assets/glb_json.h"
#include "client/assets/glb_writer.h"
#include "client/assets/glb_fixture.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

using test::build_fixture_glb;
using test::FixtureMesh;
using test::FixtureModel;
using test::glb_container;

// With no normals, colours or coordinates, accessor 0 is the positions and accessor 1 the indices.
std::vector<uint8_t> one_triangle(const std::string& extra = "", const std::string& uri = "") {
    FixtureModel m;
    m.meshes.push_back(FixtureMesh{"tri", {test::triangle_prim()}});
    m.extra_members = extra;
    m.buffer_uri = uri;
    return build_fixture_glb(m);
}

// Writes lowest byte first, like the container. All four bytes from at onwards must already exist,
// as the vector is not grown.
void set_u32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
}

// Stage 1 covers the container and its JSON, stage 2 the buffers, and stage 3, in the next test,
// references between the parts. Success gives 0.
TEST(GlbReader, RefusesMalformedContainersAtTheStageThatFindsThemWithItsReason) {
    const std::vector<uint8_t> good = one_triangle();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int stage;
        const char* reason;
    };
    // Each copy gets a single change, so only one check can be the one that refuses it.
    std::vector<uint8_t> bad_magic = good, long_declared = good, json_past_end = good, bin_short = good;
    bad_magic[0] = 'x';
    // The declared total at byte 8 becomes one more than the bytes present.
    set_u32(long_declared, 8, static_cast<uint32_t>(good.size() + 1));
    // The JSON text starts at byte 20, so a length equal to the whole file must run past the end.
    // The declared total stays right, so that earlier check still passes.
    set_u32(json_past_end, 12, static_cast<uint32_t>(good.size()));
    // The binary chunk's declared length one short of the buffer's byteLength.
    const uint32_t json_len = static_cast<uint32_t>(good[12] | good[13] << 8 | good[14] << 16 | good[15] << 24);
    // 12 bytes of file header and 8 of JSON chunk header come before the JSON text.
    const size_t bin_header = 20 + json_len;
    // Two bytes are enough here, since the triangle's chunk has only 48 bytes.
    const uint32_t bin_len = static_cast<uint32_t>(good[bin_header] | good[bin_header + 1] << 8);
    // 48 becomes 44, still a multiple of four, while the buffer goes on declaring 48.
    set_u32(bin_short, bin_header, bin_len - 4);
    // The second case has 19 bytes, one fewer than the file header and first chunk header need
    // together. Broken JSON, a wrong asset version and nesting that is too deep count as stage 1
    // too, before any buffer is looked at.
    const std::vector<Case> cases = {
        {"empty", {}, 1, "GLB: truncated: shorter than its header"},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 19), 1, "GLB: truncated: shorter than its header"},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), 1, "GLB: truncated: shorter than its declared length"},
        {"declared longer", long_declared, 1, "GLB: truncated: shorter than its declared length"},
        {"json past end", json_past_end, 1, "GLB: truncated: JSON chunk past the end"},
        {"magic", bad_magic, 1, "GLB: not a glTF-binary file"},
        {"binary chunk short", bin_short, 2, "GLB: truncated: binary chunk shorter than its buffer"},
        {"outside file", one_triangle("", "kits.bin"), 2, "GLB: buffer refers to an outside file"},
        {"bad json", glb_container("{\"asset\":", {}), 1, "JSON: value expected"},
        {"version 1", glb_container("{\"asset\":{\"version\":\"1.0\"}}", {}), 1, "glTF: asset version 2 required"},
        {"deep nesting", glb_container(std::string(200, '[') + std::string(200, ']'), {}), 1, "JSON: nesting too deep"},
    };
    for (const Case& c : cases) {
        GlbModel m;
        // No case expects -1, so a reader that forgot to set the stage would fail here.
        int stage = -1;
        std::string reason;
        EXPECT_FALSE(glb_read_model(c.bytes.data(), c.bytes.size(), m, stage, reason)) << c.name;
        EXPECT_EQ(stage, c.stage) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
    }
    GlbModel m;
    int stage = -1;
    std::string reason;
    // The unchanged bytes load, so the refusals above come from the edits and not from the
    // fixture.
    ASSERT_TRUE(glb_read_model(good.data(), good.size(), m, stage, reason)) << reason;
    EXPECT_EQ(stage, 0);
}

// Accessors and views are checked against the bytes present before any read.
TEST(GlbReader, ValidationRefusesEveryReferenceOutsideItsTarget) {
    // The view holds 12 bytes, exactly one VEC3 of floats. Two elements would need 24, and one
    // element at offset 4 would end at 16.
    const std::string bin_view = "\"bufferViews\":[{\"buffer\":0,\"byteLength\":12}],\"buffers\":[{\"byteLength\":12}]";
    const std::vector<uint8_t> bin(12, 0);
    struct Case {
        const char* name;
        std::string members;
        bool ok;
    };
    // In the float indices row three scalars fill the 12 bytes exactly, so only their type can be
    // at fault. An accessor without a view reads as zeros and has no bytes to be checked against,
    // so its size is held against the file: 16 elements are 192 bytes and pass, 100000 would be
    // 1200000 and do not.
    const std::vector<Case> cases = {
        {"fits", "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":1,\"type\":\"VEC3\"}]", true},
        {"one element too many", "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":2,\"type\":\"VEC3\"}]", false},
        {"offset past view", "\"accessors\":[{\"bufferView\":0,\"byteOffset\":4,\"componentType\":5126,\"count\":1,\"type\":\"VEC3\"}]", false},
        {"missing view", "\"accessors\":[{\"bufferView\":1,\"componentType\":5126,\"count\":1,\"type\":\"VEC3\"}]", false},
        {"normalised float", "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"normalized\":true,\"count\":1,\"type\":\"SCALAR\"}]", false},
        {"sparse", "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":1,\"type\":\"SCALAR\",\"sparse\":{}}]", false},
        {"float indices", "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"SCALAR\"}],"
                          "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":0}]}]", false},
        {"missing accessor", "\"accessors\":[],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":3}}]}]", false},
        {"node to a missing mesh", "\"nodes\":[{\"mesh\":0}]", false},
        {"zeros without a view", "\"accessors\":[{\"componentType\":5126,\"count\":16,\"type\":\"VEC3\"}]", true},
        {"more zeros than the file has bytes",
         "\"accessors\":[{\"componentType\":5126,\"count\":100000,\"type\":\"VEC3\"}]", false},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = glb_container("{\"asset\":{\"version\":\"2.0\"}," + bin_view + "," + c.members + "}", bin);
        GlbModel m;
        int stage = -1;
        std::string reason;
        EXPECT_EQ(glb_read_model(bytes.data(), bytes.size(), m, stage, reason), c.ok) << c.name << ": " << reason;
        if (!c.ok) {
            // Container and buffers are sound in each row, so the refusal must come from the
            // reference checks.
            EXPECT_EQ(stage, 3) << c.name;
        }
    }
    // A view past its buffer.
    const std::vector<uint8_t> past = glb_container(
        "{\"asset\":{\"version\":\"2.0\"},\"bufferViews\":[{\"buffer\":0,\"byteOffset\":4,\"byteLength\":12}],"
        "\"buffers\":[{\"byteLength\":12}]}",
        bin);
    // Offset 4 and length 12 end at 16 in a buffer of 12 bytes.
    GlbModel m;
    int stage = -1;
    std::string reason;
    EXPECT_FALSE(glb_read_model(past.data(), past.size(), m, stage, reason));
    EXPECT_EQ(reason, "glTF: buffer view outside its buffer");
}

TEST(GlbReader, NormalisedComponentsAndShortReads) {
    // One element each of i8, u8, i16, u16 normalised, and a VEC4 read into three floats.
    const std::vector<uint8_t> bin = {0x81, 0, 0, 0, 255, 0, 0, 0, 0x01, 0x80, 0, 0, 0xFF, 0xFF, 0, 0, 1, 2, 3, 4};
    // The five views start at 0, 4, 8, 12 and 16, with unused bytes between the short ones. Signed
    // values are stored in two's complement, lowest byte first: 0x81 is -127, and 0x01, 0x80 is
    // 0x8001, or -32767.
    const std::string json =
        "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":20}],\"bufferViews\":["
        "{\"buffer\":0,\"byteOffset\":0,\"byteLength\":1},{\"buffer\":0,\"byteOffset\":4,\"byteLength\":1},"
        "{\"buffer\":0,\"byteOffset\":8,\"byteLength\":2},{\"buffer\":0,\"byteOffset\":12,\"byteLength\":2},"
        "{\"buffer\":0,\"byteOffset\":16,\"byteLength\":4}],\"accessors\":["
        "{\"bufferView\":0,\"componentType\":5120,\"normalized\":true,\"count\":1,\"type\":\"SCALAR\"},"
        "{\"bufferView\":1,\"componentType\":5121,\"normalized\":true,\"count\":1,\"type\":\"SCALAR\"},"
        "{\"bufferView\":2,\"componentType\":5122,\"normalized\":true,\"count\":1,\"type\":\"SCALAR\"},"
        "{\"bufferView\":3,\"componentType\":5123,\"normalized\":true,\"count\":1,\"type\":\"SCALAR\"},"
        "{\"bufferView\":4,\"componentType\":5121,\"count\":1,\"type\":\"VEC4\"}]}";
    const std::vector<uint8_t> bytes = glb_container(json, bin);
    GlbModel m;
    int stage = -1;
    std::string reason;
    ASSERT_TRUE(glb_read_model(bytes.data(), bytes.size(), m, stage, reason)) << reason;
    const float want[] = {-1.0f, 1.0f, -1.0f, 1.0f};  // -127/127, 255/255, -32767/32767, 65535/65535
    for (size_t i = 0; i < 4; ++i) {
        // Starts at a value no element has, so a read that reports success without writing would
        // be caught.
        float v = 9.0f;
        ASSERT_TRUE(glb_read_floats(m, m.accessors[i], 0, &v, 1));
        EXPECT_FLOAT_EQ(v, want[i]) << i;
    }
    float three[3] = {7, 7, 7}, four[4] = {};
    // The accessor has four components and there is room for three. The read is refused as a
    // whole, and the 7 below shows that nothing was written first.
    EXPECT_FALSE(glb_read_floats(m, m.accessors[4], 0, three, 3));  // more components than asked
    EXPECT_EQ(three[0], 7.0f);
    EXPECT_TRUE(glb_read_floats(m, m.accessors[4], 0, four, 4));
    // This accessor is not normalised, so the byte 4 comes back as 4.0 and not as 4/255.
    EXPECT_EQ(four[3], 4.0f);
    // With a count of 1 the only valid element is 0.
    EXPECT_FALSE(glb_read_floats(m, m.accessors[4], 1, four, 4));  // past the count
}

TEST(GlbReader, DataUriBuffersLoadAndTheLastAttributeOfAKindCounts) {
    const std::vector<uint8_t> bytes = one_triangle("", "data");
    GlbModel m;
    int stage = -1;
    std::string reason;
    ASSERT_TRUE(glb_read_model(bytes.data(), bytes.size(), m, stage, reason)) << reason;
    float p[3] = {};
    // Element 1 is the second corner, (1, 0, 0). The file has no binary chunk, so the value can
    // only come from the embedded base64 text.
    ASSERT_TRUE(glb_read_floats(m, m.accessors[0], 1, p, 3));
    EXPECT_EQ(p[0], 1.0f);

    JsonValue v;
    ASSERT_TRUE(parse_json("{\"attributes\":{\"COLOR_0\":1,\"POSITION\":0,\"COLOR_1\":2,\"POSITION\":3}}", v, reason));
    ASSERT_NE(v.find("attributes"), nullptr);
    // Both members named POSITION are accepted, and find returns the later one, 3 and not 0.
    EXPECT_EQ(v.find("attributes")->find("POSITION")->number, 3.0);
}

// Every cut of a valid file is refused with a reason; flipped bytes are
// refused or read without a read outside the file (the sanitizers watch).
TEST(GlbReader, TruncatedAndMutatedFilesAreRefusedOrReadInBounds) {
    FixtureModel model;
    // Normals and coordinates are added so that the damage can also hit their accessors and views.
    test::FixturePrim p = test::triangle_prim();
    p.normal = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    p.uv = {0, 0, 1, 1, 0.5f, 0.5f};
    model.meshes.push_back(FixtureMesh{"pelvis", {p}, true, {0.5f, 0.5f, 0.5f}});
    const std::vector<uint8_t> good = build_fixture_glb(model);
    // Each shorter length is tried, from 0 to one byte below the full size, and none may load.
    for (size_t n = 0; n < good.size(); ++n) {
        GlbModel m;
        int stage = 0;
        std::string reason;
        EXPECT_FALSE(glb_read_model(good.data(), n, m, stage, reason)) << n;
        EXPECT_FALSE(reason.empty()) << n;
    }
    // A fixed start value makes the same damage on every run, so a failing round can be repeated.
    uint64_t x = 0x5EEDu;
    // The arithmetic is unsigned 64-bit, where overflow wraps and is well defined.
    const auto next = [&x] {
        x += 0x9E3779B97F4A7C15ull;
        uint64_t z = x;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> b = good;
        // One to four bytes are overwritten. A new value may equal the old one, so a round can
        // leave the file as it was and a successful load is no error.
        for (int flips = 1 + static_cast<int>(next() % 4); flips > 0; --flips)
            b[next() % b.size()] = static_cast<uint8_t>(next());
        GlbModel m;
        int stage = 0;
        std::string reason;
        // Refusal is a valid outcome and ends the round; only files that still load go on to the
        // reads.
        if (!glb_read_model(b.data(), b.size(), m, stage, reason)) continue;
        // The values read are not checked, as changed bytes may give any number. The point is that
        // each read stays inside the file. A reference for which glb_accessor returns null is
        // passed over.
        for (const GlbMesh& mesh : m.meshes)
            for (const GlbPrimitive& prim : mesh.primitives)
                for (int64_t ref : {prim.position, prim.normal, prim.texcoord, prim.indices})
                    if (const GlbAccessor* a = glb_accessor(m, ref)) {
                        float out[4];
                        uint32_t idx = 0;
                        // The last element lies nearest the end of its view, so a wrong bound
                        // would show here first.
                        glb_read_floats(m, *a, a->count - 1, out, 4);
                        glb_read_index(m, *a, a->count - 1, idx);
                    }
    }
}

TEST(GlbWriter, WritesWhatTheReaderReadsBack) {
    GlbWriteMesh mesh;
    // The quotes have to be escaped by the writer and unescaped by the reader for the names to
    // match.
    mesh.name = "kit \"one\"";
    // One number in the writer, but read back below as the same scale on all three axes of the
    // mesh's node.
    mesh.scale = 0.5f;
    mesh.pos = {{0.0f, 0.0f, 0.0f}, {1.0f, -1.0f, 0.5f}, {-0.25f, 1.0f, 0.0f}};
    mesh.normal = {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}};
    mesh.color = {{1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0, 0, 1, 0}};
    mesh.texcoord = {{2.0f / 255, 0}, {2.0f / 255, 0}, {2.0f / 255, 1}};
    mesh.indices = {0, 1, 2};
    const std::vector<uint8_t> bytes = write_glb({mesh}, "test");
    ASSERT_EQ(bytes.size() % 4, 0u);
    GlbModel m;
    int stage = -1;
    std::string reason;
    ASSERT_TRUE(glb_read_model(bytes.data(), bytes.size(), m, stage, reason)) << reason;
    ASSERT_EQ(m.meshes.size(), 1u);
    EXPECT_EQ(m.meshes[0].name, mesh.name);
    EXPECT_EQ(glb_mesh_node_scale(m, 0), (std::array<float, 3>{0.5f, 0.5f, 0.5f}));
    const GlbPrimitive& p = m.meshes[0].primitives[0];
    for (uint32_t i = 0; i < 3; ++i) {
        float pos[3], col[4], uv[2];
        // 99 is not a valid index here, so a value left unwritten would fail the comparison.
        uint32_t idx = 99;
        ASSERT_TRUE(glb_read_floats(m, *glb_accessor(m, p.position), i, pos, 3));
        ASSERT_TRUE(glb_read_floats(m, *glb_accessor(m, p.color), i, col, 4));
        ASSERT_TRUE(glb_read_floats(m, *glb_accessor(m, p.texcoord), i, uv, 2));
        ASSERT_TRUE(glb_read_index(m, *glb_accessor(m, p.indices), i, idx));
        EXPECT_EQ(idx, i);
        // The margin is half a step of 1/32767, enough for positions rounded to normalised 16-bit
        // values: -0.25 is -8191.75 steps and rounds to -8192, a quarter step off.
        for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(pos[k], mesh.pos[i][k], 0.5f / 32767);
        // Half a step of 1/255, and a little more for float rounding: the alpha of 0.5 is 127.5
        // steps and uses up the whole half step whichever way it is rounded.
        for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(col[k], mesh.color[i][k], 0.5f / 255 + 1e-6f);
        // 2/255 is a whole step, so it has to come back almost exactly; the margin is far below
        // half a step.
        EXPECT_NEAR(uv[0] * 255.0f, 2.0f, 1e-4f);
    }
}

}  // namespace
}  // namespace tw
