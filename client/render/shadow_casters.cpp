// Caster drawing and range culling (see shadow_casters.h).
#include "client/render/shadow_casters.h"

#include "client/render/render_pipeline.h"
#include "client/render/uniform_blocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tw {
namespace {

using render_diag::RenderPassId;
namespace layers = render_diag;

// Chooses and issues the depth-only draws for the sun and sky shadow maps, the point light faces
// and the camera's depth prepass. Each mesh family's vertex ranges are clamped to what its buffer
// holds, culled against the view and merged into as few draws as possible. Instanced families are
// first planned as TemplateDraw records and then bound and drawn one by one. CasterView steers it
// all: its slot, face, sky_pass and prepass settings decide which families and which detail levels
// take part.
Vec3 centre_of(const ShadowDrawRange& r) { return {r.center[0], r.center[1], r.center[2]}; }

// Clamps a range to [0, total); false when nothing is left.
bool clamp_range(int first, int count, int total, int& a, int& b) {
    // Empty and negative counts end here, before any arithmetic.
    if (count < 1) return false;
    // The sum is done in 64 bits because first + count could overflow an int. First -5 with count
    // 20 and total 12 gives lo = 0 and hi = 12, so the draw is 0 with count 12.
    const int64_t lo = std::max<int64_t>(first, 0);
    const int64_t hi = std::min<int64_t>(static_cast<int64_t>(first) + count, total);
    // On failure a and b keep their old values, so callers must not read them.
    if (hi <= lo) return false;
    a = static_cast<int>(lo);
    b = static_cast<int>(hi - lo);
    return true;
}

// Binds the buffer once for the whole list, working on a copy so that the shared base bindings
// stay free of any one family's vertex buffer.
void draw_pairs(const std::vector<DrawPair>& pairs, gfx::Buffer vb, const gfx::Bindings& base, RenderPassId pass,
                render_diag::FrameRenderProfiler& profiler) {
    gfx::Bindings b = base;
    b.vertex_buffer = vb;
    gfx::apply_bindings(b);
    for (const DrawPair& p : pairs) {
        gfx::draw(p.first, p.count, 1);
        profiler.count_draw(pass, p.count, 1);
    }
}

}  // namespace

// Joins a range to the last one only when it starts exactly where that one ends: {0, 30} followed
// by 30, 12 becomes {0, 42}. Ranges therefore have to arrive in buffer order to merge well, and a
// culled range in between starts a new draw.
void append_merged(std::vector<DrawPair>& out, int first, int count) {
    if (!out.empty() && out.back().first + out.back().count == first) {
        out.back().count += count;
        return;
    }
    out.push_back({first, count});
}

// Tests a caster's sphere against one 90 degree face of a point light's cube. First comes the
// light's reach, then the face's cone. The test is conservative near the cone's edges, so a caster
// at d = (5, 5, 0) passes for both +x and +y and is drawn into both.
bool point_face_accepts(const Vec3& c, float r, const ShadowAtlasSlot& slot, int face) {
    const Vec3 d = c - slot.light_pos;
    const float d2 = length_sq(d);
    const float reach = r + slot.light_range;
    if (d2 > reach * reach) return false;
    float m = 0, o = 0, t = 0;
    // m is the distance along the face's axis, o and t the two sideways offsets. Faces run +x, -x,
    // +y, -y, +z, -z, and any number outside 0 to 4 is taken as -z.
    switch (face) {
        case 0: m = d.x; o = d.y; t = d.z; break;
        case 1: m = -d.x; o = d.y; t = d.z; break;
        case 2: m = d.y; o = d.x; t = d.z; break;
        case 3: m = -d.y; o = d.x; t = d.z; break;
        case 4: m = d.z; o = d.x; t = d.y; break;
        default: m = -d.z; o = d.x; t = d.y; break;
    }
    // The cone's sides are the planes |o| = m and |t| = m. The true distance to such a plane is
    // (|o| - m) / sqrt(2), so the slack on the plain difference scales with the radius. The last
    // term drops casters whose centre sits almost at the light, which would otherwise cover the
    // whole face.
    return m >= -r && std::fabs(o) - m <= r * kFaceConeSlack && std::fabs(t) - m <= r * kFaceConeSlack &&
           d2 >= kMinCasterLightDistanceSq;
}

// The frame's count and the count held by the buffer may differ, and the smaller one is drawn so
// that no vertex past the upload is read: 900 asked with 600 held gives 600.
int cached_mesh_draw_count(int frame_count, int held_count, bool has_buffer) {
    if (!has_buffer) return 0;
    // The upper bound is raised to zero first because std::clamp needs its bounds in order.
    return std::clamp(frame_count, 0, std::max(held_count, 0));
}

// Returns zero for missing or empty ranges, although cull_shadow_ranges would take an empty list
// as "draw the whole mesh". A positive count also proves that the pointer is set, and
// draw_shadow_casters relies on this when it dereferences it.
int ocean_island_draw_count(const CasterScene& scene, const RenderPipeline& rp) {
    if (scene.ocean_island_ranges == nullptr || scene.ocean_island_ranges->empty()) return 0;
    return cached_mesh_draw_count(scene.ocean_island_vertex_count, rp.ocean_islands.count,
                                  rp.ocean_islands.buffer.id != 0);
}

// Keeps the same contract as ocean_island_draw_count: a positive result means that the sea floor's
// ranges exist.
int sea_floor_draw_count(const CasterScene& scene, const RenderPipeline& rp) {
    if (scene.sea_floor_ranges == nullptr || scene.sea_floor_ranges->empty()) return 0;
    return cached_mesh_draw_count(scene.sea_floor_vertex_count, rp.sea_floor.count, rp.sea_floor.buffer.id != 0);
}

// Appends to out without clearing it. Whether a point face or a frustum does the culling depends
// on slot and face being set together.
void cull_shadow_ranges(const std::vector<ShadowDrawRange>& ranges, int total, const CasterView& v,
                        std::vector<DrawPair>& out) {
    if (total < 1) return;
    const bool point_face = v.slot != nullptr && v.face >= 0;
    // A mesh without ranges cannot be culled, so it goes out whole. Point faces and the sky pass
    // leave it out, since nothing says which of its parts may cast there.
    if (ranges.empty()) {
        if (!point_face && !v.sky_pass) out.push_back({0, total});
        return;
    }
    for (const ShadowDrawRange& r : ranges) {
        // Late surfaces are the water ranges that cull_view_ranges sorts into its own list; they
        // cast no shadow and must not write the prepass depth.
        if (r.late_surface != 0) continue;
        if ((point_face || v.sky_pass) && r.sun_shadow_only != 0) continue;
        int first = 0, count = 0;
        if (!clamp_range(r.first_vertex, r.vertex_count, total, first, count)) continue;
        if (point_face) {
            // Point faces test each range, even one with radius zero. In the frustum branch a
            // radius of zero or less means "no bounds known" and the range is kept.
            if (!point_face_accepts(centre_of(r), r.radius, *v.slot, v.face)) continue;
        } else if (r.radius > 0.0f &&
                   !sphere_intersects_frustum_mvp(centre_of(r), r.radius, v.view_proj, v.clip_depth_zero_to_one, v.prepass)) {
            continue;
        }
        append_merged(out, first, count);
    }
}

// Proxy ranges carry no sun-only or late-surface flags, so the clamp and the face test decide
// alone.
void cull_point_proxies(const std::vector<ShadowProxyRange>& ranges, int total, const ShadowAtlasSlot& slot, int face,
                        std::vector<DrawPair>& out) {
    for (const ShadowProxyRange& r : ranges) {
        int first = 0, count = 0;
        if (!clamp_range(r.first_vertex, r.vertex_count, total, first, count)) continue;
        if (!point_face_accepts(r.center, r.radius, slot, face)) continue;
        append_merged(out, first, count);
    }
}

// Sorts the camera's ranges into solid and water, with an optional third list for geometry beyond
// the far plane. The lists are appended to, and merging happens within each list, so a water range
// between two solid ones keeps those apart.
void cull_view_ranges(const std::vector<ShadowDrawRange>& ranges, int total, const Mat4& vp, bool zero_to_one,
                      std::vector<DrawPair>& solid, std::vector<DrawPair>& water, std::vector<DrawPair>* beyond_far) {
    if (total < 1) return;
    // Without ranges there is no water flag to read either, so the whole mesh counts as solid.
    if (ranges.empty()) {
        solid.push_back({0, total});
        return;
    }
    for (const ShadowDrawRange& r : ranges) {
        int first = 0, count = 0;
        if (!clamp_range(r.first_vertex, r.vertex_count, total, first, count)) continue;
        // These ranges skip the frustum test, because the far plane of vp would reject them. When
        // the caller passes no list they are treated like any other range, far plane included.
        if (r.beyond_far != 0 && beyond_far != nullptr) {
            append_merged(*beyond_far, first, count);
            continue;
        }
        if (r.radius > 0.0f && !sphere_intersects_frustum_mvp(centre_of(r), r.radius, vp, zero_to_one, true)) continue;
        append_merged(r.late_surface != 0 ? water : solid, first, count);
    }
}

// Replaces only the near and far planes of a view-projection and leaves x, y and w as they were. n
// and f must differ. With n = 1, f = 101 and a zero-to-one range, a and b are both -1.01: w = 1
// gives z = 0, and w = 101 gives z = 101, which is 1 after the divide.
Mat4 with_depth_range(const Mat4& vp, float n, float f, bool zero_to_one) {
    // A perspective projection's depth row is (0, 0, A, B) in eye space and
    // its w row (0, 0, -1, 0): clip z = -A w + B, whatever the x and y rows.
    const float a = zero_to_one ? f / (n - f) : (n + f) / (n - f);
    const float b = zero_to_one ? n * f / (n - f) : 2.0f * n * f / (n - f);
    Mat4 out = vp;
    // The matrix is stored by columns, so c * 4 + 2 walks the z row and c * 4 + 3 the w row. The
    // constant b belongs to the translation column alone.
    for (int c = 0; c < 4; ++c) out.m[static_cast<size_t>(c * 4 + 2)] = -a * vp.m[static_cast<size_t>(c * 4 + 3)] + (c == 3 ? b : 0.0f);
    return out;
}

gfx::Bindings caster_cutout_bindings(const RenderPipeline& rp) {
    // Foliage cards keep their holes in every depth pass: the cutout atlas
    // read through the sampler made with it, as the lit pass reads it.
    gfx::Bindings b;
    // Image and sampler fall back separately: without an atlas both are replaced, and with an
    // atlas but no clamp sampler only the sampler is.
    const bool atlas = rp.materials.foliage_cutout_image.id != 0;
    b.images[0] = atlas ? rp.materials.foliage_cutout_image : rp.dummy_white;
    b.samplers[0] = atlas && rp.materials.clamp_sampler.id != 0 ? rp.materials.clamp_sampler
                                                                : rp.sampler(SamplerId::IblTrilinearClamp);
    return b;
}

// Runs one caster pass for one view. Culling for every family comes first and drawing second, and
// the layer mask can switch families off.
void draw_shadow_casters(RenderPipeline& rp, const CasterScene& scene, const CasterView& view, RenderPassId pass,
                         render_diag::FrameRenderProfiler& profiler) {
    ShadowVsParams u{};
    std::memcpy(u.u_light_mvp, view.view_proj.m.data(), sizeof u.u_light_mvp);
    // The block starts zeroed, so point faces and the sky pass draw their casters without wind.
    // The other views get the wind and the time, and the prepass gets them whatever else is set.
    if ((view.slot == nullptr && !view.sky_pass) || view.prepass) {
        u.u_wind_time[0] = scene.wind[0];
        u.u_wind_time[1] = scene.wind[1];
        u.u_wind_time[2] = scene.wind[2];
        u.u_wind_time[3] = scene.time_s;
    }
    const uint32_t mask = scene.layer_mask;
    const bool point_face = view.slot != nullptr && view.face >= 0;
    static const std::vector<ShadowDrawRange> kNone;
    // Non-instanced families, culled first so the pipeline is applied only
    // when one of them draws.
    std::vector<DrawPair> stat, bld, isl, dyn, sfl, prx;
    // Static world, buildings and islands share one layer bit. A null range pointer becomes the
    // empty list, which cull_shadow_ranges reads as one undivided mesh.
    if ((mask & layers::kLayerStaticWorld) != 0) {
        const int n_static = cached_mesh_draw_count(scene.static_vertex_count, rp.static_arena.count,
                                                    rp.static_arena.buffer.id != 0);
        const int n_buildings = cached_mesh_draw_count(scene.building_vertex_count, rp.buildings.count,
                                                       rp.buildings.buffer.id != 0);
        if (n_static > 0) cull_shadow_ranges(scene.static_ranges ? *scene.static_ranges : kNone, n_static, view, stat);
        if (n_buildings > 0)
            cull_shadow_ranges(scene.building_ranges ? *scene.building_ranges : kNone, n_buildings, view, bld);
        const int n_islands = ocean_island_draw_count(scene, rp);
        if (n_islands > 0) cull_shadow_ranges(*scene.ocean_island_ranges, n_islands, view, isl);
    }
    // The frame may hold more dynamic vertices than the buffer has room for, so the count is cut
    // to the capacity.
    if ((mask & layers::kLayerDynamic) != 0 && rp.dynamic_verts.id != 0)
        cull_shadow_ranges(scene.dynamic_ranges ? *scene.dynamic_ranges : kNone,
                           std::min(scene.dynamic_vertex_count, rp.dynamic_capacity), view, dyn);
    // The sea floor answers to the dynamic layer's bit, not to the static world's.
    const int n_sea_floor = (mask & layers::kLayerDynamic) != 0 ? sea_floor_draw_count(scene, rp) : 0;
    if (n_sea_floor > 0) cull_shadow_ranges(*scene.sea_floor_ranges, n_sea_floor, view, sfl);
    // The warriors cast into the point faces through their proxy boxes (their
    // own triangles cast the sun's shadow only).
    const int n_proxies = rp.proxy_verts.id != 0 ? std::clamp(scene.proxy_vertex_count, 0, kPointShadowProxyVertices) : 0;
    if ((mask & layers::kLayerDynamic) != 0 && point_face && n_proxies > 0 && scene.proxy_ranges != nullptr)
        cull_point_proxies(*scene.proxy_ranges, n_proxies, *view.slot, view.face, prx);
    // The cave is a single mesh without ranges. Only a point face can cull it, by its bounding
    // sphere; any other view draws it whole.
    bool cave = (mask & layers::kLayerCaves) != 0 && rp.cave.count > 0 && rp.cave.buffer.id != 0;
    if (cave && point_face)
        cave = point_face_accepts({rp.cave_sphere[0], rp.cave_sphere[1], rp.cave_sphere[2]}, rp.cave_sphere[3],
                                  *view.slot, view.face);
    const gfx::Bindings base = caster_cutout_bindings(rp);
    if (!stat.empty() || !bld.empty() || !isl.empty() || !dyn.empty() || !sfl.empty() || !prx.empty() || cave) {
        gfx::apply_pipeline(rp.pipeline(PipelineId::ShadowDepth));
        gfx::apply_uniforms(kVertexBlockSlot, {&u, sizeof u});
        if (!stat.empty()) draw_pairs(stat, rp.static_arena.buffer, base, pass, profiler);
        if (!bld.empty()) draw_pairs(bld, rp.buildings.buffer, base, pass, profiler);
        if (!isl.empty()) draw_pairs(isl, rp.ocean_islands.buffer, base, pass, profiler);
        if (!sfl.empty()) draw_pairs(sfl, rp.sea_floor.buffer, base, pass, profiler);
        if (!dyn.empty()) draw_pairs(dyn, rp.dynamic_verts, base, pass, profiler);
        if (!prx.empty()) draw_pairs(prx, rp.proxy_verts, base, pass, profiler);
        if (cave) draw_pairs({{0, rp.cave.count}}, rp.cave.buffer, base, pass, profiler);
    }
    // The instanced families: kits and bones once their libraries upload
    // meshes; paving stones and underwater life from their templates.
    std::vector<TemplateDraw> draws;
    // Planning is kept apart from drawing, so the instanced pipeline is applied only when some
    // template has instances to draw.
    plan_template_draws(scene, caster_template_parts(rp, mask, view), draws);
    if (!draws.empty()) {
        gfx::apply_pipeline(rp.pipeline(PipelineId::InstShadowDepth));
        // The same block is uploaded again for the second pipeline, so both kinds of caster share
        // one matrix and one wind.
        gfx::apply_uniforms(kVertexBlockSlot, {&u, sizeof u});
        draw_template_draws(rp, draws, base, pass, profiler);
    }
}

// Turns the scene's slices into draw records without touching the graphics device. The records
// keep the order pavers, kelp, fish, kits, bones, pieces.
void plan_template_draws(const CasterScene& scene, const TemplateParts& parts, std::vector<TemplateDraw>& out) {
    out.clear();
    const auto add = [&](int set, int templ, uint32_t first, uint32_t count, int templates, uint32_t capacity) {
        // Rejecting first >= capacity comes before the unsigned subtraction below, which would
        // wrap otherwise. With capacity 100, first 90 and count 20, ten instances are drawn. The
        // template check also protects the unchecked indexing in draw_template_draws.
        if (templ < 0 || templ >= templates || first >= capacity || count == 0) return;
        out.push_back({set, templ, first, std::min(count, capacity - first)});
    };
    if (parts.pavers && scene.paver_slices != nullptr)
        for (const RoadPaverSlice& sl : *scene.paver_slices)
            add(0, std::min<int>(sl.variant, kPaverTemplates - 1), sl.first, sl.count, parts.paver_templates,
                kPaverGpuInstances);
    // Kelp and fish share one instance buffer and one set: kelp is template 0 from instance 0 on,
    // fish is template 1 from fish_first on.
    if (parts.kelp) add(1, 0, 0, scene.kelp_count, parts.underwater_templates, kUnderwaterGpuInstances);
    if (parts.fish) add(1, 1, scene.fish_first, scene.fish_count, parts.underwater_templates, kUnderwaterGpuInstances);
    // Shadow maps use level 2 for everything. Other views keep the level of the range, capped at
    // 2.
    const auto level_of = [&parts](uint8_t level) { return parts.shadow_levels ? 2 : std::min<int>(level, 2); };
    // Point lights go through the cell ranges, whose smaller bounds suit a face test, and other
    // views through the run ranges. Empty run ranges skip the kits for both.
    if (parts.kits && scene.kits != nullptr && !scene.kits->run_ranges.empty()) {
        const ShadowAtlasSlot* slot = parts.point_slot;
        for (const InstanceDrawRange& r : slot != nullptr ? scene.kits->cell_ranges : scene.kits->run_ranges) {
            if (slot != nullptr &&
                (!kit_casts_point_shadows(r.kit) ||
                 (parts.point_face >= 0 &&
                  !point_face_accepts({r.centre[0], r.centre[1], r.centre[2]}, r.radius, *slot, parts.point_face))))
                continue;
            // Kit and level are packed into one index, which draw_template_draws splits again by
            // division and remainder. With three levels, kit 4 at level 2 becomes 14, and 14 / 3
            // and 14 % 3 give back 4 and 2.
            add(kTemplateKits, r.kit * kKitDetailLevels + level_of(r.level), r.first, r.count,
                kWorldKitLibraryKits * kKitDetailLevels, static_cast<uint32_t>(parts.kit_instance_capacity));
        }
    }
    // The shadow maps draw every bone at level 2, so each bone is one draw
    // over all its instances; the prepass goes level by level.
    if (parts.bones && scene.bones != nullptr)
        for (const BoneDrawRange& r : parts.shadow_levels ? scene.bones->bone_ranges : scene.bones->level_ranges)
            add(kTemplateBones, r.bone * kKitDetailLevels + level_of(r.level), r.first, r.count,
                kSkeletonLibraryBones * kKitDetailLevels, static_cast<uint32_t>(kBoneInstanceCapacity));
    if (parts.pieces && scene.pieces != nullptr)
        for (const PieceDrawRange& r : scene.pieces->ranges)
            add(kTemplatePieces, static_cast<int>(r.piece), r.first, r.count, parts.piece_templates,
                static_cast<uint32_t>(kPieceInstanceCapacity));
}

// Reports what the layer mask asks for and the uploads can serve, independent of any view. The
// counts taken here are the limits plan_template_draws checks template indices against.
TemplateParts scene_template_parts(const RenderPipeline& rp, uint32_t mask) {
    TemplateParts p;
    p.pavers = (mask & layers::kLayerPavers) != 0 && rp.pavers.ready();
    p.kelp = p.fish = (mask & layers::kLayerUnderwater) != 0 && rp.underwater.ready();
    p.paver_templates = static_cast<int>(rp.pavers.ranges.size());
    p.underwater_templates = static_cast<int>(rp.underwater.ranges.size());
    p.kits = (mask & layers::kLayerKits) != 0 && rp.world_kits_uploaded;
    p.bones = (mask & layers::kLayerBones) != 0 && rp.skeleton_uploaded;
    // Pieces follow the bones' layer bit but wait for their own upload.
    p.pieces = (mask & layers::kLayerBones) != 0 && rp.pieces_ready;
    p.piece_templates = static_cast<int>(rp.piece_ranges.size());
    p.kit_instance_capacity = rp.kit_instance_capacity;
    return p;
}

// Narrows the scene's parts to what this view may cast. It only switches families off, so a layer
// missing from the mask stays missing.
TemplateParts caster_template_parts(const RenderPipeline& rp, uint32_t mask, const CasterView& view) {
    TemplateParts p = scene_template_parts(rp, mask);
    p.pavers = p.pavers && view.prepass;
    p.kelp = p.kelp && view.slot == nullptr && !view.sky_pass;
    // Fish build on the kelp flag as just narrowed, so this line has to come after it: kelp casts
    // into the sun cascades and the prepass, fish appear in the prepass only.
    p.fish = p.kelp && view.prepass;
    // Bones cast into the sun cascades and the camera's prepass only, as the
    // warriors' triangles do (their ranges are sun-shadow-only).
    p.bones = p.bones && view.slot == nullptr && !view.sky_pass;
    p.pieces = p.pieces && view.slot == nullptr && !view.sky_pass;
    // The prepass holds the levels the camera pass draws; the shadow maps
    // draw level 2.
    p.shadow_levels = !view.prepass;
    p.point_slot = view.slot;
    // Without a slot the face is forced to -1, so a leftover face number cannot start a face test.
    p.point_face = view.slot != nullptr ? view.face : -1;
    return p;
}

// Only the kits listed in kPointShadowKits cast into point light faces; the planner asks this
// before the costlier sphere test.
bool kit_casts_point_shadows(uint8_t kit) {
    return std::find(std::begin(kPointShadowKits), std::end(kPointShadowKits), kit) != std::end(kPointShadowKits);
}

// Draws each record with its own bindings, as template sets differ in vertex, index and instance
// buffers. Template indices are used unchecked, so the list has to come from plan_template_draws
// with the same pipeline state.
void draw_template_draws(RenderPipeline& rp, const std::vector<TemplateDraw>& draws, const gfx::Bindings& base,
                         render_diag::RenderPassId pass, render_diag::FrameRenderProfiler& profiler) {
    // One stride is used below for kit and bone instances alike, so the two structs must keep the
    // same size.
    static_assert(sizeof(GpuInstanceData) == sizeof(GpuBoneInstance));
    for (const TemplateDraw& d : draws) {
        gfx::Bindings b = base;
        MeshIndexRange r;
        if (d.set == kTemplatePavers || d.set == kTemplateUnderwater) {
            const InstancedTemplates& set = d.set == kTemplatePavers ? rp.pavers : rp.underwater;
            const TemplateRange& t = set.ranges[static_cast<size_t>(d.templ)];
            r = {t.first_index, t.index_count};
            b.vertex_buffer = set.verts;
            b.index_buffer = set.indices;
            b.instance_buffer = set.instances;
        } else if (d.set == kTemplatePieces) {
            r = rp.piece_ranges[static_cast<size_t>(d.templ)];
            b.vertex_buffer = rp.piece_verts;
            b.index_buffer = rp.piece_indices;
            b.instance_buffer = rp.piece_instances;
        } else {
            // Whatever is neither paver, underwater nor piece ends up here, as a kit or a bone
            // with its level packed into templ.
            const bool kits = d.set == kTemplateKits;
            const auto& ranges = kits ? rp.kit_level_ranges[static_cast<size_t>(d.templ / kKitDetailLevels)]
                                      : rp.bone_level_ranges[static_cast<size_t>(d.templ / kKitDetailLevels)];
            r = ranges[static_cast<size_t>(d.templ % kKitDetailLevels)];
            b.vertex_buffer = kits ? rp.kit_verts : rp.skeleton_verts;
            b.index_buffer = kits ? rp.kit_indices : rp.skeleton_indices;
            b.instance_buffer = kits ? rp.kit_instances : rp.bone_instances;
        }
        // A template or level without indices is skipped before anything is bound or counted.
        if (r.index_count == 0) continue;
        // The first instance is chosen by a byte offset into the buffer, not by the draw call, so
        // the shader's instance numbering starts at the slice.
        b.instance_buffer_offset = static_cast<uint32_t>(d.first * sizeof(GpuInstanceData));
        gfx::apply_bindings(b);
        gfx::draw(static_cast<int>(r.first_index), static_cast<int>(r.index_count), static_cast<int>(d.count));
        profiler.count_draw(pass, static_cast<int>(r.index_count), static_cast<int>(d.count));
    }
}

}  // namespace tw
