// The models behind the item icon tiles: for each of the 105 tiles a small
// 3-D model built into a mesh batch, and the rotation the icon shows it at.
// The icon bake builds every tile once with no library attached (so library
// meshes take their procedural stand-ins); the item turntable builds one
// again with the loaded libraries attached.
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "shared/base/math.h"
#include "shared/items/item_identity.h"

namespace tw {

// Tiles 0-104 are pictures; 105 marks "no tile" in the turntable's cache.
inline constexpr int kIconTileCount = 105;
inline constexpr IconTileId kIconTileNone = 105;
// Named tiles beyond the ranges of the item rules.
inline constexpr IconTileId kIconTileLooseBoneClub = 21;
inline constexpr IconTileId kIconTilePavise = 26;
inline constexpr IconTileId kIconTileReliquary = 28;
inline constexpr IconTileId kIconTileCrimsonSkull = 55;
inline constexpr IconTileId kIconTileGrapplingHook = 70;
inline constexpr IconTileId kIconTileQuiver = 71;
inline constexpr IconTileId kIconTileTaggedSack = 72;
inline constexpr IconTileId kIconTileAttuneFirst = 73;   // 73-76, earth, wind, fire, aether
inline constexpr IconTileId kIconTileFireCrystal = 75;   // also every tile above 104
inline constexpr IconTileId kIconTileLastWeapon = 23;
inline constexpr IconTileId kIconTileLastCrest = 104;
// Loose-prop kind of the quiver tile.
inline constexpr uint8_t kQuiverPropKind = 31;
// The detail an icon model is built at.
inline constexpr int32_t kIconDetailTier = 2;
inline constexpr uint64_t kIconVertexBudget = 1'572'864;

namespace detail_icon {

// The rotation the icon shows tile `tile` at (tiles above 104 as tile 75).
Quat tile_display_rotation(IconTileId tile);

// Clears `batch` for a fresh model (keeping the libraries it has attached),
// sets the icon detail, appends the tile's model and writes its display
// rotation. `turntable` picks the full-detail pet sculpts for tiles 77-82.
void build_tile_3d_mesh(IconTileId tile, MeshBatch& batch, Quat& rotation, bool turntable);

}  // namespace detail_icon
}  // namespace tw
