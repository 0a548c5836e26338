// The process-wide store of armour sculpts: one mesh for every armour kind
// worn on bones (1-4), every skeleton bone (0-11) and two variants (intact
// and battered), plus a cinched burlap sack and a tower pavise. Built once,
// on first use, under the language's thread-safe one-time initialisation;
// read-only afterwards, so any number of threads may read it at once.
#pragma once

#include "client/assets/armor_sculpt_mesh.h"
#include "shared/character/equipment.h"
#include "shared/character/skeleton_pose.h"

#include <atomic>

namespace tw::procgen {

struct ArmorSculptLibrary {
    static constexpr int kKinds = 4;     // bone armour kinds 1-4
    static constexpr int kVariants = 2;  // 0 intact, 1 battered

    // [kind - 1][bone][variant]
    ArmorSculptMesh meshes[kKinds][kBoneCount][kVariants];
    ArmorSculptMesh cinched_burlap_sack;
    ArmorSculptMesh tower_pavise;

    // The empty mesh handed out for requests outside the library.
    static const ArmorSculptMesh kEmpty;

    // The library, built by the first caller; concurrent first callers wait
    // for that one.
    static const ArmorSculptLibrary& instance();

    // A bone's piece: kEmpty for a kind outside 1-4 or a bone above 11.
    const ArmorSculptMesh& bone_armor(BoneId bone, BoneArmorKind kind, bool battered) const;

    // The intact pieces of one armour slot placed together in one frame, for
    // icons; empty for kind 0, a kind above 4 or a slot above 5.
    ArmorSculptMesh build_standalone_slot_mesh(ArmorSlotId slot, BoneArmorKind kind) const;

  private:
    ArmorSculptLibrary();
};

namespace armor_sculpt_detail {
// How many libraries this process has built.
extern std::atomic<int> g_library_constructions;
}  // namespace armor_sculpt_detail

// The mesh mirrored in x: positions and normals negate x and each triangle
// swaps its last two corners so it still faces outward. A trailing partial
// triangle is dropped.
ArmorSculptMesh mirror_armor_mesh_x(const ArmorSculptMesh& mesh);

ArmorSculptMesh build_cinched_burlap_sack_sculpt();
ArmorSculptMesh build_tower_pavise_sculpt();

}  // namespace tw::procgen
