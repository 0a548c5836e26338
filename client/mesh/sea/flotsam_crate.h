// A floating piece of flotsam: rides the wave at its record's x and z,
// turns slowly from its own starting angle, leans with the wave's slope and
// takes one of four shapes by its kind, with a small lamp on top. The
// server moves it; the client only makes it bob.
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "shared/protocol/snapshot_props_ships.h"

#include <cstdint>
#include <vector>

namespace tw {

// Flotsam kinds that have a shape of their own; any other is a plain crate.
constexpr uint8_t kFlotsamKindKrakenCrate = 10;
constexpr uint8_t kFlotsamKindKrakenHoard = 11;
constexpr uint8_t kFlotsamKindCask = 12;
constexpr uint8_t kFlotsamKindWaxLump = 13;

// The record's kind byte (its look).
inline uint8_t flotsam_kind(const FlotsamCrateNet& c) { return c.variant; }

// wind is the world wind vector and wind_strength its factor, both as the
// wave sampler takes them.
void add_flotsam_crate(MeshBatch& b, const FlotsamCrateNet& crate, float time, const Vec3& wind, float wind_strength);
// Every crate of the list, each in a shadow range of its own.
void add_snapshot_flotsam(MeshBatch& b, const std::vector<FlotsamCrateNet>& crates, float time, const Vec3& wind,
                          float wind_strength);

}  // namespace tw
