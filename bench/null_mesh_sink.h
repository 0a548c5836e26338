// A static mesh sink for benches that build the world frame on the CPU
// alone: it takes every upload and keeps only the vertex counts.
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
    int static_n = 0, building_n = 0;
};

}  // namespace tw_bench
