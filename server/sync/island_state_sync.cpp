// The personal island's saved record: its body, and its journaling as a
// durable event ordered with the island's other events.
#include "server/sync/island_state_sync.h"

#include <cmath>
#include <cstdio>

#include "server/sync/island_slugs.h"
#include "server/sync/vesk_sync_worker.h"
#include "shared/protocol/snapshot_island.h"

namespace tw {

namespace {

// Writes an island as one JSON object and queues it as a durable event. The helpers append to a
// single shared string, each nested object through its own writer, while braces, brackets and the
// commas between array elements are added by hand. Keys and slugs are those the hydrate parser
// reads, so a change to one side needs the same change on the other.
constexpr uint8_t kIssMaterialCutStone = 1;
constexpr uint8_t kIssMaterialCrypt = 2;
constexpr uint8_t kIssWorkerRoleCount = 6;

// Nine significant digits are enough to restore a float exactly; 0.1 is written as 0.100000001.
// JSON has no infinity or NaN, so those become 0 and the rest of the record stays readable.
void iss_real(JsonObjectWriter& w, std::string& out, const char* k, float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(std::isfinite(v) ? v : 0.0f));
    w.key(k);
    out += buf;
}

void iss_building(std::string& out, const IslandBuildingRecord& b) {
    out += '{';
    JsonObjectWriter w{out};
    w.str("buildingKind", island_building_key(b.kind < kIslandBuildingKindCount ? b.kind : 1));
    // These texts map back to 2, 1 and 0 in the parser. A value outside the known ones, such as 7,
    // is saved as timber.
    w.str("material", b.material == kIssMaterialCrypt       ? "underground_crypt"
                      : b.material == kIssMaterialCutStone ? "cut_stone"
                                                           : "timber");
    w.str("constructionStage", b.constructed ? "constructed" : "foundation");
    // The delivered and required units travel as Timber: the hydrate reads their sums.
    w.unum("delivTimber", b.delivered_materials);
    w.unum("reqTimber", b.required_materials);
    iss_real(w, out, "posX", b.pos_x);
    iss_real(w, out, "posY", b.pos_y);
    iss_real(w, out, "posZ", b.pos_z);
    w.boolean("onFire", b.on_fire);
    w.boolean("productionHalted", b.production_halted);
    w.unum("integrityPct", b.integrity_pct);
    w.unum("uncollectedBatchGold", b.uncollected_batch_gold);
    w.unum("uncollectedBatchUnits", b.uncollected_batch_units);
    out += '}';
}

void iss_trap(std::string& out, const IslandTrapRecord& t) {
    out += '{';
    JsonObjectWriter w{out};
    w.str_if("id", t.id);
    w.str("trapKind", trap_kind_slug(t.kind));
    iss_real(w, out, "posX", t.pos_x);
    iss_real(w, out, "posY", t.pos_y);
    iss_real(w, out, "posZ", t.pos_z);
    iss_real(w, out, "yaw", t.yaw);
    w.boolean("armed", t.armed);
    out += '}';
}

}  // namespace

std::string personal_island_state_body(const PersonalIslandStateSave& s) {
    std::string out = "{";
    JsonObjectWriter w{out};
    w.str("id", s.island_id);
    w.str("islandId", s.island_id);
    w.str("ownerWarriorId", s.owner_warrior_id);
    w.unum("vaultGold", s.vault_gold);
    w.unum("dockSkullTrophies", s.dock_skull_trophies);
    w.str("bunkerStatus", s.bunker_sealed ? "sealed" : "open");
    w.unum("timber", s.timber);
    w.unum("cutStone", s.cut_stone);
    w.unum("iron", s.iron);
    w.unum("starterMineIronRemaining", s.starter_mine_iron);
    w.key("buildings");
    out += '[';
    // The parser stops at the same cap, so entries past it would not be read back; the first ones
    // in the list are kept.
    for (size_t i = 0; i < s.buildings.size() && i < kIslandListCap; ++i) {
        if (i != 0) out += ',';
        iss_building(out, s.buildings[i]);
    }
    out += ']';
    w.key("workers");
    out += '[';
    for (size_t i = 0; i < s.workers.size() && i < kIslandListCap; ++i) {
        if (i != 0) out += ',';
        out += '{';
        JsonObjectWriter ww{out};
        // The range check keeps the index inside the six-entry table; role 9 is written as
        // "blacksmith".
        ww.str("workerRole", kWorkerRoleSlugs[s.workers[i].role < kIssWorkerRoleCount ? s.workers[i].role : 0]);
        ww.str_if("workerName", s.workers[i].name);
        out += '}';
    }
    out += ']';
    w.key("traps");
    out += '[';
    for (size_t i = 0; i < s.traps.size() && i < kIslandListCap; ++i) {
        if (i != 0) out += ',';
        iss_trap(out, s.traps[i]);
    }
    out += ']';
    // Payer and amount travel together or not at all: 50 gold with no payer writes neither key.
    if (s.purse_gold_spent != 0 && !s.payer_warrior_id.empty()) {
        w.str("payerWarriorId", s.payer_warrior_id);
        w.unum("purseGoldSpent", s.purse_gold_spent);
    }
    out += '}';
    return out;
}

// Returns nothing, so a save refused for a stopped worker or an empty id is dropped without
// notice. The body is built during the call, and later changes to save do not reach the event.
// With idem a1 and island i9 the two keys are island-state:a1 and island:i9.
void VeskSyncWorker::enqueue_personal_island_state(const std::string& idem, const PersonalIslandStateSave& save) {
    if (!running.load(std::memory_order_acquire) || idem.empty() || save.island_id.empty()) return;
    enqueue_durable_raw("island-state:" + idem, "island:" + save.island_id, personal_island_state_body(save), false);
}

}  // namespace tw
