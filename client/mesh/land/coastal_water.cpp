// The one water triangle every water builder shares (see coastal_water.h).
#include "client/mesh/land/coastal_water.h"

namespace tw {

void MeshBatch::push_ocean_tri(const Vec3& p0, const Vec3& n0, const Vec3& c0, float depth0, float seabed0,
                               float third0, const Vec3& p1, const Vec3& n1, const Vec3& c1, float depth1,
                               float seabed1, float third1, const Vec3& p2, const Vec3& n2, const Vec3& c2,
                               float depth2, float seabed2, float third2) {
    if (!filter_accepts()) return;
    track_bounds(p0);
    track_bounds(p1);
    track_bounds(p2);
    // The water shader reads (seabed, depth, third) from the local position.
    GpuVertex* v = append_vertices(3);
    v[0] = make_gpu_vertex(p0, n0, c0, kWaterMaterial, {seabed0, depth0, third0});
    v[1] = make_gpu_vertex(p1, n1, c1, kWaterMaterial, {seabed1, depth1, third1});
    v[2] = make_gpu_vertex(p2, n2, c2, kWaterMaterial, {seabed2, depth2, third2});
}

}  // namespace tw
