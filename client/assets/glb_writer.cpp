// The glTF-binary writer (see glb_writer.h).
#include "client/assets/glb_writer.h"

#include "client/assets/glb_json.h"
#include "client/assets/glb_reader.h"

#include <cstdio>

namespace tw {
namespace {

// Builds a complete GLB in memory from a list of meshes, in two halves that grow together: JSON
// text and one binary buffer. For each mesh, write_mesh quantises the attributes and hands every
// packed array to add_block, which appends the bytes to the buffer and describes them in the
// shared JsonLists. The index add_block returns is what ties a primitive to its data, so the order
// of those calls fixes the numbering across the whole file. write_glb then wraps the collected
// lists in the top-level JSON and frames both halves as chunks, once their padded sizes are final.
constexpr float kI16Max = 32767.0f;
constexpr float kI8Max = 127.0f;
constexpr float kU8Max = 255.0f;

// Rounds half away from zero after clamping to lo..hi.
int quantise(float v, float lo, float hi, float scale) {
    // With lo at -1 the results are symmetric, -127..127 or -32767..32767, so -128 and -32768 are
    // not produced.
    const float c = v < lo ? lo : (v > hi ? hi : v);
    const float s = c * scale;
    // The cast truncates towards zero, so the half has to carry the value's sign: -0.5 * 127 =
    // -63.5 becomes -64, where adding +0.5 would give -63.
    return static_cast<int>(s >= 0.0f ? s + 0.5f : s - 0.5f);
}

// Shifting out the low byte first gives little-endian output on any host, as GLB needs: kGlbMagic
// comes out as 67 6C 54 46, the letters "glTF".
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

void pad_to_4(std::vector<uint8_t>& bin) {
    while (bin.size() % 4 != 0) bin.push_back(0);
}

// Nine significant digits are enough for a float to read back as the same value.
std::string number_text(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

// Bodies of the two JSON arrays, comma-separated but without their brackets, which write_glb adds.
// One instance serves all meshes, so the counts double as file-wide indices.
struct JsonLists {
    std::string views, accessors;
    size_t view_count = 0, accessor_count = 0;
};

// One buffer view (4-byte aligned) with one accessor over it; the accessor's index.
size_t add_block(JsonLists& j, std::vector<uint8_t>& bin, const std::vector<uint8_t>& bytes, uint32_t stride,
                 uint32_t target, GlbComponent comp, bool normalized, size_t count, const char* type,
                 const std::string& min_max) {
    // Padding must come before bin.size() is taken as the offset: after 6 bytes of indices the
    // next block starts at 8. The padding belongs to no view's byteLength.
    pad_to_4(bin);
    if (j.view_count++ != 0) j.views += ",";
    j.views += "{\"buffer\":0,\"byteOffset\":" + std::to_string(bin.size()) +
               ",\"byteLength\":" + std::to_string(bytes.size());
    // Stride 0 stands for tightly packed indices. glTF allows byteStride only on vertex attribute
    // views, so the key is left out.
    if (stride != 0) j.views += ",\"byteStride\":" + std::to_string(stride);
    j.views += ",\"target\":" + std::to_string(target) + "}";
    bin.insert(bin.end(), bytes.begin(), bytes.end());
    if (j.accessor_count != 0) j.accessors += ",";
    // view_count was already raised above, so the view just written is view_count - 1. min_max is
    // either empty or starts with its own comma.
    j.accessors += "{\"bufferView\":" + std::to_string(j.view_count - 1) +
                   ",\"componentType\":" + std::to_string(static_cast<uint32_t>(comp)) +
                   (normalized ? ",\"normalized\":true" : "") + ",\"count\":" + std::to_string(count) +
                   ",\"type\":\"" + type + "\"" + min_max + "}";
    return j.accessor_count++;
}

// Interleaves quantised components into elements of `stride` bytes.
template <size_t N>
std::vector<uint8_t> pack_elements(const std::vector<std::array<float, N>>& src, uint32_t stride, int bytes_per,
                                   float lo, float scale) {
    // Zero-filled so that the bytes between elements are defined: a 16-bit VEC3 uses 6 of its 8
    // bytes. The stride must be at least N * bytes_per.
    std::vector<uint8_t> out(src.size() * stride, 0);
    for (size_t i = 0; i < src.size(); ++i)
        for (size_t k = 0; k < N; ++k) {
            const int q = quantise(src[i][k], lo, 1.0f, scale);
            uint8_t* p = out.data() + i * stride + k * static_cast<size_t>(bytes_per);
            // Masking keeps the two's complement bytes, low one first: -32767 is stored as 01 80,
            // and -127 in a single byte as 81.
            p[0] = static_cast<uint8_t>(q & 0xFF);
            if (bytes_per == 2) p[1] = static_cast<uint8_t>((q >> 8) & 0xFF);
        }
    return out;
}

// The bounds are the stored integers, not the -1..1 floats, as glTF expects for normalised
// components. Using the same quantise arguments as the packed positions makes them match the data
// exactly.
std::string position_bounds(const std::vector<std::array<float, 3>>& pos) {
    int lo[3] = {32767, 32767, 32767}, hi[3] = {-32767, -32767, -32767};
    for (const auto& p : pos)
        for (int k = 0; k < 3; ++k) {
            const int q = quantise(p[static_cast<size_t>(k)], -1.0f, 1.0f, kI16Max);
            lo[k] = q < lo[k] ? q : lo[k];
            hi[k] = q > hi[k] ? q : hi[k];
        }
    return ",\"min\":[" + std::to_string(lo[0]) + "," + std::to_string(lo[1]) + "," + std::to_string(lo[2]) +
           "],\"max\":[" + std::to_string(hi[0]) + "," + std::to_string(hi[1]) + "," + std::to_string(hi[2]) + "]";
}

// Appends one mesh's blocks and returns its JSON object. A first mesh with every attribute gets
// accessors 0 to 3 for the attributes and 4 for the indices; an absent attribute takes no number.
// Present attribute arrays must be as long as pos, since glTF wants equal counts within a
// primitive and nothing here checks it.
std::string write_mesh(JsonLists& j, std::vector<uint8_t>& bin, const GlbWriteMesh& m) {
    const size_t n = m.pos.size();
    std::string attrs = "\"POSITION\":" + std::to_string(add_block(j, bin, pack_elements(m.pos, 8, 2, -1.0f, kI16Max), 8,
                                                                   kGlbTargetArrayBuffer, GlbComponent::Int16, true, n,
                                                                   "VEC3", position_bounds(m.pos)));
    if (!m.normal.empty())
        attrs += ",\"NORMAL\":" + std::to_string(add_block(j, bin, pack_elements(m.normal, 4, 1, -1.0f, kI8Max), 4,
                                                           kGlbTargetArrayBuffer, GlbComponent::Int8, true,
                                                           m.normal.size(), "VEC3", ""));
    if (!m.color.empty())
        attrs += ",\"COLOR_0\":" + std::to_string(add_block(j, bin, pack_elements(m.color, 4, 1, 0.0f, kU8Max), 4,
                                                            kGlbTargetArrayBuffer, GlbComponent::Uint8, true,
                                                            m.color.size(), "VEC4", ""));
    if (!m.texcoord.empty())
        attrs += ",\"TEXCOORD_0\":" + std::to_string(add_block(j, bin, pack_elements(m.texcoord, 4, 1, 0.0f, kU8Max),
                                                               4, kGlbTargetArrayBuffer, GlbComponent::Uint8, true,
                                                               m.texcoord.size(), "VEC2", ""));
    std::vector<uint8_t> idx;
    idx.reserve(m.indices.size() * 2);
    for (uint16_t i : m.indices) {
        idx.push_back(static_cast<uint8_t>(i & 0xFF));
        idx.push_back(static_cast<uint8_t>(i >> 8));
    }
    const size_t ia = add_block(j, bin, idx, 0, kGlbTargetElementArrayBuffer, GlbComponent::Uint16, false,
                                m.indices.size(), "SCALAR", "");
    std::string mesh = "{\"name\":";
    // The surrounding text adds no quotes, so append_json_string has to supply them.
    append_json_string(mesh, m.name);
    // Mode 4 is a plain triangle list.
    mesh += ",\"primitives\":[{\"attributes\":{" + attrs + "},\"indices\":" + std::to_string(ia) + ",\"mode\":4}]}";
    return mesh;
}

}  // namespace

std::vector<uint8_t> write_glb(const std::vector<GlbWriteMesh>& meshes, const std::string& generator_name) {
    JsonLists j;
    std::vector<uint8_t> bin;
    std::string mesh_list, node_list, scene_nodes;
    for (size_t i = 0; i < meshes.size(); ++i) {
        const GlbWriteMesh& m = meshes[i];
        const std::string sep = i == 0 ? "" : ",";
        mesh_list += sep + write_mesh(j, bin, m);
        const std::string s = number_text(m.scale);
        node_list += sep + "{\"name\":";
        append_json_string(node_list, m.name);
        // Node i refers to mesh i. Its scale undoes the division in pos: with scale 2.5, a stored
        // 32767 reads as 1.0 and lands at 2.5.
        node_list += ",\"mesh\":" + std::to_string(i) + ",\"scale\":[" + s + "," + s + "," + s + "]}";
        scene_nodes += sep + std::to_string(i);
    }
    // Must run before the JSON records byteLength, so that the buffer and its chunk report the
    // same length and the file ends on a 4-byte boundary.
    pad_to_4(bin);
    std::string json = "{\"asset\":{\"version\":\"2.0\",\"generator\":";
    append_json_string(json, generator_name);
    // Core glTF takes positions and normals as floats only. Listing the extension as required
    // makes a loader without it refuse the file instead of misreading it.
    json += "},\"extensionsUsed\":[\"KHR_mesh_quantization\"],\"extensionsRequired\":[\"KHR_mesh_quantization\"]";
    json += ",\"scene\":0,\"scenes\":[{\"nodes\":[" + scene_nodes + "]}]";
    json += ",\"nodes\":[" + node_list + "],\"meshes\":[" + mesh_list + "]";
    json += ",\"accessors\":[" + j.accessors + "],\"bufferViews\":[" + j.views + "]";
    json += ",\"buffers\":[{\"byteLength\":" + std::to_string(bin.size()) + "}]}";
    while (json.size() % 4 != 0) json.push_back(' ');  // the JSON chunk pads with spaces

    std::vector<uint8_t> out;
    // The header's length covers everything, its own 12 bytes included, while each chunk length
    // leaves out its 8-byte header. JSON of 600 bytes and a buffer of 120 give 12 + 8 + 600 + 8 +
    // 120 = 748.
    const size_t total = kGlbHeaderBytes + kGlbChunkHeaderBytes + json.size() + kGlbChunkHeaderBytes + bin.size();
    out.reserve(total);
    put_u32(out, kGlbMagic);
    put_u32(out, kGlbVersion);
    put_u32(out, static_cast<uint32_t>(total));
    put_u32(out, static_cast<uint32_t>(json.size()));
    put_u32(out, kGlbChunkJson);
    out.insert(out.end(), json.begin(), json.end());
    put_u32(out, static_cast<uint32_t>(bin.size()));
    put_u32(out, kGlbChunkBin);
    out.insert(out.end(), bin.begin(), bin.end());
    return out;
}

}  // namespace tw
