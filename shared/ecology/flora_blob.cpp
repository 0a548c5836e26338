// The flora blob "FLR1": what a client needs beyond its own seeding of the
// island. All values little-endian, no padding:
//   header (28 bytes): magic u32 0x464C5231 ("1RLF"), version u8 = 1, arena u8,
//   biome u8, fast growth u8, seed u64, time scale f32, change counter i32,
//   eco-cell count u8 (<= 108), remnant count u8 (<= 64), plant count u16 (<= 140);
//   then 8-byte eco cells, 12-byte remnants and 16-byte plant records.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "shared/ecology/flora_blob.h"
#include "shared/ecology/living_flora.h"

namespace tw {

namespace {

// These helpers move a value byte by byte, low byte first, so p needs no alignment and the bytes
// come out the same on every host: 0x1234 is stored as 34 12. They check no bounds; the caller
// makes sure the buffer is large enough.
void put_u16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put_u64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t get_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t get_u32(const uint8_t* p) {
    // Each byte is widened to unsigned before its shift. A bare uint8_t would be promoted to int,
    // and a top byte of 0x80 or more shifted by 24 would run into the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t get_u64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

bool remnant_alive_at(const LivingFloraSim& sim, const FloraRemnant& r, uint32_t time) {
    // A creation time later than the asked time counts as age 0. The unsigned subtraction would
    // wrap instead: created at 100 and asked at 90 would give 4294967286. With a time_scale of 2,
    // 30 elapsed units age the remnant by 60.
    const float age = r.created_time < time ? sim.time_scale * static_cast<float>(time - r.created_time) : 0.0f;
    return age < flora_remnant_lifetime_s(r.kind, sim.fast_growth != 0);
}

}  // namespace

int16_t quantize_flora_coord(float v) {
    if (std::isnan(v)) return 0;
    // Infinities end up at the limit here. 1020 x 32 = 32640 stays within the int16_t maximum of
    // 32767, so the cast cannot overflow. 10.02 m becomes 320.64, is stored as 321 and reads back
    // as 10.03125 m.
    const float c = std::clamp(v, -kFloraBlobCoordLimit_m, kFloraBlobCoordLimit_m);
    return static_cast<int16_t>(std::round(c * 32.0f));
}

uint8_t quantize_flora_yaw(float yaw) {
    if (!(yaw > 0.0f) || std::isinf(yaw)) return 0;
    // The divisor is 255, not 256, so 0 and 255 both stand for the same direction, a full turn
    // apart. A quarter turn gives 63.75 and is stored as 64.
    const float q = std::round(std::fmod(yaw, kTwoPi) / kTwoPi * 255.0f);
    return static_cast<uint8_t>(std::clamp(q, 0.0f, 255.0f));
}

uint8_t quantize_flora_scale(float scale) {
    if (std::isnan(scale)) return 0;
    // The byte spans scales 0.75 to 1.30; anything outside, infinities included, sticks to the
    // nearer end. A scale of 0.97 gives 0.22 / 0.55 x 255 = 102.
    const float q = std::round((scale - 0.75f) / 0.55f * 255.0f);
    return static_cast<uint8_t>(std::clamp(q, 0.0f, 255.0f));
}

std::vector<uint8_t> LivingFloraSim::serialize_binary(uint32_t flora_time) const {
    // The records are counted first because the counts fix both the header and the buffer size.
    // The writing loops further down must use the same conditions, caps and order; a record
    // written but not counted would run past the end of the buffer.
    size_t cells = 0;
    for (const FloraEcoCell& c : eco_cells) {
        if (c.total != 0 && cells < kFloraBlobMaxEcoCells) ++cells;
    }
    size_t rems = 0;
    for (const FloraRemnant& r : remnants) {
        if (rems < kFloraBlobMaxRemnants && remnant_alive_at(*this, r, flora_time)) ++rems;
    }
    // Seeded plants go in once their generation is not 0, dead ones too, so that the reader learns
    // of the death. A plant left out keeps the state the reader seeded for it.
    size_t plant_count = 0;
    for (const FloraPlantSlot& p : plants) {
        if (plant_count < kFloraBlobMaxPlants && p.generation != 0) ++plant_count;
    }
    // Daughters share the cap with the seeded plants and come second, so they are cut first: 130
    // listed seeded plants leave room for 10 daughters. Dead daughters are not sent.
    for (const FloraPlantSlot& p : daughters) {
        if (plant_count < kFloraBlobMaxPlants && p.alive != 0) ++plant_count;
    }

    std::vector<uint8_t> out(kFloraBlobHeaderSize + kFloraBlobEcoCellSize * cells + kFloraBlobRemnantSize * rems +
                             kFloraBlobPlantSize * plant_count);
    uint8_t* w = out.data();
    put_u32(w, kFloraBlobMagic);
    w[4] = kFloraBlobVersion;
    w[5] = static_cast<uint8_t>(arena);
    w[6] = static_cast<uint8_t>(biome);
    w[7] = fast_growth != 0 ? 1 : 0;
    put_u64(w + 8, seed);
    // The float travels as its raw bits; memcpy reads them without breaking the aliasing rules.
    uint32_t scale_bits;
    std::memcpy(&scale_bits, &time_scale, 4);
    put_u32(w + 16, scale_bits);
    put_u32(w + 20, static_cast<uint32_t>(change_counter));
    // The caps of 108 and 64 keep both counts within one byte.
    w[24] = static_cast<uint8_t>(cells);
    w[25] = static_cast<uint8_t>(rems);
    put_u16(w + 26, static_cast<uint16_t>(plant_count));
    w += kFloraBlobHeaderSize;

    size_t n = 0;
    for (const FloraEcoCell& c : eco_cells) {
        if (c.total == 0 || n == cells) continue;
        w[0] = static_cast<uint8_t>(c.cell_x);
        w[1] = static_cast<uint8_t>(c.cell_z);
        for (int i = 0; i < 5; ++i) w[2 + i] = c.counts[i];
        w[7] = c.total;
        w += kFloraBlobEcoCellSize;
        ++n;
    }
    n = 0;
    for (const FloraRemnant& r : remnants) {
        if (n == rems || !remnant_alive_at(*this, r, flora_time)) continue;
        put_u16(w + 0, static_cast<uint16_t>(quantize_flora_coord(r.position.x)));
        put_u16(w + 2, static_cast<uint16_t>(quantize_flora_coord(r.position.y)));
        put_u16(w + 4, static_cast<uint16_t>(quantize_flora_coord(r.position.z)));
        // One byte holds four fields: kind in bits 0-1, burnt in bit 2, claimed in bit 3, species
        // in bits 4-7. Kind 2, burnt, unclaimed, species 3 gives 2 + 4 + 48 = 54.
        w[6] = static_cast<uint8_t>((r.kind & 3u) | (r.burnt != 0 ? 4u : 0u) | (r.claimed != 0 ? 8u : 0u) |
                                    ((r.species & 0xFu) << 4));
        w[7] = quantize_flora_yaw(r.yaw);
        put_u32(w + 8, r.created_time);
        w += kFloraBlobRemnantSize;
        ++n;
    }
    n = 0;
    // Writes one plant record at w and advances both w and n, which it captures by reference. Bit
    // 0x4000 of the stored id marks a dead plant; the reader takes bit 0x8000 as the mark of a
    // daughter.
    auto put_plant = [&](const FloraPlantSlot& p) {
        const uint16_t id = static_cast<uint16_t>(p.id | (p.alive == 0 ? 0x4000u : 0u));
        put_u16(w + 0, id);
        w[2] = p.species;
        // Generation takes the upper five bits and stops at 31, so a larger one cannot spill out
        // of the byte. Generation 3 with morph 5 gives 3 x 8 + 5 = 29.
        w[3] = static_cast<uint8_t>((std::min<uint8_t>(p.generation, 31) << 3) | (p.color_morph & 7u));
        put_u16(w + 4, static_cast<uint16_t>(quantize_flora_coord(p.position.x)));
        put_u16(w + 6, static_cast<uint16_t>(quantize_flora_coord(p.position.y)));
        put_u16(w + 8, static_cast<uint16_t>(quantize_flora_coord(p.position.z)));
        w[10] = quantize_flora_yaw(p.yaw);
        w[11] = quantize_flora_scale(p.scale);
        put_u32(w + 12, p.birth_time);
        w += kFloraBlobPlantSize;
        ++n;
    };
    for (const FloraPlantSlot& p : plants) {
        if (n < plant_count && p.generation != 0) put_plant(p);
    }
    for (const FloraPlantSlot& p : daughters) {
        if (n < plant_count && p.alive != 0) put_plant(p);
    }
    return out;
}

bool flora_blob_header_ok(const uint8_t* data, size_t size) {
    // The size is tested before any byte is read, so a null or short buffer is refused without
    // being touched.
    if (data == nullptr || size < kFloraBlobHeaderSize || size > kFloraBlobMaxSize) return false;
    if (get_u32(data) != kFloraBlobMagic || data[4] != kFloraBlobVersion) return false;
    const size_t cells = data[24];
    const size_t rems = data[25];
    const size_t plant_count = get_u16(data + 26);
    if (cells > kFloraBlobMaxEcoCells || rems > kFloraBlobMaxRemnants || plant_count > kFloraBlobMaxPlants) {
        return false;
    }
    // The size must match exactly; one spare byte is enough for a refusal. This lets
    // deserialize_binary walk the records without further bounds checks. 2 cells, 1 remnant and 3
    // plants need 28 + 16 + 12 + 48 = 104 bytes.
    return size == kFloraBlobHeaderSize + kFloraBlobEcoCellSize * cells + kFloraBlobRemnantSize * rems +
                       kFloraBlobPlantSize * plant_count;
}

bool LivingFloraSim::deserialize_binary(const uint8_t* data, size_t size,
                                        const std::vector<IslandObstacle>* obstacles_in,
                                        const std::vector<ResourceNodeNet>* nodes_in) {
    // Every check comes before the first change: a refused blob leaves the flora as it was.
    if (!flora_blob_header_ok(data, size)) return false;
    const size_t cells = data[24];
    const size_t rems = data[25];
    const size_t plant_count = get_u16(data + 26);

    const ArenaId blob_arena = static_cast<ArenaId>(data[5] & 0x0Fu);
    // The remainder keeps the biome within 0..4 whatever the byte holds.
    const IslandBiome blob_biome = static_cast<IslandBiome>(data[6] % 5u);
    const bool blob_fast = (data[7] & 1u) != 0;
    const uint64_t stored_seed = get_u64(data + 8);
    const uint64_t blob_seed = flora_effective_seed(stored_seed, static_cast<uint8_t>(blob_biome));

    // An empty seeded_plants means there is no seeded state to return to, so the island is built
    // in the other branch. When this branch is taken, obstacles_in and nodes_in are not used.
    if (!seeded_plants.empty() && arena == blob_arena && biome == blob_biome && seed == blob_seed &&
        (fast_growth != 0) == blob_fast) {
        // Same island: back to the seeded state, no reseeding.
        plants = seeded_plants;
        eco_cells = seeded_eco_cells;
        remnants.clear();
        daughters.clear();
        daughter_cursor = 0;
    } else {
        // Declared outside the ifs so that they outlive the init_island call, which is passed
        // either these or the caller's lists. A list is generated only where the caller gave null.
        std::vector<IslandObstacle> generated_obstacles;
        std::vector<ResourceNodeNet> generated_nodes;
        if (obstacles_in == nullptr) generated_obstacles = generate_island_obstacles(stored_seed, blob_biome);
        if (nodes_in == nullptr) generated_nodes = generate_island_nodes(stored_seed, blob_biome);
        init_island(blob_arena, blob_biome, stored_seed, blob_fast,
                    obstacles_in != nullptr ? *obstacles_in : generated_obstacles,
                    nodes_in != nullptr ? *nodes_in : generated_nodes);
    }

    float scale;
    std::memcpy(&scale, data + 16, 4);
    // The header check does not cover the time scale. NaN, an infinity, zero or a negative value
    // becomes 1 rather than causing a refusal, and the clamp then bounds the rest.
    if (!std::isfinite(scale) || !(scale > 0.0f)) scale = 1.0f;
    time_scale = std::clamp(scale, kFloraMinTimeScale, kFloraMaxTimeScale);

    const uint8_t* r = data + kFloraBlobHeaderSize;
    for (size_t i = 0; i < cells; ++i, r += kFloraBlobEcoCellSize) {
        // Cell coordinates are signed, so byte 0xFE is cell -2. The stored counts replace those of
        // the cell; they are not added to them.
        FloraEcoCell& c = ensure_eco_cell(static_cast<int8_t>(r[0]), static_cast<int8_t>(r[1]));
        for (int k = 0; k < 5; ++k) c.counts[k] = r[2 + k];
        c.total = r[7];
    }

    remnants.clear();
    remnants.reserve(rems);
    for (size_t i = 0; i < rems; ++i, r += kFloraBlobRemnantSize) {
        FloraRemnant rem;
        rem.position = {static_cast<float>(static_cast<int16_t>(get_u16(r + 0))) / 32.0f,
                        static_cast<float>(static_cast<int16_t>(get_u16(r + 2))) / 32.0f,
                        static_cast<float>(static_cast<int16_t>(get_u16(r + 4))) / 32.0f};
        const uint8_t flags = r[6];
        rem.kind = flags & 3u;
        rem.burnt = (flags >> 2) & 1u;
        rem.claimed = (flags >> 3) & 1u;
        const uint8_t species = flags >> 4;
        // The four bits can hold 15, which is read as species 0.
        rem.species = species == 15 ? 0 : species;
        rem.yaw = static_cast<float>(r[7]) / 255.0f * kTwoPi;
        rem.created_time = get_u32(r + 8);
        remnants.push_back(rem);
    }

    daughters.clear();
    for (size_t i = 0; i < plant_count; ++i, r += kFloraBlobPlantSize) {
        // The index is the low 14 bits of the id; the top two bits are flags. Bytes 2C 41 give
        // index 0x12C = 300 with the dead bit set, in the seeded list.
        const size_t index = r[0] | (static_cast<size_t>(r[1] & 0x3Fu) << 8);
        const bool is_daughter = (r[1] & 0x80u) != 0;
        const bool dead = (r[1] & 0x40u) != 0;
        const uint8_t species = r[2] % kFloraSpeciesCount;
        const uint8_t morph = r[3] & 7u;
        const uint8_t generation = std::max<uint8_t>(static_cast<uint8_t>(r[3] >> 3), 1);
        const Vec3 pos{static_cast<float>(static_cast<int16_t>(get_u16(r + 4))) / 32.0f,
                       static_cast<float>(static_cast<int16_t>(get_u16(r + 6))) / 32.0f,
                       static_cast<float>(static_cast<int16_t>(get_u16(r + 8))) / 32.0f};
        const uint32_t birth = get_u32(r + 12);
        FloraPlantSlot* p = nullptr;
        uint16_t id = 0;
        if (!is_daughter) {
            // The loop header advances r, so a skipped record does not shift the ones after it.
            if (index >= plants.size()) continue;  // not a seeded plant of this island
            p = &plants[index];
            id = static_cast<uint16_t>(index);
            p->alive = dead ? 0 : 1;
        } else {
            if (index >= kFloraMaxDaughters) continue;
            // A daughter's index is its position in the vector, so gaps are filled with dead
            // placeholders. If the first daughter record has index 3, four entries are made and 0
            // to 2 stay dead.
            while (daughters.size() <= index) {
                FloraPlantSlot placeholder;
                placeholder.id = static_cast<uint16_t>(daughters.size() | 0x8000u);
                placeholder.scale = 1.0f;
                placeholder.hash = 1;
                placeholder.obstacle_index = -1;
                placeholder.alive = 0;
                daughters.push_back(placeholder);
            }
            // Taken only after the vector has grown, since push_back may move its elements.
            p = &daughters[index];
            id = static_cast<uint16_t>(r[0] | 0x8000u);
            *p = FloraPlantSlot{};
            p->node_id = 0;
            p->alive = 1;
        }
        // Yaw, lean, scale and hash are derived from seed, id and generation. The yaw and scale
        // bytes at offsets 10 and 11 are not read; species, morph, position and birth time do come
        // from the record.
        const FloraAppearance look = flora_plant_appearance(seed, id, generation);
        p->id = id;
        p->species = species;
        p->color_morph = morph;
        p->generation = generation;
        p->position = pos;
        p->yaw = look.yaw;
        p->lean = look.lean;
        p->scale = look.scale;
        p->hash = look.hash;
        p->birth_time = birth;
        p->obstacle_index = -1;
    }
    // The remainder wraps the cursor to 0 when the list is full.
    daughter_cursor = daughters.size() % kFloraMaxDaughters;
    change_counter = static_cast<int32_t>(get_u32(data + 20));
    return true;
}

}  // namespace tw
