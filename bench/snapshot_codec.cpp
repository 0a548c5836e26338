// World snapshot encode and decode rates next to memcpy of the same bytes.
// Two messages (the benchmark argument): 0 is a busy first half (64
// combatants with names and guild tags, every list of the first half well
// filled); 1 adds every block of the second half: the personal island, ropes,
// crew, vault and armory stands, a full flora blob, grapples, the three sea
// creature blocks, pets, mounts, hotbar, custom classes, goal, structures and
// loot corpses.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <type_traits>
#include <vector>

#include "shared/protocol/world_snapshot.h"

namespace {

using namespace tw;

// Decoded once, so the benchmark works on a canonical message.
WorldSnapshotMsg canonical(const WorldSnapshotMsg& raw) {
    const std::vector<uint8_t> b = serialize_snapshot(raw);
    WorldSnapshotMsg msg;
    deserialize_snapshot(b.data(), b.size(), msg);
    return msg;
}

// Fills n elements with raw bytes, one generator draw per byte, padding included. Writing the
// bytes directly is valid only for trivially copyable types, hence the assertion. The values
// follow no field's rules, so callers overwrite text and kinds that need a proper form. All lists
// of a message share one generator, so adding, resizing or reordering a call changes the content
// of each list filled after it.
template <class T>
std::vector<T> random_list(size_t n, std::mt19937& rng) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::vector<T> v(n);
    for (T& t : v) {
        unsigned char* p = reinterpret_cast<unsigned char*>(&t);
        for (size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<unsigned char>(rng());
    }
    return v;
}

// The message is built on the first call and kept for the rest of the program, so the returned
// reference stays valid and later benchmarks share the same data. The fixed seed makes the content
// repeat from run to run.
const WorldSnapshotMsg& busy_snapshot() {
    static const WorldSnapshotMsg msg = [] {
        std::mt19937 rng(2024);
        WorldSnapshotMsg raw;
        raw.tick = 123456;
        raw.combatants = random_list<CombatantState>(64, rng);
        for (size_t i = 0; i < raw.combatants.size(); ++i) {
            CombatantState& c = raw.combatants[i];
            // The text fields are cleared first because snprintf writes no further than the
            // terminator, which would leave random bytes behind it. The names run from 0 to 63
            // here, and the tags repeat after seven combatants.
            std::memset(c.name, 0, sizeof c.name);
            std::memset(c.guild_tag, 0, sizeof c.guild_tag);
            std::snprintf(c.name, sizeof c.name, "Skeleton Warrior %u", static_cast<unsigned>(i % 100));
            std::snprintf(c.guild_tag, sizeof c.guild_tag, "G%u", static_cast<unsigned>(i % 7));
        }
        raw.loose_props = random_list<LoosePropNet>(128, rng);
        raw.ships = random_list<ShipState>(12, rng);
        for (ShipState& s : raw.ships) {
            // Keeps the two low bits, so a random 0xAE becomes class 2 and the result lies in 0 to
            // 3.
            s.hull_class &= 3;
            std::memset(s.name, 0, sizeof s.name);
            // An unbounded copy: the field must hold at least 13 bytes, the 12 characters and the
            // terminator.
            std::strcpy(s.name, "Marrow Queen");
        }
        raw.flotsam = random_list<FlotsamCrateNet>(32, rng);
        raw.resource_nodes = random_list<ResourceNodeNet>(32, rng);
        raw.projectiles = random_list<ProjectileNet>(32, rng);
        // The remainder brings a random kind below kProjectileKindCount, and follows that constant
        // when kinds are added.
        for (ProjectileNet& p : raw.projectiles) p.kind %= kProjectileKindCount;
        raw.barriers = random_list<TempBarrierNet>(16, rng);
        raw.fire_cells = random_list<FireCellNet>(128, rng);
        raw.felled_groves = random_list<FelledGroveNet>(64, rng);
        raw.structure_fires = random_list<StructureFireNet>(16, rng);
        raw.crow_murders = random_list<CrowMurderNet>(12, rng);
        raw.bat_roosts = random_list<CaveBatRoostNet>(8, rng);
        raw.traps = random_list<TrapNet>(24, rng);
        raw.outlaw_pings = random_list<OutlawPingNet>(24, rng);
        for (OutlawPingNet& o : raw.outlaw_pings) {
            std::memset(o.name, 0, sizeof o.name);
            std::strcpy(o.name, "Bonny Rattlebones");
        }
        raw.loot_corpses = random_list<LootCorpseSummaryNet>(8, rng);
        return canonical(raw);
    }();
    return msg;
}

// Clears the whole field, then copies with truncation, so the text is terminated and no old bytes
// remain after it. With a cap of 8, "Pyre Warden" is stored as "Pyre Wa" and a terminator. Callers
// must pass the size of the array itself, not of a pointer to it.
void name(char* dst, size_t cap, const char* s) {
    std::memset(dst, 0, cap);
    std::snprintf(dst, cap, "%s", s);
}

// Starts from a copy of the busy message, which supplies the combatants, ships and loot corpses,
// and leaves that message untouched. Its own generator and seed mean that a list added here does
// not alter the data of argument 0.
const WorldSnapshotMsg& full_snapshot() {
    static const WorldSnapshotMsg msg = [] {
        std::mt19937 rng(2025);
        WorldSnapshotMsg raw = busy_snapshot();
        raw.has_personal_island = 1;
        PersonalIslandNet& isl = raw.personal_island;
        isl.owner_id = 77;
        name(isl.name, sizeof isl.name, "Marrowgate Skerries");
        isl.buildings = random_list<IslandBuildingNet>(36, rng);
        isl.workers = random_list<IslandWorkerNet>(24, rng);
        isl.terraform_pads = random_list<IslandTerraformPadNet>(36, rng);
        isl.slate_roads = random_list<IslandSlateRoadNet>(40, rng);
        raw.action_ropes = random_list<ActionRopeNet>(24, rng);
        raw.surface_slicks = random_list<SurfaceSlickNet>(24, rng);
        raw.weak_struts = random_list<WeakStrutNet>(16, rng);
        raw.intensity = 200;
        raw.crew = random_list<CrewMemberHudNet>(8, rng);
        for (CrewMemberHudNet& c : raw.crew) name(c.name, sizeof c.name, "Bonny Rattlebones");
        raw.door_angles[0] = 1.0f;
        raw.intake[0].category = 1;
        raw.vault_included = 1;
        raw.vault = random_list<InventoryItem>(64, rng);
        // Names the stands the message already has and adds none; their other fields keep the
        // values copied from the busy message.
        for (SavedBuildConfig& b : raw.armory_stands) name(b.standName, sizeof b.standName, "Ossuary Vanguard");
        raw.flora_revision = 41;
        // The blob is as large as kMaxFloraBlobBytes allows, so the size of this message moves
        // with that constant.
        raw.flora_blob = random_list<uint8_t>(kMaxFloraBlobBytes, rng);
        raw.grapples = random_list<martial::VerletGrappleNet>(8, rng);
        raw.optional_blocks = kOptKraken | kOptElderWhale | kOptWhaleBelly;
        raw.kraken.visible = 1;
        raw.elder_whale.position = {100, -5, 300};
        raw.whale_belly.breath_phase = 0.25f;
        raw.pet_roamers = random_list<GroundPetRoamerNet>(32, rng);
        raw.mounts = random_list<SkeletalMountNet>(12, rng);
        for (InventoryItem& it : raw.hotbar) it.category = 1;
        raw.viewer_mask = 0x10F;
        raw.viewer_value = 3;
        raw.classes_included = 1;
        raw.custom_classes = random_list<CustomClassConfig>(16, rng);
        for (CustomClassConfig& k : raw.custom_classes) name(k.build.standName, sizeof k.build.standName, "Pyre Warden");
        raw.goal_id = 9;
        raw.structure_word = 1;
        raw.destructible_buildings = random_list<DestructibleBuildingNet>(32, rng);
        raw.rts_workers = random_list<RtsWorkerSnapshotNet>(32, rng);
        return canonical(raw);
    }();
    return msg;
}

// Argument 0 picks the busy message and any other value the full one. Calling this before the
// timed loop keeps the building of the messages out of the measurement.
const WorldSnapshotMsg& snapshot_for(const benchmark::State& state) {
    return state.range(0) == 0 ? busy_snapshot() : full_snapshot();
}

void BM_SnapshotEncodeReused(benchmark::State& state) {
    const WorldSnapshotMsg& msg = snapshot_for(state);
    std::vector<uint8_t> buf;
    // This untimed encode lets the buffer grow before the loop, and the timed calls then get the
    // same vector back. Together with BM_SnapshotSerializeByValue it shows what a fresh result
    // vector costs.
    size_t n = encode_snapshot(msg, buf);
    for (auto _ : state) {
        n = encode_snapshot(msg, buf);
        benchmark::DoNotOptimize(buf.data());
        // Makes the compiler treat the bytes in the buffer as read, so the writes of an iteration
        // cannot be dropped because the next one overwrites them.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
    state.counters["msg_bytes"] = static_cast<double>(n);
}
BENCHMARK(BM_SnapshotEncodeReused)->Arg(0)->Arg(1);

// Each iteration creates and frees its own vector, so allocation is part of the time. The message
// does not change, so the size from the last iteration stands for them all.
void BM_SnapshotSerializeByValue(benchmark::State& state) {
    const WorldSnapshotMsg& msg = snapshot_for(state);
    size_t n = 0;
    for (auto _ : state) {
        std::vector<uint8_t> b = serialize_snapshot(msg);
        n = b.size();
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_SnapshotSerializeByValue)->Arg(0)->Arg(1);

void BM_SnapshotDecodeInPlace(benchmark::State& state) {
    const std::vector<uint8_t> bytes = serialize_snapshot(snapshot_for(state));
    WorldSnapshotMsg out;
    // The decode is checked once, outside the timing; after SkipWithError the loop below runs no
    // iterations. It also fills the output, so the timed decodes write into a message that already
    // holds this content rather than an empty one.
    if (!deserialize_snapshot(bytes.data(), bytes.size(), out)) state.SkipWithError("decode failed");
    for (auto _ : state) {
        const bool ok = deserialize_snapshot(bytes.data(), bytes.size(), out);
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.counters["msg_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_SnapshotDecodeInPlace)->Arg(0)->Arg(1);

// The physical limit: copying the same number of bytes.
void BM_MemcpySameBytes(benchmark::State& state) {
    const std::vector<uint8_t> src = serialize_snapshot(snapshot_for(state));
    // Creating the vector writes zeros to all of it, so the first touch of its memory is not
    // timed. The arguments match those of the codec benchmarks, so rates can be compared row by
    // row.
    std::vector<uint8_t> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * src.size()));
}
BENCHMARK(BM_MemcpySameBytes)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
