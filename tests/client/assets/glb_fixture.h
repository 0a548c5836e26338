// Small glTF-binary models for the asset tests: float attributes and 32-bit
// indices, any JSON the test adds, and raw container bytes.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tw::test {

// The lists are not checked against each other. Normals are written with the vertex count taken
// from pos and must match it, while colours and coordinates get a count from their own length.
struct FixturePrim {
    std::vector<float> pos;     // three a vertex
    std::vector<float> normal;  // three a vertex, or empty
    std::vector<float> color;   // color_components a vertex, or empty
    // 3 is written as VEC3 and any other value as VEC4. It divides the length of the colour list,
    // so it must not be 0 when there are colours.
    int color_components = 4;
    std::vector<float> uv;            // two a vertex, or empty
    std::vector<uint32_t> indices;    // ignored when not indexed
    bool indexed = true;
};

// Tests fill this by position, so the order of the members matters. Names go into the JSON
// unescaped.
struct FixtureMesh {
    std::string name;  // empty: no name member
    std::vector<FixturePrim> prims;
    bool has_scale = false;
    std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
};

// Each mesh gets one node with the same index, and that node carries its scale.
struct FixtureModel {
    std::vector<FixtureMesh> meshes;
    std::string extra_members;  // appended inside the top object, e.g. ",\"samplers\":[{}]"
    std::string buffer_uri;     // non-empty: the buffer names this URI instead of the binary chunk;
                                // "data" embeds the bytes as a base64 data URI
};

// Three bytes become four characters, and a short last group is filled up with '='. The single
// byte 77 gives 19, 16 and two fillers: "TQ==".
inline std::string base64(const std::vector<uint8_t>& in) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        // Bytes past the end count as zero, so a short last group reads nothing outside the input.
        const uint32_t v = static_cast<uint32_t>(in[i]) << 16 | (i + 1 < in.size() ? in[i + 1] << 8 : 0) |
                           (i + 2 < in.size() ? in[i + 2] : 0);
        out.push_back(kAlphabet[v >> 18 & 63]);
        out.push_back(kAlphabet[v >> 12 & 63]);
        out.push_back(i + 1 < in.size() ? kAlphabet[v >> 6 & 63] : '=');
        out.push_back(i + 2 < in.size() ? kAlphabet[v & 63] : '=');
    }
    return out;
}

// Lowest byte first whatever the host's byte order: 2 becomes 2, 0, 0, 0.
inline void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

// The container around a JSON text and a binary chunk (none when empty).
inline std::vector<uint8_t> glb_container(std::string json, const std::vector<uint8_t>& bin) {
    while (json.size() % 4 != 0) json.push_back(' ');
    std::vector<uint8_t> out;
    // 12 bytes for the three header words and 8 for the length and type words of each chunk. A
    // JSON text of 28 bytes and a binary chunk of 12 make 12 + 8 + 28 + 8 + 12 = 68.
    const size_t total = 12 + 8 + json.size() + (bin.empty() ? 0 : 8 + bin.size());
    put_u32(out, 0x46546C67u);
    put_u32(out, 2);
    // The total lands at byte 8, the JSON length at byte 12 and the JSON text at byte 20; the
    // malformed-container test edits the file at these offsets.
    put_u32(out, static_cast<uint32_t>(total));
    put_u32(out, static_cast<uint32_t>(json.size()));
    put_u32(out, 0x4E4F534Au);
    out.insert(out.end(), json.begin(), json.end());
    // The binary bytes are not padded here, so the caller passes a length that is already a
    // multiple of four.
    if (!bin.empty()) {
        put_u32(out, static_cast<uint32_t>(bin.size()));
        put_u32(out, 0x004E4942u);
        out.insert(out.end(), bin.begin(), bin.end());
    }
    return out;
}

// Collects the binary data and the JSON for it side by side. Each add makes exactly one view and
// one accessor, so both share the same index.
class FixtureWriter {
public:
    std::vector<uint8_t> bin;
    std::string views, accessors;
    int view_count = 0, accessor_count = 0;

    // Returns the index of the new accessor. The count is in elements, not values: nine floats as
    // VEC3 have a count of 3. Nothing checks that component describes T, so the caller has to keep
    // them in step.
    template <typename T>
    int add(const std::vector<T>& values, uint32_t component, const char* type, size_t count) {
        while (bin.size() % 4 != 0) bin.push_back(0);
        // Taken after the padding, so each view starts at a multiple of four.
        const size_t at = bin.size();
        bin.resize(at + values.size() * sizeof(T));
        // The values are copied in host byte order, which matches the format on a little-endian
        // machine. An empty vector may have a null data pointer, hence the test.
        if (!values.empty()) std::memcpy(bin.data() + at, values.data(), values.size() * sizeof(T));
        views += std::string(view_count ? "," : "") + "{\"buffer\":0,\"byteOffset\":" + std::to_string(at) +
                 ",\"byteLength\":" + std::to_string(values.size() * sizeof(T)) + "}";
        accessors += std::string(accessor_count ? "," : "") + "{\"bufferView\":" + std::to_string(view_count++) +
                     ",\"componentType\":" + std::to_string(component) + ",\"count\":" + std::to_string(count) +
                     ",\"type\":\"" + type + "\"}";
        return accessor_count++;
    }
};

// Mesh text and binary data grow together, since each attribute is added while its primitive is
// written. The plain triangle gives 36 bytes of positions and 12 of indices, a chunk of 48.
inline std::vector<uint8_t> build_fixture_glb(const FixtureModel& m) {
    FixtureWriter w;
    std::string meshes, nodes;
    for (size_t i = 0; i < m.meshes.size(); ++i) {
        const FixtureMesh& me = m.meshes[i];
        std::string prims;
        for (const FixturePrim& p : me.prims) {
            const size_t n = p.pos.size() / 3;
            // Positions are added first, so accessor 0 is the position list of the first
            // primitive.
            std::string attrs = "\"POSITION\":" + std::to_string(w.add(p.pos, 5126, "VEC3", n));
            if (!p.normal.empty()) attrs += ",\"NORMAL\":" + std::to_string(w.add(p.normal, 5126, "VEC3", n));
            if (!p.color.empty())
                attrs += ",\"COLOR_0\":" + std::to_string(w.add(p.color, 5126, p.color_components == 3 ? "VEC3" : "VEC4",
                                                                p.color.size() / static_cast<size_t>(p.color_components)));
            if (!p.uv.empty()) attrs += ",\"TEXCOORD_0\":" + std::to_string(w.add(p.uv, 5126, "VEC2", p.uv.size() / 2));
            // This closes only the attributes; the brace of the primitive follows once the indices
            // are in.
            std::string prim = "{\"attributes\":{" + attrs + "}";
            if (p.indexed) prim += ",\"indices\":" + std::to_string(w.add(p.indices, 5125, "SCALAR", p.indices.size()));
            prims += std::string(prims.empty() ? "" : ",") + prim + "}";
        }
        meshes += std::string(i ? "," : "") + "{" + (me.name.empty() ? "" : "\"name\":\"" + me.name + "\",") +
                  "\"primitives\":[" + prims + "]}";
        nodes += std::string(i ? "," : "") + "{\"mesh\":" + std::to_string(i);
        if (me.has_scale)
            nodes += ",\"scale\":[" + std::to_string(me.scale[0]) + "," + std::to_string(me.scale[1]) + "," +
                     std::to_string(me.scale[2]) + "]";
        nodes += "}";
    }
    while (w.bin.size() % 4 != 0) w.bin.push_back(0);
    // Measured after the padding, so that it equals the length of the binary chunk.
    std::string buffer = "{\"byteLength\":" + std::to_string(w.bin.size());
    if (m.buffer_uri == "data")
        buffer += ",\"uri\":\"data:application/octet-stream;base64," + base64(w.bin) + "\"";
    else if (!m.buffer_uri.empty())
        buffer += ",\"uri\":\"" + m.buffer_uri + "\"";
    buffer += "}";
    // The extra members come last and have to bring their own leading comma.
    const std::string json = "{\"asset\":{\"version\":\"2.0\"},\"meshes\":[" + meshes + "],\"nodes\":[" + nodes +
                             "],\"accessors\":[" + w.accessors + "],\"bufferViews\":[" + w.views +
                             "],\"buffers\":[" + buffer + "]" + m.extra_members + "}";
    // With a URI the chunk is left out, while the buffer keeps its byteLength.
    return glb_container(json, m.buffer_uri.empty() ? w.bin : std::vector<uint8_t>{});
}

// One mesh per name, each one primitive that reads the same two lists: a
// triangle's three positions and `index_count` 8-bit indices 0, 1, 2, ...
inline std::vector<uint8_t> shared_list_glb(const std::vector<std::string>& names, uint32_t index_count) {
    std::string meshes, nodes;
    for (size_t i = 0; i < names.size(); ++i) {
        meshes += std::string(i ? "," : "") + "{\"name\":\"" + names[i] +
                  "\",\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":1}]}";
        nodes += std::string(i ? "," : "") + "{\"mesh\":" + std::to_string(i) + "}";
    }
    // Nine floats of four bytes take 36, and the indices start right after them.
    std::vector<uint8_t> bin(36 + index_count, 0);
    const float pos[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::memcpy(bin.data(), pos, sizeof pos);
    // The remainder keeps each index on one of the three vertices: 7 entries give 0, 1, 2, 0, 1,
    // 2, 0.
    for (uint32_t i = 0; i < index_count; ++i) bin[36 + i] = static_cast<uint8_t>(i % 3);
    while (bin.size() % 4 != 0) bin.push_back(0);
    // The buffer length includes the padding but the index view does not. With 5 indices the
    // buffer has 44 bytes and the view 5.
    const std::string json =
        "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":" + std::to_string(bin.size()) +
        "}],\"bufferViews\":[{\"buffer\":0,\"byteLength\":36},{\"buffer\":0,\"byteOffset\":36,\"byteLength\":" +
        std::to_string(index_count) + "}],\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":3,"
        "\"type\":\"VEC3\"},{\"bufferView\":1,\"componentType\":5121,\"count\":" + std::to_string(index_count) +
        ",\"type\":\"SCALAR\"}],\"meshes\":[" + meshes + "],\"nodes\":[" + nodes + "]}";
    return glb_container(json, bin);
}

// One triangle (0,0,0), (1,0,0), (0,1,0) with an index list.
inline FixturePrim triangle_prim() {
    FixturePrim p;
    p.pos = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    p.indices = {0, 1, 2};
    return p;
}

}  // namespace tw::test
