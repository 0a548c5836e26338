// Interim: the asset cache folder and the kit library's cache loading, until
// the asset libraries exist.
#pragma once

#include "client/render/world_kit_types.h"

#include <filesystem>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tw {

// The kit library's record is the renderer's (world_kit_types.h); its two
// cache services are defined here. Interim: no kit model is loaded yet, so
// the cache loading replaces nothing (returns 0).

constexpr int kAssetListingTimeout_ms = 2000;

// A world id that may appear in a backend path: 1-64 of [A-Za-z0-9_.-], not
// "." or "..".
bool world_id_is_path_safe(const std::string& id);

}  // namespace tw
