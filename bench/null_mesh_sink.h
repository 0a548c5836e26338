// A static mesh sink for benches that build the world frame on the CPU
// alone: it takes every upload and keeps only the vertex counts. With
// `sea_floor_buffer` it also holds the sea floor in a buffer of its own, as
// the client's pipeline does; without, it refuses it (the frame then copies
// the sea floor into its batch).
#pragma once

#include "client/world/static_scene.h"

#include <vector>

namespace tw_bench {

class NullMeshSink final : public tw::StaticMeshSink {
public:
    bool upload_static(const std::vector<tw::GpuVertex>& v) override { return (static_n = static_cast<int>(v.size())) >= 0; }
    bool upload_buildings(const std::vector<tw::GpuVertex>& v) override {
        return (building_n = static_cast<int>(v.size())) >= 0;
    }
    bool upload_cave(const std::vector<tw::GpuVertex>&) override { return true; }
    int static_count() const override { return static_n; }
    int building_count() const override { return building_n; }
    bool has_static_buffer() const override { return true; }
    bool has_building_buffer() const override { return true; }
    bool upload_sea_floor(const std::vector<tw::GpuVertex>& v) override {
        sea_floor_n = sea_floor_buffer ? static_cast<int>(v.size()) : 0;
        return sea_floor_buffer;
    }
    int sea_floor_count() const override { return sea_floor_n; }
    int static_n = 0, building_n = 0, sea_floor_n = 0;
    bool sea_floor_buffer = false;
};

}  // namespace tw_bench
