// The deeded landmass registry (one deed per parcel, the region each deed's
// land lives under, inherited seed and mine progress) and the Sea Registrar's
// desk: deed purchases and unpacking decided here in local mode, or passed to
// the backend, whose answers register the landmasses it lists.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "server/sim/naval/naval_rules.h"
#include "server/hub/travel/region_manager.h"

namespace tw {

namespace {

// The Registrar's desk in the graveyard hub, as a centre point with a flat radius and a height
// limit. Only at_desk reads these.
constexpr float kDeskX = 13.25f, kDeskZ = 57.85f, kDeskY = 0.8f;
constexpr float kDeskRadiusM = 2.55f;
constexpr float kDeskHeightM = 1.65f;
constexpr uint8_t kFortressBit = 1;
constexpr uint8_t kStageFortress = 4, kStagePersonal = 1;
constexpr int32_t kPriceBase = 2500, kPricePerRing = 350;
constexpr uint16_t kNewMineIron = 25;
// Both limits bound the size of one state message: registrar_state stops adding parcels at 128 and
// archived deeds at 16.
constexpr size_t kStateParcelsMax = 128;
constexpr size_t kStateArchivedMax = 16;
constexpr size_t kStatusTextMax = 127;
constexpr uint8_t kZoneOpenWater = 3;
// Indexed by the zone number from classify_hex_parcel_zone, so the order matters. Zones 2 and 3
// share a name.
constexpr const char* kZoneNames[5] = {"hub_sanctuary", "landmark_biome", "shipping_lane", "shipping_lane",
                                       "continent_reserve"};

// Measures a flat circle and a separate height band, so someone on a floor above or below does not
// count. With a radius of 2.55 m, a player 2 m off in x alone passes (4 against 6.5025), while 2 m
// off in both x and z fails (8). A shattered combatant, or one still rising from the grave, cannot
// do business.
bool at_desk(const ArenaSim& region, uint64_t player_id) {
    if (region.arena != ArenaId::GraveyardHub) return false;
    const CombatantState* c = region.find_player_combatant(player_id);
    if (c == nullptr || c->phase == CombatPhase::Shattered || c->phase == CombatPhase::RisingFromGrave) return false;
    const float dx = c->pos.x - kDeskX, dz = c->pos.z - kDeskZ;
    return dx * dx + dz * dz <= kDeskRadiusM * kDeskRadiusM && std::fabs(c->pos.y - kDeskY) < kDeskHeightM;
}

// Copies at most cap - 1 bytes and always ends the text with a zero. cap must be at least 1, since
// cap - 1 is unsigned and would wrap at zero.
void copy_label(char* dst, size_t cap, const std::string& text) {
    const size_t n = std::min(text.size(), cap - 1);
    std::memcpy(dst, text.data(), n);
    dst[n] = '\0';
}

// fmt must take one string and then two integers, in that order. Text beyond 127 characters is cut
// by snprintf, so a long island name shortens the line instead of overrunning the buffer.
std::string format_deed_line(const char* fmt, const std::string& name, int32_t q, int32_t r) {
    char buf[kStatusTextMax + 1];
    std::snprintf(buf, sizeof buf, fmt, name.c_str(), q, r);
    return buf;
}

}  // namespace

// Adds the deed for a parcel or replaces the one already there, merging in what the old entry and
// the live region know. Returns the region id the land lives under, or 0 when the parcel may not
// hold a deed, in which case nothing changes.
uint64_t RegionManager::register_deeded_landmass(const DeededLandmassEntry& in) {
    if (!hub::parcel_may_hold_deed(in.q, in.r)) return 0;
    DeededLandmassEntry e = in;
    const bool fortress = (e.fortress & kFortressBit) != 0;
    if (e.tier == 0) e.tier = fortress ? kStageFortress : kStagePersonal;
    // The hash has to be filled in before the region id is chosen, because a fortress's id is made
    // from it.
    if (fortress && e.guild_hash == 0 && !e.guild_id.empty()) e.guild_hash = guild_id_of_key(e.guild_id);
    // A personal island's id depends on its owner alone and not on the parcel. Its region can
    // therefore already be running while the parcel has no entry yet, which is why the entry and
    // the region are looked up separately below.
    if (e.region_id == 0) {
        e.region_id = fortress          ? guild_fortress_region_id(e.guild_hash, e.q, e.r)
                      : e.owner_key != 0 ? personal_island_region_id(e.owner_key)
                                         : deeded_landmass_region_id(e.q, e.r);
    }
    auto x = std::find_if(deeded_landmasses.begin(), deeded_landmasses.end(),
                          [&](const DeededLandmassEntry& d) { return d.q == e.q && d.r == e.r; });
    const bool has_x = x != deeded_landmasses.end();
    const bool has_r = region_sim(e.region_id) != nullptr;
    ArenaSim* region = has_r ? region_sim(e.region_id) : nullptr;
    // The registry's id for the landmass wins over the live region's, which serves only when the
    // entry is absent or has no id.
    const std::string known = has_x && !x->landmass_id.empty() ? x->landmass_id
                              : region != nullptr              ? region->landmass_id
                                                               : std::string();
    // Land counts as new when both ids are known and differ, or when neither an entry nor a region
    // exists. An incoming deed without an id, on a parcel already registered, is therefore taken
    // as the same land and inherits its progress.
    const bool new_landmass =
        (!e.landmass_id.empty() && !known.empty() && e.landmass_id != known) || (!has_x && !has_r);
    if (!new_landmass) {
        // The same landmass again: it keeps its seed and its mine and dungeon progress.
        if (has_x && x->dungeon_seed != 0) e.dungeon_seed = x->dungeon_seed;
        else if (region != nullptr && region->landmass_dungeon_seed != 0) e.dungeon_seed = region->landmass_dungeon_seed;
        bool base = false;
        uint16_t iron = 0;
        uint8_t stratum = 0;
        // Only a region with an island record has a starter mine to inherit;
        // any other region under this id says nothing of the mine.
        if (region != nullptr && region->personal_island.active != 0) {
            base = true;
            iron = region->starter_mine_iron_remaining();
            stratum = region->cleared_stratum;
        } else if (has_x) {
            base = true;
            iron = x->starter_mine_iron_remaining;
            stratum = x->dungeon_cleared_stratum;
        }
        // Progress may only move forward: iron never goes up and the cleared stratum never goes
        // down. If the region has 10 iron and stratum 2, and the deed says 15 and 1, the result is
        // 10 and 2. A deed that does not know its progress takes the inherited values as they are.
        if (base) {
            if (e.progress_known != 0) {
                e.starter_mine_iron_remaining = std::min(iron, e.starter_mine_iron_remaining);
                e.dungeon_cleared_stratum = std::max(stratum, e.dungeon_cleared_stratum);
            } else {
                e.starter_mine_iron_remaining = iron;
                e.dungeon_cleared_stratum = stratum;
            }
            e.progress_known = 1;
        }
    }
    // New land that arrives without a seed gets one derived from its coordinates, so the same
    // parcel gives the same seed.
    if (e.dungeon_seed == 0) {
        e.dungeon_seed = (has_x && x->dungeon_seed != 0 && (e.landmass_id.empty() || e.landmass_id == x->landmass_id))
                             ? x->dungeon_seed
                             : hub::derived_parcel_seed(e.q, e.r);
    }
    coastal_ocean_centers[e.region_id] = hub::parcel_center(e.q, e.r);
    // The merged values are written back to the running region as well, so the region and its
    // registry entry agree after this call.
    if (region != nullptr) {
        if (!e.landmass_id.empty()) region->landmass_id = e.landmass_id;
        if (e.dungeon_seed != 0) region->landmass_dungeon_seed = e.dungeon_seed;
        region->set_starter_mine_iron_remaining(e.starter_mine_iron_remaining);
        region->cleared_stratum = e.dungeon_cleared_stratum;
    }
    // Kept aside because e is moved from in the next step.
    const uint64_t id = e.region_id;
    if (has_x) *x = std::move(e);
    else deeded_landmasses.push_back(std::move(e));
    return id;
}

// Removes the deed and its ocean position but leaves a running region alone. The position goes
// first, since its key is read from the entry about to be erased. Returns false when the parcel
// has no deed.
bool RegionManager::unregister_deeded_landmass(int32_t q, int32_t r) {
    auto x = std::find_if(deeded_landmasses.begin(), deeded_landmasses.end(),
                          [&](const DeededLandmassEntry& d) { return d.q == q && d.r == r; });
    if (x == deeded_landmasses.end()) return false;
    coastal_ocean_centers.erase(x->region_id);
    deeded_landmasses.erase(x);
    return true;
}

void RegionManager::seed_sandbox_archived_deed(uint64_t player_id, const SeaRegistrarArchivedDeedNet& d,
                                               uint64_t seed, uint16_t mine_iron, uint8_t cleared_stratum) {
    SandboxArchivedDeedRecord rec;
    rec.id = d.id;
    rec.name = d.name;
    rec.fortress = d.guild_owned ? 1 : 0;
    rec.stage = d.stage;
    rec.previous_q = d.previousQ;
    rec.previous_r = d.previousR;
    rec.listed_mine_iron = d.starterMineIronRemaining;
    // A zero seed means none was given, so it is derived from the parcel the deed was packed up
    // from.
    rec.seed = seed != 0 ? seed : hub::derived_parcel_seed(d.previousQ, d.previousR);
    // An amount equal to a new mine's 25 is taken as not specified, and the listed amount is used.
    // With 12 listed, passing 25 stores 12, while passing 8 stores 8.
    rec.mine_iron = mine_iron == kNewMineIron ? d.starterMineIronRemaining : mine_iron;
    rec.cleared_stratum = cleared_stratum;
    sandbox_archived_deeds[player_id].push_back(std::move(rec));
}

namespace {

// Builds the whole desk view for one player from the registry and the sandbox archive. Without a
// session the wallet reads 0, and ownership can then be matched by player id only.
SeaRegistrarStateMsg registrar_state(const RegionManager& hub, uint64_t player_id, bool ok, std::string text) {
    SeaRegistrarStateMsg m{};
    const RegionManager::PlayerSession* s = hub.find_session(player_id);
    m.ok = ok;
    m.status_text = std::move(text);
    m.wallet_gold = s != nullptr ? s->wallet_gold : 0;
    for (const RegionManager::DeededLandmassEntry& e : hub.deeded_landmasses) {
        if (m.parcels.size() >= kStateParcelsMax) break;
        SeaRegistrarOccupiedParcelNet p{};
        p.q = e.q;
        p.r = e.r;
        p.guild_owned = e.fortress != 0;
        p.stage = std::clamp<uint8_t>(e.tier, kDeedStageMin, kDeedStageMax);
        if (e.lighthouse_built == 1) p.parcel_flags |= kParcelLighthouse;
        if (e.auction_house_built == 1) p.parcel_flags |= kParcelMarket;
        bool own = false;
        std::string label;
        if ((e.fortress & kFortressBit) != 0) {
            // A zero hash stands for no guild, so a player without one does not appear to own
            // fortresses whose guild hash is also zero.
            own = s != nullptr && s->guild_id_hash != 0 && s->guild_id_hash == e.guild_hash;
            label = e.guild_name.empty() ? e.extra_text : e.guild_name;
        } else {
            // Either the player id or the warrior key proves ownership. The empty key is ruled out
            // first, or a player without a warrior would match each deed that lists none.
            own = e.owner_key == player_id || (s != nullptr && !s->warrior_key.empty() && s->warrior_key == e.owner_warrior_key);
            if (own) {
                m.has_parcel = true;
                m.q = e.q;
                m.r = e.r;
            }
            label = e.extra_text.empty() ? std::string("Settler") : e.extra_text;
        }
        if (own) p.parcel_flags |= kParcelOwnedByViewer;
        copy_label(p.owner_label, kOwnerLabelCap, label);
        copy_label(p.landmassName, kLandmassNameCap, e.island_name);
        m.parcels.push_back(p);
    }
    auto archive = hub.sandbox_archived_deeds.find(player_id);
    if (archive != hub.sandbox_archived_deeds.end()) {
        for (const RegionManager::SandboxArchivedDeedRecord& a : archive->second) {
            if (m.archived_deeds.size() >= kStateArchivedMax) break;
            SeaRegistrarArchivedDeedNet d{};
            d.id = a.id;
            d.name = a.name;
            d.guild_owned = a.fortress != 0;
            d.stage = a.stage;
            d.previousQ = a.previous_q;
            d.previousR = a.previous_r;
            d.starterMineIronRemaining = a.listed_mine_iron;
            m.archived_deeds.push_back(std::move(d));
        }
    }
    return m;
}

// The state is captured at the moment of the call, so wallet and registry changes must be made
// before replying or the player sees the old values.
void reply(RegionManager& hub, uint64_t player_id, bool ok, std::string text) {
    hub.sea_registrar_states.push_back({player_id, registrar_state(hub, player_id, ok, std::move(text))});
}

}  // namespace

// Decides one desk request. Returns false both for a refusal that is explained to the player and
// for a silent one, such as a player who is not at the desk.
bool RegionManager::handle_sea_registrar_action(uint64_t player_id, const SeaRegistrarActionMsg& m) {
    PlayerSession* s = find_session(player_id);
    const ArenaSim* region = s != nullptr ? region_sim(s->region_id) : nullptr;
    if (region == nullptr || !at_desk(*region, player_id)) return false;
    // With the backend in charge nothing is decided or charged here. The request is queued, and
    // its answer comes in through apply_vesk_sea_registrar_result.
    if (vesk_sync_enabled && !local_sandbox) {
        if (s->vesk_backed && !s->warrior_key.empty()) {
            bridge_queues.sea_registrar_vesk_requests.push_back(hub::SeaRegistrarVeskRequest{player_id, s->warrior_key, m});
            return true;
        }
        reply(*this, player_id, false, "Register your Warrior at the Account Altar before claiming deeds.");
        return false;
    }
    const auto action = static_cast<SeaRegistrarAction>(m.action);
    // Handled before the parcel checks, because a plain refresh does not depend on the coordinates
    // in the message.
    if (action == SeaRegistrarAction::Synchronise) {
        reply(*this, player_id, true, "Sea Registrar Cadastre synchronized.");
        return true;
    }
    const uint8_t zone = classify_hex_parcel_zone(m.q, m.r);
    if (zone != kZoneOpenWater) {
        reply(*this, player_id, false, std::string("Parcel lies in reserved '") + kZoneNames[zone < 5 ? zone : 2] + "' waters.");
        return false;
    }
    // One pass checks two rules: a parcel holds one deed, and a player holds one personal island.
    // Fortress deeds do not count towards the second.
    for (const DeededLandmassEntry& e : deeded_landmasses) {
        if (e.q == m.q && e.r == m.r) {
            reply(*this, player_id, false, "Selected hex parcel is already claimed.");
            return false;
        }
        if (!m.guild_deed && (e.fortress & kFortressBit) == 0 && e.owner_key == player_id) {
            reply(*this, player_id, false, "You already hold an active Personal Island Deed.");
            return false;
        }
    }
    DeededLandmassEntry e{};
    e.owner_key = player_id;
    e.guild_hash = s->guild_id_hash;
    e.q = m.q;
    e.r = m.r;
    e.progress_known = 1;
    if (action == SeaRegistrarAction::UnpackDeed) {
        auto archive = sandbox_archived_deeds.find(player_id);
        auto rec = archive == sandbox_archived_deeds.end()
                       ? std::vector<SandboxArchivedDeedRecord>::iterator{}
                       : std::find_if(archive->second.begin(), archive->second.end(),
                                      [&](const SandboxArchivedDeedRecord& a) { return a.id == m.archived_deed_id; });
        // The archive is tested first, so the placeholder iterator is not compared when the player
        // has no archive.
        if (archive == sandbox_archived_deeds.end() || rec == archive->second.end()) {
            reply(*this, player_id, false, "Archived deed not found.");
            return false;
        }
        e.landmass_id = "unpacked-lm-" + rec->id;
        e.island_name = rec->name.empty() ? std::string("Restored Homestead") : rec->name;
        e.fortress = rec->fortress != 0 ? 1 : 0;
        e.tier = rec->stage;
        e.dungeon_seed = rec->seed;
        e.starter_mine_iron_remaining = rec->mine_iron;
        e.dungeon_cleared_stratum = rec->cleared_stratum;
        // rec is invalid after this, so its fields are copied into the new entry beforehand.
        // Removing the record keeps the same deed from being unpacked twice.
        archive->second.erase(rec);
        register_deeded_landmass(e);
        reply(*this, player_id, true, format_deed_line("Unpacked %s onto (%+d, %+d) for 0 Gold!", e.island_name, m.q, m.r));
        return true;
    }
    if (action != SeaRegistrarAction::ClaimDeed) return false;
    // Deeds get cheaper outwards: the outermost ring costs 2500 and each ring further in adds 350,
    // so three rings inside the edge costs 3550. Rings 0 to 2 share one price.
    const int32_t ring = std::min(hub::hex_ring(m.q, m.r), hub::kDeedRingMax);
    const uint32_t price = static_cast<uint32_t>((hub::kDeedRingMax - std::max(ring, 2)) * kPricePerRing + kPriceBase);
    if (s->wallet_gold < price) {
        reply(*this, player_id, false, "Insufficient Gold in wallet for this ring's deed.");
        return false;
    }
    s->wallet_gold -= price;
    // Player 7 claiming (3, -2) gets "sandbox-lm-7-3_-2".
    e.landmass_id = "sandbox-lm-" + std::to_string(player_id) + "-" + std::to_string(m.q) + "_" + std::to_string(m.r);
    e.island_name = m.island_name.empty() ? s->display_name + "'s Cay" : m.island_name;
    e.fortress = m.guild_deed ? 1 : 0;
    e.tier = m.guild_deed ? kStageFortress : kStagePersonal;
    e.dungeon_seed = hub::derived_parcel_seed(m.q, m.r);
    e.starter_mine_iron_remaining = kNewMineIron;
    register_deeded_landmass(e);
    reply(*this, player_id, true, format_deed_line("Deed sealed for %s at (%+d, %+d)!", e.island_name, m.q, m.r));
    return true;
}

// Takes the deeds by value so missing owner and guild hashes can be filled in before registration,
// which derives region ids from them.
void RegionManager::apply_vesk_sea_registrar_result(uint64_t player_id, const SeaRegistrarStateMsg& state,
                                                    std::vector<DeededLandmassEntry> deeds, bool has_wallet) {
    for (DeededLandmassEntry& e : deeds) {
        if (e.fortress == 1 && e.guild_hash == 0 && !e.guild_id.empty()) e.guild_hash = guild_id_of_key(e.guild_id);
        // Only players with a session can be matched. Otherwise the owner stays 0, and a personal
        // deed without a region id is filed under its parcel.
        if (e.owner_key == 0 && !e.owner_warrior_key.empty()) {
            for (const auto& [id, s] : sessions) {
                if (s.warrior_key == e.owner_warrior_key) {
                    e.owner_key = id;
                    break;
                }
            }
        }
        register_deeded_landmass(e);
    }
    PlayerSession* s = find_session(player_id);
    // The landmasses are registered even if the player has left; only the answer is dropped.
    if (s == nullptr) return;
    // Without a wallet in the answer, the session's own gold stands and is what the player is
    // shown.
    if (has_wallet) s->wallet_gold = state.wallet_gold;
    SeaRegistrarStateMsg copy = state;
    copy.wallet_gold = s->wallet_gold;
    sea_registrar_states.push_back({player_id, std::move(copy)});
}

}  // namespace tw
