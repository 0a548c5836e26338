// Fuzz target: the glTF-binary reader and both asset libraries on hostile
// bytes. The bytes go through the three reader stages and, when they pass,
// every accessor of every primitive is read at and past its count; then
// through the skeleton loader, the world-kit loader and the override checks,
// which must each refuse cleanly or produce meshes whose indices stay inside
// their vertex lists.
// fuzz-links: tw_client_assets
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "client/assets/glb_reader.h"
#include "client/assets/world_kit_library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tw::GlbModel m;
    int stage = 0;
    std::string reason;
    if (tw::glb_read_model(data, size, m, stage, reason)) {
        for (const tw::GlbMesh& mesh : m.meshes)
            for (const tw::GlbPrimitive& p : mesh.primitives)
                for (int64_t ref : {p.position, p.normal, p.color, p.texcoord, p.indices}) {
                    const tw::GlbAccessor* a = tw::glb_accessor(m, ref);
                    if (a == nullptr) continue;
                    float out[4];
                    uint32_t idx = 0;
                    for (uint64_t i : {uint64_t{0}, a->count - 1, a->count}) {
                        tw::glb_read_floats(m, *a, i, out, 4);
                        tw::glb_read_index(m, *a, i, idx);
                    }
                }
    } else if (reason.empty()) {
        __builtin_trap();  // a refusal always says why
    }
    auto bones = std::make_unique<tw::SkeletonAssetLibrary>();
    if (bones->load_from_bytes(data, size))
        for (const tw::BoneMeshTemplate& b : bones->bones)
            for (size_t l = 0; l < 3; ++l)
                for (uint32_t i : b.lod_indices[l])
                    if (i >= b.lod_verts[l].size()) __builtin_trap();
    auto kits = std::make_unique<tw::WorldKitAssetLibrary>();
    kits->load_from_bytes(data, size);
    kits->override_kit_from_glb(static_cast<tw::WorldKitId>(0), data, size, nullptr, &reason);
    for (const tw::WorldKitMeshTemplate& k : kits->kits) {
        if (k.soup.size() != k.indices.size()) __builtin_trap();
        for (uint16_t i : k.indices)
            if (i >= k.verts.size()) __builtin_trap();
    }
    return 0;
}
