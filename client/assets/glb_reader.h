// Our glTF 2.0 binary-container (GLB) reader: the mesh side of the format
// only (buffers, buffer views, accessors, meshes, nodes; images, textures and
// samplers are counted, never decoded). Three stages, as the asset
// libraries report them:
//   glb_parse         the container and its JSON chunk, into plain records;
//   glb_load_buffers  each buffer's bytes: the file's own binary chunk or a
//                     base64 data URI, never a file of its own;
//   glb_validate      every reference in range and every accessor inside its
//                     buffer view and buffer, before any element is read.
// Everything is checked against the bytes actually present before anything
// is sized from a count, and a stage that fails says why.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tw {

constexpr uint32_t kGlbMagic = 0x46546C67u;      // "glTF"
constexpr uint32_t kGlbVersion = 2;
constexpr uint32_t kGlbChunkJson = 0x4E4F534Au;  // "JSON"
constexpr uint32_t kGlbChunkBin = 0x004E4942u;   // "BIN\0"
constexpr size_t kGlbHeaderBytes = 12;
constexpr size_t kGlbChunkHeaderBytes = 8;
// A normal of this length or less has no usable direction.
constexpr float kMinNormalLength = 1e-6f;

// Accessor component types.
enum class GlbComponent : uint32_t {
    Int8 = 5120,
    Uint8 = 5121,
    Int16 = 5122,
    Uint16 = 5123,
    Uint32 = 5125,
    Float = 5126,
};

// Vertex buffer and index buffer views' targets.
constexpr uint32_t kGlbTargetArrayBuffer = 34962;
constexpr uint32_t kGlbTargetElementArrayBuffer = 34963;

struct GlbBuffer {
    uint64_t byte_length = 0;
    bool has_uri = false;
    std::string uri;
    const uint8_t* data = nullptr;  // after glb_load_buffers: byte_length bytes
    std::vector<uint8_t> decoded;   // a data URI's bytes
};

struct GlbBufferView {
    uint32_t buffer = 0;
    uint64_t byte_offset = 0;
    uint64_t byte_length = 0;
    uint32_t byte_stride = 0;  // 0: tightly packed
};

struct GlbAccessor {
    int64_t buffer_view = -1;  // -1: every element reads as zeros
    uint64_t byte_offset = 0;
    GlbComponent component = GlbComponent::Float;
    bool normalized = false;
    uint64_t count = 0;
    uint32_t components = 1;  // 1 SCALAR, 2-4 VEC2-VEC4
    bool sparse = false;
};

// Attribute accessor indices of one primitive; -1 when absent.
struct GlbPrimitive {
    int64_t position = -1;
    int64_t normal = -1;
    int64_t color = -1;
    int64_t texcoord = -1;
    int64_t indices = -1;
};

struct GlbMesh {
    bool has_name = false;
    std::string name;
    std::vector<GlbPrimitive> primitives;
};

struct GlbNode {
    std::string name;
    int64_t mesh = -1;
    bool has_scale = false;
    std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
};

struct GlbModel {
    std::vector<GlbBuffer> buffers;
    std::vector<GlbBufferView> views;
    std::vector<GlbAccessor> accessors;
    std::vector<GlbMesh> meshes;
    std::vector<GlbNode> nodes;
    size_t images = 0, textures = 0, samplers = 0;
    const uint8_t* bin = nullptr;  // the binary chunk, inside the parsed bytes
    uint64_t bin_length = 0;
    uint64_t input_bytes = 0;  // the size of the parsed bytes
    bool buffers_loaded = false;
    bool validated = false;
};

// `data` must outlive the model: the binary chunk is read in place.
bool glb_parse(const uint8_t* data, size_t size, GlbModel& out, std::string& reason);
bool glb_load_buffers(GlbModel& model, std::string& reason);
bool glb_validate(GlbModel& model, std::string& reason);
// The three stages in order; `stage` says which failed (1-3), 0 on success.
bool glb_read_model(const uint8_t* data, size_t size, GlbModel& out, int& stage, std::string& reason);

// Element `index` of a validated model's accessor as floats (normalised
// integers scaled to 0..1 or -1..1, others converted as they are) into the
// first components of `out`. Fails, leaving `out` alone, when the accessor
// has more components than `n`, the index is past its count, or the model
// was not validated.
bool glb_read_floats(const GlbModel& model, const GlbAccessor& a, uint64_t index, float* out, size_t n);
// Element `index` of a validated scalar accessor as an unsigned integer.
bool glb_read_index(const GlbModel& model, const GlbAccessor& a, uint64_t index, uint32_t& out);

// How many vertices the mesh's primitives read together: each primitive
// with a POSITION list reads its index list, or without one its POSITION
// list. A model's own lists always fit its file (every element takes at
// least a byte); only lists read over and over, by many primitives or many
// meshes, can claim more, and the readers copy every read. So a reader
// gives each model a budget of its file's size in reads.
uint64_t glb_mesh_vertex_reads(const GlbModel& model, const GlbMesh& mesh);
// True, and the mesh's reads taken from `budget`, when they fit it.
bool glb_take_mesh_reads(const GlbModel& model, const GlbMesh& mesh, uint64_t& budget);

// The scale of the first node, in node order, that refers to mesh `mesh`
// and has a scale of its own; (1, 1, 1) otherwise. Translation, rotation
// and matrix are not read.
std::array<float, 3> glb_mesh_node_scale(const GlbModel& model, size_t mesh);
// A scale component for dividing normals: magnitudes of 1e-6 or less count as 1.
float glb_guarded_scale(float s);

// The accessor of a primitive's attribute, or null when absent.
const GlbAccessor* glb_accessor(const GlbModel& model, int64_t index);

}  // namespace tw
