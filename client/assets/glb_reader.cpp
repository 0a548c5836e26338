// The glTF-binary reader (see glb_reader.h).
#include "client/assets/glb_reader.h"

#include "client/assets/glb_json.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace tw {
namespace {

// Turns the bytes of a glTF-binary file into a GlbModel in three ordered passes, then hands out
// vertex data and indices one element at a time. glb_parse splits the container and copies the
// JSON's members into plain records, glb_load_buffers gives each buffer its bytes, and
// glb_validate checks the ranges and references the element readers rely on. The flags
// buffers_loaded and validated enforce that order, as those readers refuse a model that has not
// been validated. The binary chunk is not copied, so the caller's bytes must stay in place while
// the model is read.
constexpr double kMaxJsonIndex = 4294967295.0;  // counts, offsets and indices fit 32 bits
constexpr uint32_t kMaxByteStride = 252;
constexpr uint32_t kMinByteStride = 4;
constexpr float kScaleGuard = 1e-6f;

// Bytes are widened and shifted one by one, so the result depends neither on the host's byte order
// nor on the alignment of p: the bytes 01 02 00 00 give 0x0201, or 513.
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool fail(std::string& reason, const char* why) {
    reason = why;
    return false;
}

// An optional non-negative integer member; `ok` turns false on a present
// member of the wrong form.
uint64_t get_uint(const JsonValue& obj, std::string_view key, uint64_t fallback, bool& present, bool& ok) {
    const JsonValue* v = obj.find(key);
    present = v != nullptr;
    if (v == nullptr) return fallback;
    // Written as !(x >= 0.0) so that a NaN is refused along with the negatives. The bound and the
    // floor test make the cast below exact: 12.0 passes, while 12.5 and 4294967296 turn ok false.
    if (v->kind != JsonValue::Kind::Number || !(v->number >= 0.0) || v->number > kMaxJsonIndex ||
        v->number != std::floor(v->number)) {
        ok = false;
        return fallback;
    }
    return static_cast<uint64_t>(v->number);
}

uint64_t get_uint(const JsonValue& obj, std::string_view key, uint64_t fallback, bool& ok) {
    bool present = false;
    return get_uint(obj, key, fallback, present, ok);
}

// Absence becomes -1, which ref_ok and glb_accessor take as no reference. A malformed member
// yields 0 with ok false, so the result counts only while ok still holds.
int64_t get_ref(const JsonValue& obj, std::string_view key, bool& ok) {
    bool present = false;
    const uint64_t v = get_uint(obj, key, 0, present, ok);
    return present ? static_cast<int64_t>(v) : -1;
}

// The array member `key`, or null when absent; a non-array fails `ok`.
const JsonValue* get_array(const JsonValue& obj, std::string_view key, bool& ok) {
    const JsonValue* v = obj.find(key);
    if (v == nullptr) return nullptr;
    if (v->kind != JsonValue::Kind::Array) {
        ok = false;
        return nullptr;
    }
    return v;
}

uint32_t components_of(std::string_view type) {
    if (type == "SCALAR") return 1;
    if (type == "VEC2") return 2;
    if (type == "VEC3") return 3;
    if (type == "VEC4") return 4;
    return 0;  // matrices and unknown types are not read here
}

// Also serves as the test for a known component code: parse_accessors casts whatever number the
// file holds and fails it when this gives 0.
size_t component_bytes(GlbComponent c) {
    switch (c) {
        case GlbComponent::Int8:
        case GlbComponent::Uint8: return 1;
        case GlbComponent::Int16:
        case GlbComponent::Uint16: return 2;
        case GlbComponent::Uint32:
        case GlbComponent::Float: return 4;
    }
    return 0;
}

// Some errors return at once and others only clear ok and let the loop go on; both end in false,
// since ok is never set back to true. The records may be partly filled by then, and the ranges
// they state stay unchecked until glb_validate.
bool parse_buffers(const JsonValue& root, GlbModel& m, bool& ok) {
    if (const JsonValue* arr = get_array(root, "buffers", ok))
        for (const JsonValue& b : arr->items) {
            if (b.kind != JsonValue::Kind::Object) return ok = false;
            GlbBuffer buf;
            bool present = false;
            buf.byte_length = get_uint(b, "byteLength", 0, present, ok);
            if (!present) ok = false;
            if (const JsonValue* uri = b.find("uri")) {
                if (uri->kind != JsonValue::Kind::String) return ok = false;
                buf.has_uri = true;
                buf.uri = uri->text;
            }
            m.buffers.push_back(std::move(buf));
        }
    if (const JsonValue* arr = get_array(root, "bufferViews", ok))
        for (const JsonValue& v : arr->items) {
            if (v.kind != JsonValue::Kind::Object) return ok = false;
            GlbBufferView view;
            bool present = false;
            view.buffer = static_cast<uint32_t>(get_uint(v, "buffer", 0, present, ok));
            if (!present) ok = false;
            // Offset and stride may be left out. A stride of 0 stands for tightly packed elements,
            // and accessor_in_range and element_at both put the element size in its place.
            view.byte_offset = get_uint(v, "byteOffset", 0, ok);
            view.byte_length = get_uint(v, "byteLength", 0, present, ok);
            if (!present) ok = false;
            view.byte_stride = static_cast<uint32_t>(get_uint(v, "byteStride", 0, ok));
            m.views.push_back(view);
        }
    return ok;
}

bool parse_accessors(const JsonValue& root, GlbModel& m, bool& ok) {
    const JsonValue* arr = get_array(root, "accessors", ok);
    if (arr == nullptr) return ok;
    for (const JsonValue& a : arr->items) {
        if (a.kind != JsonValue::Kind::Object) return ok = false;
        GlbAccessor acc;
        acc.buffer_view = get_ref(a, "bufferView", ok);
        acc.byte_offset = get_uint(a, "byteOffset", 0, ok);
        bool present = false;
        acc.component = static_cast<GlbComponent>(get_uint(a, "componentType", 0, present, ok));
        if (!present || component_bytes(acc.component) == 0) ok = false;
        acc.count = get_uint(a, "count", 0, present, ok);
        if (!present) ok = false;
        const JsonValue* type = a.find("type");
        if (type == nullptr || type->kind != JsonValue::Kind::String) return ok = false;
        acc.components = components_of(type->text);
        if (acc.components == 0) ok = false;
        if (const JsonValue* n = a.find("normalized")) {
            if (n->kind != JsonValue::Kind::Bool) return ok = false;
            acc.normalized = n->boolean;
        }
        acc.sparse = a.find("sparse") != nullptr;
        m.accessors.push_back(acc);
    }
    return ok;
}

// Attribute kinds by name: POSITION, NORMAL, COLOR_n, TEXCOORD_n. Where a
// primitive lists several of one kind, the last listed counts.
bool parse_primitive(const JsonValue& p, GlbPrimitive& prim, bool& ok) {
    if (p.kind != JsonValue::Kind::Object) return ok = false;
    const JsonValue* attrs = p.find("attributes");
    if (attrs == nullptr || attrs->kind != JsonValue::Kind::Object) return ok = false;
    // keys and items run side by side: the value at i belongs to the key at i. Attributes of other
    // names must still hold a well-formed index, but are then ignored.
    for (size_t i = 0; i < attrs->keys.size(); ++i) {
        const JsonValue& v = attrs->items[i];
        if (v.kind != JsonValue::Kind::Number || !(v.number >= 0.0) || v.number > kMaxJsonIndex ||
            v.number != std::floor(v.number))
            return ok = false;
        const auto idx = static_cast<int64_t>(v.number);
        const std::string_view name = attrs->keys[i];
        if (name == "POSITION") prim.position = idx;
        else if (name == "NORMAL") prim.normal = idx;
        else if (name.substr(0, 6) == "COLOR_") prim.color = idx;
        else if (name.substr(0, 9) == "TEXCOORD_") prim.texcoord = idx;
    }
    prim.indices = get_ref(p, "indices", ok);
    return ok;
}

bool parse_meshes_and_nodes(const JsonValue& root, GlbModel& m, bool& ok) {
    if (const JsonValue* arr = get_array(root, "meshes", ok))
        for (const JsonValue& me : arr->items) {
            if (me.kind != JsonValue::Kind::Object) return ok = false;
            GlbMesh mesh;
            if (const JsonValue* name = me.find("name")) {
                if (name->kind != JsonValue::Kind::String) return ok = false;
                mesh.has_name = true;
                mesh.name = name->text;
            }
            const JsonValue* prims = get_array(me, "primitives", ok);
            if (prims != nullptr)
                for (const JsonValue& p : prims->items) {
                    mesh.primitives.emplace_back();
                    // ok is shared with everything parsed before, so a false here may stem from an
                    // earlier mesh or primitive.
                    if (!parse_primitive(p, mesh.primitives.back(), ok)) return false;
                }
            m.meshes.push_back(std::move(mesh));
        }
    if (const JsonValue* arr = get_array(root, "nodes", ok))
        for (const JsonValue& n : arr->items) {
            if (n.kind != JsonValue::Kind::Object) return ok = false;
            GlbNode node;
            if (const JsonValue* name = n.find("name"); name != nullptr && name->kind == JsonValue::Kind::String)
                node.name = name->text;
            node.mesh = get_ref(n, "mesh", ok);
            if (const JsonValue* s = n.find("scale")) {
                if (s->kind != JsonValue::Kind::Array || s->items.size() != 3) return ok = false;
                for (size_t k = 0; k < 3; ++k) {
                    if (s->items[k].kind != JsonValue::Kind::Number) return ok = false;
                    node.scale[k] = static_cast<float>(s->items[k].number);
                    // Tested after the narrowing to float, as a finite double such as 1e39 does
                    // not fit one.
                    if (!std::isfinite(node.scale[k])) return ok = false;
                }
                node.has_scale = true;
            }
            m.nodes.push_back(std::move(node));
        }
    return ok;
}

size_t array_count(const JsonValue& root, std::string_view key, bool& ok) {
    const JsonValue* arr = get_array(root, key, ok);
    return arr == nullptr ? 0 : arr->items.size();
}

bool parse_document(std::string_view json, GlbModel& m, std::string& reason) {
    JsonValue root;
    if (!parse_json(json, root, reason)) return false;
    if (root.kind != JsonValue::Kind::Object) return fail(reason, "glTF: the JSON chunk is not an object");
    const JsonValue* asset = root.find("asset");
    const JsonValue* version = asset == nullptr ? nullptr : asset->find("version");
    // A prefix test: "2.0" and "2.1" pass, "2" and "20" do not.
    if (version == nullptr || version->kind != JsonValue::Kind::String || version->text.substr(0, 2) != "2.")
        return fail(reason, "glTF: asset version 2 required");
    bool ok = true;
    m.images = array_count(root, "images", ok);
    m.textures = array_count(root, "textures", ok);
    m.samplers = array_count(root, "samplers", ok);
    if (!ok || !parse_buffers(root, m, ok) || !parse_accessors(root, m, ok) || !parse_meshes_and_nodes(root, m, ok))
        return fail(reason, "glTF: a member has the wrong form");
    return true;
}

int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Standard base64 with optional trailing '=' padding.
bool decode_base64(std::string_view text, std::vector<uint8_t>& out) {
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    out.clear();
    out.reserve(text.size() / 4 * 3 + 3);
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        const int v = base64_value(c);
        if (v < 0) return false;
        // Each character adds six bits, and a byte leaves as soon as eight are held. For "TWFu"
        // the values 19 and 22 make 1238 in 12 bits; shifting out 4 gives 77, the first byte, and
        // those 4 bits stay for the next. Bits pushed off the top of acc have already been written
        // out.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
        }
    }
    // Bits left over at the end are dropped: "TQ==" holds 12, yields the single byte 77 and
    // discards 4.
    return true;
}

// Measures against the declared byte_length, which glb_load_buffers has already checked against
// the bytes really held; that is why loading has to come before validation.
bool view_in_range(const GlbModel& m, const GlbBufferView& v) {
    if (v.buffer >= m.buffers.size()) return false;
    if (v.byte_stride != 0 && (v.byte_stride < kMinByteStride || v.byte_stride > kMaxByteStride)) return false;
    return v.byte_offset + v.byte_length <= m.buffers[v.buffer].byte_length;  // 32-bit values: no overflow
}

bool accessor_in_range(const GlbModel& m, const GlbAccessor& a) {
    // An empty accessor is refused first, because count - 1 in the range sum below would wrap
    // around at 0.
    if (a.sparse || a.count == 0) return false;
    // component_float has no normalized form for these two types and would ignore the flag, so the
    // combination is refused here.
    if (a.normalized && (a.component == GlbComponent::Float || a.component == GlbComponent::Uint32)) return false;
    // Without a view the accessor reads as zeros, as many as it claims; no
    // accessor with data can hold more elements than the file has bytes,
    // and neither may this one (its readers allocate by the count).
    if (a.buffer_view < 0) return a.count <= m.input_bytes;
    if (static_cast<uint64_t>(a.buffer_view) >= m.views.size()) return false;
    const GlbBufferView& v = m.views[static_cast<size_t>(a.buffer_view)];
    const uint64_t elem = component_bytes(a.component) * a.components;
    // The last element needs its own bytes but no full stride after it. Three packed VEC3 floats
    // take 12 * 2 + 12 = 36 bytes; with a stride of 16 they take 16 * 2 + 12 = 44.
    const uint64_t stride = v.byte_stride != 0 ? v.byte_stride : elem;
    if (stride < elem) return false;
    // count, stride and offsets are below 2^32: the sum stays far inside 64 bits.
    return a.byte_offset + stride * (a.count - 1) + elem <= v.byte_length;
}

bool ref_ok(int64_t ref, size_t n) { return ref < 0 || static_cast<uint64_t>(ref) < n; }

// Indexes m.accessors without a bound check, so ref_ok must have passed for the same reference
// first, as glb_validate arranges.
bool index_accessor_ok(const GlbModel& m, int64_t ref) {
    if (ref < 0) return true;
    const GlbAccessor& a = m.accessors[static_cast<size_t>(ref)];
    return a.components == 1 && !a.normalized &&
           (a.component == GlbComponent::Uint8 || a.component == GlbComponent::Uint16 ||
            a.component == GlbComponent::Uint32);
}

// The bytes of element `index`, or null for an accessor without a view.
const uint8_t* element_at(const GlbModel& m, const GlbAccessor& a, uint64_t index) {
    if (a.buffer_view < 0) return nullptr;
    const GlbBufferView& v = m.views[static_cast<size_t>(a.buffer_view)];
    const uint64_t elem = component_bytes(a.component) * a.components;
    const uint64_t stride = v.byte_stride != 0 ? v.byte_stride : elem;
    // No bounds are tested here. The address holds only because glb_validate passed the view and
    // the accessor, and the caller has compared index with count.
    return m.buffers[v.buffer].data + v.byte_offset + a.byte_offset + stride * index;
}

float component_float(GlbComponent c, bool normalized, const uint8_t* p) {
    switch (c) {
        case GlbComponent::Int8: {
            const auto v = static_cast<int8_t>(p[0]);
            // The signed range has one more step below zero than above: -128 / 127 is about
            // -1.008, which fmax pulls up to -1.
            return normalized ? std::fmax(static_cast<float>(v) / 127.0f, -1.0f) : static_cast<float>(v);
        }
        case GlbComponent::Uint8:
            return normalized ? static_cast<float>(p[0]) / 255.0f : static_cast<float>(p[0]);
        case GlbComponent::Int16: {
            int16_t v;
            std::memcpy(&v, p, 2);
            return normalized ? std::fmax(static_cast<float>(v) / 32767.0f, -1.0f) : static_cast<float>(v);
        }
        case GlbComponent::Uint16: {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return normalized ? static_cast<float>(v) / 65535.0f : static_cast<float>(v);
        }
        case GlbComponent::Uint32: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return static_cast<float>(v);
        }
        case GlbComponent::Float: {
            float v;
            std::memcpy(&v, p, 4);
            return v;
        }
    }
    return 0.0f;
}

}  // namespace

bool glb_parse(const uint8_t* data, size_t size, GlbModel& out, std::string& reason) {
    out = GlbModel{};
    out.input_bytes = size;
    if (data == nullptr || size < kGlbHeaderBytes + kGlbChunkHeaderBytes)
        return fail(reason, "GLB: truncated: shorter than its header");
    if (le32(data) != kGlbMagic) return fail(reason, "GLB: not a glTF-binary file");
    if (le32(data + 4) != kGlbVersion) return fail(reason, "GLB: container version 2 required");
    const uint64_t length = le32(data + 8);
    // From here on length, not size, is the limit, so bytes after the declared end are ignored.
    // The sums are 64-bit over 32-bit fields and cannot wrap.
    if (length > size) return fail(reason, "GLB: truncated: shorter than its declared length");
    if (length < kGlbHeaderBytes + kGlbChunkHeaderBytes) return fail(reason, "GLB: declared length too small");
    const uint64_t json_len = le32(data + kGlbHeaderBytes);
    if (le32(data + kGlbHeaderBytes + 4) != kGlbChunkJson) return fail(reason, "GLB: first chunk is not JSON");
    const uint64_t json_at = kGlbHeaderBytes + kGlbChunkHeaderBytes;
    if (json_at + json_len > length) return fail(reason, "GLB: truncated: JSON chunk past the end");
    // Fewer bytes left than a chunk header end the walk without an error, but a header that
    // promises more than remains fails the file.
    uint64_t at = json_at + json_len;
    // Further chunks: the first binary chunk is the GLB buffer; others are skipped.
    while (at + kGlbChunkHeaderBytes <= length) {
        const uint64_t chunk_len = le32(data + at);
        const uint32_t type = le32(data + at + 4);
        at += kGlbChunkHeaderBytes;
        if (at + chunk_len > length) return fail(reason, "GLB: truncated: chunk past the end");
        if (type == kGlbChunkBin && out.bin == nullptr) {
            out.bin = data + at;
            out.bin_length = chunk_len;
        }
        at += chunk_len;
    }
    const std::string_view json(reinterpret_cast<const char*>(data + json_at), static_cast<size_t>(json_len));
    return parse_document(json, out, reason);
}

bool glb_load_buffers(GlbModel& m, std::string& reason) {
    static constexpr std::string_view kDataPrefix = "data:";
    static constexpr std::string_view kBase64Marker = ";base64,";
    for (size_t i = 0; i < m.buffers.size(); ++i) {
        GlbBuffer& b = m.buffers[i];
        if (!b.has_uri) {
            // Only the first buffer may be the file's own binary chunk.
            if (i != 0 || m.bin == nullptr) return fail(reason, "GLB: a buffer has no data");
            // The chunk may be longer than the buffer, since glTF pads chunks to a multiple of
            // four bytes; only a shorter one is an error.
            if (m.bin_length < b.byte_length) return fail(reason, "GLB: truncated: binary chunk shorter than its buffer");
            b.data = m.bin;
            continue;
        }
        const std::string_view uri = b.uri;
        const size_t marker = uri.find(kBase64Marker);
        if (uri.substr(0, kDataPrefix.size()) != kDataPrefix || marker == std::string_view::npos)
            return fail(reason, "GLB: buffer refers to an outside file");
        if (!decode_base64(uri.substr(marker + kBase64Marker.size()), b.decoded))
            return fail(reason, "GLB: bad base64 in a data URI");
        if (b.decoded.size() < b.byte_length) return fail(reason, "GLB: data URI shorter than its buffer");
        // Points into this same buffer's decoded bytes, so decoded must not be resized or replaced
        // while data is in use.
        b.data = b.decoded.data();
    }
    m.buffers_loaded = true;
    return true;
}

bool glb_validate(GlbModel& m, std::string& reason) {
    // Cleared first, so that a model which fails a repeated check is refused by the readers again.
    m.validated = false;
    if (!m.buffers_loaded) return fail(reason, "glTF: buffers not loaded");
    // The two loops form a chain: views are held to their buffers, then accessors to their views,
    // which together puts each stored element inside a buffer.
    for (const GlbBufferView& v : m.views)
        if (!view_in_range(m, v)) return fail(reason, "glTF: buffer view outside its buffer");
    for (const GlbAccessor& a : m.accessors)
        if (!accessor_in_range(m, a)) return fail(reason, "glTF: accessor outside its buffer view or malformed");
    for (const GlbMesh& mesh : m.meshes)
        for (const GlbPrimitive& p : mesh.primitives) {
            const size_t n = m.accessors.size();
            if (!ref_ok(p.position, n) || !ref_ok(p.normal, n) || !ref_ok(p.color, n) || !ref_ok(p.texcoord, n) ||
                !ref_ok(p.indices, n))
                return fail(reason, "glTF: primitive refers to a missing accessor");
            // The index values themselves are not looked at: a vertex number past the end shows up
            // later as a false from glb_read_floats.
            if (!index_accessor_ok(m, p.indices)) return fail(reason, "glTF: index accessor is not unsigned scalars");
        }
    for (const GlbNode& node : m.nodes)
        if (!ref_ok(node.mesh, m.meshes.size())) return fail(reason, "glTF: node refers to a missing mesh");
    m.validated = true;
    return true;
}

bool glb_read_model(const uint8_t* data, size_t size, GlbModel& out, int& stage, std::string& reason) {
    // stage is set before each step, so after a failure it tells which one failed: 1 parsing, 2
    // loading buffers, 3 validating. It is 0 only on success.
    stage = 1;
    if (!glb_parse(data, size, out, reason)) return false;
    stage = 2;
    if (!glb_load_buffers(out, reason)) return false;
    stage = 3;
    if (!glb_validate(out, reason)) return false;
    stage = 0;
    return true;
}

bool glb_read_floats(const GlbModel& m, const GlbAccessor& a, uint64_t index, float* out, size_t n) {
    // The whole element must fit into the n floats of out. A VEC2 read with n = 4 writes two
    // values and leaves the other two as they were.
    if (!m.validated || a.components > n || index >= a.count) return false;
    const uint8_t* p = element_at(m, a, index);
    const size_t bytes = component_bytes(a.component);
    for (uint32_t k = 0; k < a.components; ++k)
        out[k] = p == nullptr ? 0.0f : component_float(a.component, a.normalized, p + k * bytes);
    return true;
}

bool glb_read_index(const GlbModel& m, const GlbAccessor& a, uint64_t index, uint32_t& out) {
    if (!m.validated || a.components != 1 || index >= a.count) return false;
    const uint8_t* p = element_at(m, a, index);
    if (p == nullptr) {
        out = 0;
        return true;
    }
    switch (a.component) {
        case GlbComponent::Uint8: out = p[0]; return true;
        case GlbComponent::Uint16: {
            uint16_t v;
            std::memcpy(&v, p, 2);
            out = v;
            return true;
        }
        case GlbComponent::Uint32: std::memcpy(&out, p, 4); return true;
        // Reached for signed and float components: glb_validate limits the types of accessors that
        // primitives use as indices, but a caller may pass in another one.
        default: return false;
    }
}

// Counts the vertices to be visited, not those stored: a quad with 4 positions and 6 indices
// counts 6, and without indices 4. A primitive without positions adds nothing.
uint64_t glb_mesh_vertex_reads(const GlbModel& m, const GlbMesh& mesh) {
    uint64_t reads = 0;  // counts are below 2^32, primitives far fewer than 2^31
    for (const GlbPrimitive& p : mesh.primitives) {
        const GlbAccessor* pos = glb_accessor(m, p.position);
        if (pos == nullptr) continue;
        const GlbAccessor* idx = glb_accessor(m, p.indices);
        reads += idx != nullptr ? idx->count : pos->count;
    }
    return reads;
}

// Takes from the budget only when the whole mesh fits. With a budget of 10, a mesh of 6 leaves 4;
// a second one of 6 is refused, and the 4 remain for a smaller mesh.
bool glb_take_mesh_reads(const GlbModel& m, const GlbMesh& mesh, uint64_t& budget) {
    const uint64_t reads = glb_mesh_vertex_reads(m, mesh);
    if (reads > budget) return false;
    budget -= reads;
    return true;
}

// The first node in file order that both uses the mesh and states a scale decides; nodes that use
// it without a scale are passed over. Parent nodes play no part.
std::array<float, 3> glb_mesh_node_scale(const GlbModel& m, size_t mesh) {
    for (const GlbNode& n : m.nodes)
        if (n.mesh == static_cast<int64_t>(mesh) && n.has_scale) return n.scale;
    return {1.0f, 1.0f, 1.0f};
}

// A scale within 0.000001 of zero is replaced by 1, so it can neither flatten a mesh nor cause a
// division by zero. The sign is otherwise kept: -0.5 stays -0.5.
float glb_guarded_scale(float s) { return std::fabs(s) <= kScaleGuard ? 1.0f : s; }

// The checked way from a stored reference to its accessor: -1 gives null, as does an index past
// the end. The pointer holds only until m.accessors changes.
const GlbAccessor* glb_accessor(const GlbModel& m, int64_t index) {
    if (index < 0 || static_cast<uint64_t>(index) >= m.accessors.size()) return nullptr;
    return &m.accessors[static_cast<size_t>(index)];
}

}  // namespace tw
