// Golden tables: exact float bit patterns of the terrain functions over grids
// for several seeds and every biome, pinned in tests/data/terrain_golden.txt.
// Both the sanitizer build and the optimised build must reproduce them bit for
// bit. After a deliberate change, regenerate with TW_WRITE_GOLDEN=1.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared/world/great_isle.h"
#include "shared/world/home_island.h"
#include "shared/world/spline.h"
#include "shared/world/terraform.h"
#include "shared/world/terrain_noise.h"
#include "shared/world/world_test_support.h"

namespace tw {
namespace {

using Table = std::vector<uint32_t>;

// Collects samples as raw 32-bit words in call order. That order is the table's layout: adding,
// dropping or moving a call shifts the entries after it, and the stored tables then have to be
// regenerated.
struct Sink {
    Table t;
    // Keeping the bit pattern records the sign of zero and the exact NaN, and avoids rounding
    // through decimal text.
    void f(float v) { t.push_back(std::bit_cast<uint32_t>(v)); }
    void v3(const Vec3& v) { f(v.x); f(v.y); f(v.z); }
    void u(uint32_t v) { t.push_back(v); }
};

using ::tw::world_test::biome;

// Evaluates the terrain functions at set inputs and returns one table per name. The map keeps
// names sorted, so the written file has a stable order whatever the order of the blocks here.
std::map<std::string, Table> compute_tables() {
    std::map<std::string, Table> out;
    {
        Sink s;
        // Three seeds with 24 points give 72 entries; the trail loop below adds 6 x 5 = 30, so the
        // noise table holds 102.
        for (uint64_t seed : {0ull, 0x7E14202ull, 0x9E3779B97F4A7C15ull}) {
            for (int i = 0; i < 24; ++i) {
                const float x = -37.3f + 3.17f * static_cast<float>(i);
                const float z = 11.9f - 1.83f * static_cast<float>(i);
                s.f(detail::fbm4_det(x, z, seed));
            }
        }
        for (int b = 0; b <= 5; ++b) {
            for (float z : {-70.0f, -30.5f, 0.0f, 44.25f, 101.0f}) s.f(detail::trail_center_x(biome(b), z));
        }
        out["noise"] = s.t;
    }
    {
        Sink s;
        for (int i = 0; i < 13; ++i) {
            for (int j = 0; j < 13; ++j) {
                // The grid runs from -150 to 150 in steps of 25. The small offsets move the
                // samples off round coordinates.
                const float x = -150.0f + 25.0f * static_cast<float>(i) + 0.37f;
                const float z = -150.0f + 25.0f * static_cast<float>(j) + 0.61f;
                s.f(sample_starter_vertex_height(x, z));
                s.f(sample_starter_island_height(x + 0.73f, z + 1.31f));
                s.v3(sample_starter_island_normal(x, z));
                s.f(starter_island_road_or_plaza_weight(x, z));
                // Starts at 0 so that the recorded word is defined even where the call does not
                // set it. The call has to come before ry is recorded.
                float ry = 0.0f;
                s.f(evaluate_starter_cobblestone_road(x, z, ry));
                s.f(ry);
                // Scaling by 0.4 narrows the grid from about 150 m either way to about 60.
                const RoadPaverSite p = evaluate_starter_road_paver_site(x * 0.4f, z * 0.4f);
                // Packs both flags into one word, the plaza flag from bit 8 up: with both equal to
                // 1 the entry is 257.
                s.u(p.on_paving | (p.is_plaza << 8));
                s.f(p.wear);
                s.f(p.lateral);
                s.f(p.half_width);
                s.f(p.heading);
                s.f(overland_road_sprint_weight(ArenaId::GraveyardHub, IslandBiome::HomeFjord,
                                                {x * 0.4f, sample_starter_vertex_height(x * 0.4f, z * 0.4f), z * 0.4f}));
                s.u(is_in_highland_tarn_or_stream(x, z, 1.0f) ? 1u : 0u);
            }
        }
        out["home"] = s.t;
    }
    // Five biomes with three seeds give fifteen tables, one for each pair, so a failure names the
    // biome and the seed.
    for (int b : {1, 2, 3, 4, 7}) {
        for (uint64_t seed : {0ull, 1ull, 0x9E3779B97F4A7C15ull}) {
            Sink s;
            const float R = island_biome_config(biome(b)).radius;
            for (int i = 0; i < 7; ++i) {
                for (int j = 0; j < 7; ++j) {
                    // Runs from -1.2 to 1.2 times the island's radius, so the outermost samples
                    // lie beyond the radius and cover what surrounds the island.
                    const float x = (-1.2f + 0.4f * static_cast<float>(i)) * R + 0.29f;
                    const float z = (-1.2f + 0.4f * static_cast<float>(j)) * R - 0.47f;
                    s.f(sample_island_height(seed, biome(b), x, z));
                    s.f(sample_meshed_island_height(seed, biome(b), x + 0.9f, z + 0.35f));
                    s.v3(flora_detail::sample_flora_terrain_normal(biome(b), seed, x, z));
                    s.f(island_trail_path_weight(biome(b), x * 0.5f, z * 0.5f));
                    s.f(overland_road_sprint_weight(ArenaId::BiomeIsland, biome(b), {x * 0.1f, 0.0f, z * 0.5f}));
                }
            }
            // Along the trail and over the water course, where the set pieces act.
            const IslandBiomeConfig& row = island_biome_config(biome(b));
            for (int k = 0; k < 16; ++k) {
                // k = 0 and k = 15 land on the trail's start and end, with fourteen samples
                // between them.
                const float z = row.trail_start_z + (row.trail_end_z - row.trail_start_z) * (static_cast<float>(k) / 15.0f);
                s.f(sample_island_height(seed, biome(b), detail::trail_center_x(biome(b), z) + 0.5f, z));
            }
            const SpringCourse c = biome_spring_course(biome(b), 2.4f);
            for (int i = 0; i < 6; ++i) {
                for (int j = 0; j < 5; ++j) {
                    // Spreads six columns from 6 m before the course's fourth point to 8 m past
                    // the pool's centre line; z runs from 14 to 27.2.
                    const float x = c.pts[3].x - 6.0f + (c.pool_x + 8.0f - (c.pts[3].x - 6.0f)) * (static_cast<float>(i) / 5.0f);
                    const float z = 14.0f + 3.3f * static_cast<float>(j);
                    s.f(sample_island_height(seed, biome(b), x, z));
                    // The outputs are preset because they are recorded whatever the call returns.
                    // Away from the water, an output that is not written still yields the same
                    // bits on each run.
                    float surf = -1, depth = -1, turb = -1;
                    Vec3 flow{-1, -1, -1};
                    bool pool = false;
                    const bool in = evaluate_biome_spring_and_river(seed, biome(b), x, z, surf, depth, flow, turb, &pool);
                    s.u((in ? 1u : 0u) | (pool ? 2u : 0u));
                    s.f(surf);
                    s.f(depth);
                    s.v3(flow);
                    s.f(turb);
                    s.u(is_in_waterfall_cavern_footprint(biome(b), x, z, 2.0f) ? 1u : 0u);
                }
            }
            char name[64];
            // The name holds no spaces, which matters because read_tables splits the header line
            // at whitespace. Sixteen padded hex digits keep the seed's width constant.
            std::snprintf(name, sizeof name, "isle_b%d_s%016llx", b, static_cast<unsigned long long>(seed));
            out[name] = s.t;
        }
    }
    {
        Sink s;
        const procgen::CatmullRomSpline3D* splines[] = {&procgen::forest_spiral_tunnel_spline(),
                                                        &starter_newbie_road_spline(),
                                                        &starter_forest_cave_spur_spline()};
        for (const procgen::CatmullRomSpline3D* sp : splines) {
            s.f(sp->length);
            s.f(sp->step);
            s.u(static_cast<uint32_t>(sp->frames.size()));
            for (int k = -1; k <= 20; ++k) {
                // k = -1 gives an arc length before the start and k = 19 and 20 give ones past the
                // end, so clamping at both ends is recorded as well. The 0.113 shifts samples off
                // even divisions of the length.
                const procgen::SplineFrame3D fr = sp->sample_at_s(static_cast<float>(k) * sp->length / 19.0f + 0.113f);
                // Reads the frame as 17 consecutive floats, so a change in its layout changes the
                // table.
                const float* p = &fr.pos.x;
                for (int i = 0; i < 17; ++i) s.f(p[i]);
            }
            for (int k = 0; k < 12; ++k) {
                const Vec3 q{-40.0f + 6.1f * static_cast<float>(k), 2.0f + 1.3f * static_cast<float>(k), 50.0f - 5.3f * static_cast<float>(k)};
                const procgen::SplineProjection3D pr = sp->project_point_3d(q, 1.85f);
                s.f(pr.frame.s);
                s.v3(pr.frame.pos);
                s.f(pr.lateral);
                s.f(pr.plan_distance);
                s.f(pr.dy);
                s.f(pr.distance_sq);
                procgen::TunnelLayerHit hits[4];
                const int n = sp->collect_xz_branches(q.x * 0.5f - 10.0f, q.z * 0.7f, 3.5f, 4.35f, hits);
                // The count goes in before the hits. A change in the number of passages thus
                // changes the table's length, unless another query offsets it.
                s.u(static_cast<uint32_t>(n));
                for (int i = 0; i < n; ++i) {
                    s.f(hits[i].floor_y); s.f(hits[i].ceiling_y); s.f(hits[i].s); s.f(hits[i].plan_distance); s.f(hits[i].lateral);
                }
            }
        }
        const TwinHornFjordAnchors a = twin_horn_fjord_anchors();
        s.v3(a.boulder_cradle);
        s.v3(a.boulder_latch);
        s.v3(a.boulder_alcove);
        for (int i = 0; i < 40; ++i) {
            const float x = -125.0f + 2.9f * static_cast<float>(i);
            const float z = 20.0f + 0.7f * static_cast<float>(i);
            s.u(twin_horn_fjord_terraform_stack().is_inside_clearance_envelope(x, 4.0f, z, 0.5f) ? 1u : 0u);
        }
        out["splines"] = s.t;
    }
    return out;
}

std::string golden_path() { return std::string(TW_TEST_DATA_DIR) + "/terrain_golden.txt"; }

// Writes each table as a header line with name and count, followed by its words. read_tables
// depends on that count to know where the next header begins, so the two functions must change
// together.
void write_tables(const std::map<std::string, Table>& tables) {
    std::ofstream f(golden_path());
    f << "# Terrain golden tables: name, count, then float bit patterns in hex.\n";
    for (const auto& [name, t] : tables) {
        f << name << " " << t.size() << "\n";
        for (size_t i = 0; i < t.size(); ++i) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%08x", t[i]);
            // Eight words to a line, with a line break after the last word too: 102 entries make
            // twelve full lines and one of six. The next header therefore starts on a line of its
            // own.
            f << buf << ((i % 8 == 7 || i + 1 == t.size()) ? "\n" : " ");
        }
    }
}

// Reads the file line by line, with remaining as the state: 0 means the next line is a header,
// otherwise it is data. A file that cannot be opened gives an empty map, which the caller's size
// check reports.
std::map<std::string, Table> read_tables() {
    std::map<std::string, Table> out;
    std::ifstream f(golden_path());
    std::string line;
    std::string name;
    size_t remaining = 0;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        if (remaining == 0) {
            in >> name >> remaining;
            // Indexing creates the entry even when the count is 0, so an empty table still appears
            // in the result.
            out[name].reserve(remaining);
            continue;
        }
        std::string word;
        // Testing remaining first stops at the announced count, without taking further words from
        // the line.
        while (remaining > 0 && in >> word) {
            out[name].push_back(static_cast<uint32_t>(std::stoul(word, nullptr, 16)));
            --remaining;
        }
    }
    return out;
}

TEST(TerrainGolden, BitExactAcrossBuilds) {
    const std::map<std::string, Table> now = compute_tables();
    // Only the variable's presence counts, so even an empty value triggers writing. The run is
    // then reported as skipped, because comparing freshly written tables with themselves would
    // prove nothing.
    if (std::getenv("TW_WRITE_GOLDEN") != nullptr) {
        write_tables(now);
        GTEST_SKIP() << "wrote " << golden_path();
    }
    const std::map<std::string, Table> want = read_tables();
    // Equal sizes here, together with finding each computed name below, mean that the file holds
    // exactly the same set of tables.
    ASSERT_EQ(want.size(), now.size()) << "missing or extra tables in " << golden_path();
    size_t total = 0;
    for (const auto& [name, t] : now) {
        const auto it = want.find(name);
        ASSERT_NE(it, want.end()) << name;
        ASSERT_EQ(it->second.size(), t.size()) << name;
        for (size_t i = 0; i < t.size(); ++i) {
            // Stops at the first difference, since a single change in a shared function could
            // otherwise print thousands of failures.
            ASSERT_EQ(it->second[i], t[i]) << name << " entry " << i;
        }
        total += t.size();
    }
    // Guards against tables that shrink together with the file. The isle tables alone hold 15 x
    // 629 = 9435 entries: 343 from the grid, 16 along the trail and 270 over the water for each.
    EXPECT_GT(total, 5000u);
}

}  // namespace
}  // namespace tw
