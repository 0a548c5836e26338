/*
 * Turns a player's builds, stands, classes, items and quest goals into compact JSON text, and
 * reads the quest text back into a goal tracker. A serializer grows one string, partly through a
 * JsonObjectWriter bound to it and partly by appending values straight after a key, so the order
 * of the calls is the order of the text. The build text is reused inside stands and classes, and
 * the item members inside vault and custody. Weapon kinds are reduced to the backend's set while a
 * build is written; the build taken from a combatant keeps them unreduced. The quest reader
 * searches for keys and brackets instead of parsing the whole grammar, and fills a local tracker
 * that replaces the caller's at the end.
 */
#include "server/hub/backend/sync_json.h"
#include "server/hub/economy/economy_rules.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "shared/protocol/quest_messages.h"
#include "shared/items/armor_slots.h"
#include "shared/items/item_identity.h"
#include "server/sim/loadout/loadout_builds.h"
#include "server/sync/sync_event.h"

namespace tw {

namespace {

constexpr uint8_t kBackendWeaponCount = 24;
constexpr uint8_t kFieldSackMaxIndex = 15;
// Kinds 13-23 reduced to the backend's weapon set.
constexpr uint8_t kBackendWeaponOf[11] = {1, 1, 3, 0, 1, 0, 1, 4, 4, 1, 1};

// Writes n values as a JSON array; n of 0 gives "[]" and v is then not read.
void append_u16_array(std::string& out, const uint16_t* v, size_t n) {
    out += '[';
    for (size_t i = 0; i < n; ++i) {
        if (i != 0) out += ',';
        out += std::to_string(v[i]);
    }
    out += ']';
}

// The length is bounded by the capacity, so a name that fills the whole field without a terminator
// is still read within it. The view points into `b` and must not outlive it.
std::string_view stand_name(const SavedBuildConfig& b) {
    return std::string_view(b.standName, strnlen(b.standName, kStandNameCapacity));
}

// True for a kind in the backend's range that is not the loose bone club. The build writer applies
// it to the main weapon as well, to decide whether a built-in id may be filled in.
bool sidearm_written(uint8_t s) { return s < kBackendWeaponCount && s != kLooseBoneClub; }

}  // namespace

// Kinds 0 to 12 pass unchanged and 13 to 23 go through the table: 15 reads entry 2 and becomes 3,
// 20 reads entry 7 and becomes 4. The range check must come first, as the table has 11 entries and
// 24 would read past it.
uint8_t backend_weapon_kind(uint8_t w) {
    if (w >= kBackendWeaponCount) return 0;
    return w <= 12 ? w : kBackendWeaponOf[w - 13];
}


// Does not look at has_build: the stand and class writers test it before they call this.
std::string serialize_saved_build_json(const SavedBuildConfig& b) {
    std::string out = "{";
    JsonObjectWriter w{out};
    w.unum("mainWeapon", backend_weapon_kind(b.mainWeapon));
    w.unum("offhand", b.offhand);
    w.unum("spellElement", b.spellElement);
    w.key("beltSidearm");
    // An absent sidearm has to be null, because 0 is itself a weapon kind that can be written.
    if (sidearm_written(b.beltSidearm)) out += std::to_string(backend_weapon_kind(b.beltSidearm));
    else out += "null";
    // The bones are copied into 16-bit values so that append_u16_array can write them like the
    // item ids.
    uint16_t bones[kBuildBoneCount];
    for (int i = 0; i < kBuildBoneCount; ++i) bones[i] = b.boneArmor[i];
    w.key("boneArmor");
    append_u16_array(out, bones, kBuildBoneCount);
    uint16_t ids[kBuildSlotCount];
    std::copy(std::begin(b.slotItemDefIds), std::end(b.slotItemDefIds), ids);
    // Ids the build already carries are kept; a zero in one of the first three slots is filled
    // with the built-in id of what the build holds there. The id is looked up from the kind as
    // held, not from the reduced kind written above. The work is done on a copy, so the build
    // itself stays unchanged.
    if (ids[0] == 0) ids[0] = sidearm_written(b.mainWeapon) ? builtin_weapon_item_def_id(b.mainWeapon) : 0;
    if (ids[1] == 0) ids[1] = (b.offhand >= 1 && b.offhand <= 4) ? builtin_offhand_item_def_id(b.offhand) : 0;
    if (ids[2] == 0) ids[2] = sidearm_written(b.beltSidearm) ? builtin_weapon_item_def_id(b.beltSidearm) : 0;
    w.key("slotItemDefIds");
    append_u16_array(out, ids, kBuildSlotCount);
    w.str_if("standName", stand_name(b));
    out += '}';
    return out;
}

// One entry per stand, in order, so the position in the array tells which stand it is. A stand
// without a build becomes an object with just its name, or null when it has no name either;
// leaving it out would shift the stands after it.
std::string serialize_armory_stands_json(const std::array<SavedBuildConfig, kArmoryStandCount>& stands) {
    std::string out = "[";
    for (size_t i = 0; i < stands.size(); ++i) {
        if (i != 0) out += ',';
        const SavedBuildConfig& s = stands[i];
        if (s.has_build != 0) {
            out += serialize_saved_build_json(s);
        } else if (!stand_name(s).empty()) {
            out += "{\"standName\":\"";
            // The name is free text and goes through the escaper, since a quotation mark in it
            // would otherwise end the string early.
            append_json_esc(out, stand_name(s));
            out += "\"}";
        } else {
            out += "null";
        }
    }
    out += ']';
    return out;
}

// Classes that are disabled or have no build are left out, so a position in the text need not
// match the index in `classes`. The comma therefore hangs on `first` and not on an index.
std::string serialize_custom_classes_json(const std::vector<CustomClassConfig>& classes) {
    std::string out = "[";
    bool first = true;
    for (const CustomClassConfig& c : classes) {
        if (c.enabled == 0 || c.build.has_build == 0) continue;
        if (!first) out += ',';
        first = false;
        out += '{';
        JsonObjectWriter w{out};
        // A crest outside the known range is written as 0.
        w.unum("crest", c.crest < kClassCrestCount ? c.crest : 0);
        w.key("build");
        out += serialize_saved_build_json(c.build);
        w.key("actions");
        out += '[';
        for (size_t i = 0; i < c.actions.size(); ++i) {
            if (i != 0) out += ',';
            const ActionSlotSpec& a = c.actions[i];
            out += '{';
            JsonObjectWriter aw{out};
            aw.unum("kind", a.kind);
            aw.unum("paramA", a.paramA);
            aw.unum("paramB", a.paramB);
            aw.unum("flags", a.flags);
            aw.unum("itemDefId", a.itemDefId);
            out += '}';
        }
        out += "]}";
    }
    out += ']';
    return out;
}

// An index above 15 is written as null and keeps its place: slots 3, 255, 0 give [3,null,0].
std::string serialize_field_sack_slots_json(const std::array<uint8_t, 3>& slots) {
    std::string out = "[";
    for (size_t i = 0; i < slots.size(); ++i) {
        if (i != 0) out += ',';
        out += slots[i] <= kFieldSackMaxIndex ? std::to_string(slots[i]) : std::string("null");
    }
    out += ']';
    return out;
}

namespace {

// The members of one stored item, as the vault writes them.
void write_item_members(JsonObjectWriter& w, const InventoryItem& it) {
    w.unum("category", it.category);
    w.unum("subtype", it.subtype);
    w.unum("targetBone", it.targetBone);
    // A count of 0 is written as 1, so a stored item stands for at least one piece.
    w.unum("count", it.count <= 1 ? 1 : it.count);
    w.unum("itemDefId", resolve_intrinsic_item_def_id(it));
    w.unum("itemSeed", it.itemSeed);
}

}  // namespace

// Empty places are dropped and the rest keep their order, so the text does not preserve the places
// in the vault.
std::string serialize_vault_json(const std::vector<InventoryItem>& vault) {
    std::string out = "[";
    bool first = true;
    for (const InventoryItem& it : vault) {
        if (it.category == kCategoryEmpty) continue;
        if (!first) out += ',';
        first = false;
        out += '{';
        JsonObjectWriter w{out};
        write_item_members(w, it);
        out += '}';
    }
    out += ']';
    return out;
}

// Empty ossuary entries are dropped, but a store with nothing in it still writes "[]", because a
// store is known by its position in "stores".
std::string serialize_custody_json(const std::vector<BoundOssuaryEntry>& ossuary,
                                   const std::array<std::vector<InventoryItem>, kUnboundCustodyStoreCount>& stores,
                                   uint32_t cleanse_counter) {
    std::string out = "{";
    JsonObjectWriter w{out};
    w.unum("cleanseCounter", cleanse_counter);
    w.key("ossuary");
    out += '[';
    bool first = true;
    for (const BoundOssuaryEntry& e : ossuary) {
        if (e.item.category == kCategoryEmpty) continue;
        if (!first) out += ',';
        first = false;
        out += '{';
        JsonObjectWriter ew{out};
        write_item_members(ew, e.item);
        ew.unum("mythic", e.mythic);
        ew.unum("auxValue", e.aux_value);
        out += '}';
    }
    out += ']';
    w.key("stores");
    out += '[';
    for (size_t k = 0; k < stores.size(); ++k) {
        if (k != 0) out += ',';
        out += serialize_vault_json(stores[k]);
    }
    out += "]}";
    return out;
}

// A custom class takes weapon, offhand and armor from the state; otherwise the loadout's defaults
// apply, with the worn armor laid over them. Fields not set here stay zero from the initialization
// of `b`.
SavedBuildConfig export_saved_build_from_state(const CombatantState& st, const char* name) {
    SavedBuildConfig b{};
    b.has_build = 1;
    const uint8_t preset = default_weapon_for_loadout(st.loadout);
    if (st.custom_class != 0) {
        // A custom class holding the loose bone club is saved with its loadout's default weapon.
        // The offhand is then judged against the weapon chosen here, and a two-handed one leaves
        // it 0.
        b.mainWeapon = st.main_weapon == kLooseBoneClub ? preset : st.main_weapon;
        b.offhand = weapon_is_two_handed(b.mainWeapon % kBackendWeaponCount) ? 0 : st.offhand;
        std::copy(std::begin(st.bone_armor), std::end(st.bone_armor), b.boneArmor);
    } else {
        b.mainWeapon = preset;
        b.offhand = weapon_is_two_handed(preset) ? 0 : default_offhand_for_loadout(st.loadout);
        // Material for a worn bone whose own entry is 0. With loadout 3, worn_armor 5 and no
        // materials set, bits 0 and 2 are on, so bones 0 and 2 get 2 and the others stay 0.
        const uint8_t fallback = (st.loadout == 3 || st.loadout == 4) ? 2 : 1;
        for (int i = 0; i < kBuildBoneCount; ++i) {
            if ((st.worn_armor >> i & 1u) == 0) continue;
            b.boneArmor[i] = st.bone_armor[i] != 0 ? st.bone_armor[i] : fallback;
        }
    }
    b.spellElement = st.spell_element;
    b.beltSidearm = st.belt_sidearm;
    // Slots 0, 1 and 2 are main weapon, offhand and sidearm; armor forms follow from slot 3. The
    // remainder keeps the weapon kind below 24 for the lookup, while an offhand of 0 or a sidearm
    // out of range gives id 0.
    b.slotItemDefIds[0] = builtin_weapon_item_def_id(static_cast<uint8_t>(b.mainWeapon % kBackendWeaponCount));
    b.slotItemDefIds[1] = b.offhand != 0 ? builtin_offhand_item_def_id(b.offhand) : 0;
    b.slotItemDefIds[2] = b.beltSidearm < kBackendWeaponCount ? builtin_weapon_item_def_id(b.beltSidearm) : 0;
    for (uint8_t form = 0; form < kArmorSlotCount; ++form) {
        const uint8_t m = effective_armor_slot(st, form);
        b.slotItemDefIds[3 + form] = m != 0 ? builtin_armor_item_def_id(m, form) : 0;
    }
    // Copies at most one byte less than the field holds. The last byte is still zero from the
    // initialization, so a name that is cut stays terminated.
    if (name != nullptr) std::strncpy(b.standName, name, kStandNameCapacity - 1);
    return b;
}

// Pins and goals beyond the document's limits are cut from the end of their lists. The text
// `"goals":[` must stay free of spaces, as the reader searches for exactly that; the same holds
// for "pinned" and "progress".
std::string serialize_quest_state_json(const goals::GoalTracker& t) {
    std::string out = "{\"v\":1,\"pinned\":[";
    const size_t pins = std::min(t.pinned.size(), kQuestDocPinnedMax);
    for (size_t i = 0; i < pins; ++i) {
        if (i != 0) out += ',';
        out += std::to_string(t.pinned[i]);
    }
    out += "],\"goals\":[";
    const size_t n = std::min(t.goals.size(), kQuestDocGoalsMax);
    for (size_t i = 0; i < n; ++i) {
        const goals::ActiveGoalState& g = t.goals[i];
        if (i != 0) out += ',';
        out += '{';
        JsonObjectWriter w{out};
        w.unum("id", g.id);
        w.unum("status", g.status);
        w.unum("step", g.step);
        w.unum("stepCount", g.step_count);
        w.unum("inkMask", g.ink_mask);
        w.key("progress");
        // Bounded by both the step count and the array, so a step count larger than the array
        // cannot read past it.
        append_u16_array(out, g.progress.data(), std::min<size_t>(g.step_count, g.progress.size()));
        out += '}';
    }
    out += "]}";
    return out;
}

namespace {

// The index just past the bracket or brace that closes the one at `open`,
// strings skipped (a quotation mark after a backslash does not end one);
// npos when it never closes.
size_t matching_close(std::string_view t, size_t open) {
    const char o = t[open];
    const char c = o == '[' ? ']' : '}';
    // The scan starts on the opening bracket itself, which raises the depth to 1. Only brackets of
    // that kind are counted, so a '}' between '[' and ']' has no effect. For `[{"a":"]"}]` from 0
    // the bracket inside the string is passed over and the result is 11.
    int depth = 0;
    bool in_string = false;
    for (size_t i = open; i < t.size(); ++i) {
        const char ch = t[i];
        if (in_string) {
            if (ch == '\\') ++i;
            else if (ch == '"') in_string = false;
            continue;
        }
        if (ch == '"') in_string = true;
        else if (ch == o) ++depth;
        else if (ch == c && --depth == 0) return i + 1;
    }
    return std::string_view::npos;
}

// The position just past `"key":[`, searching from `from`; npos when absent.
size_t find_array(std::string_view t, std::string_view key, size_t from) {
    const std::string pat = "\"" + std::string(key) + "\":[";
    const size_t at = t.find(pat, from);
    // Gives the index of the '[' itself: in `{"goals":[` the pattern starts at 1 and is 9 long, so
    // the result is 9. matching_close needs that character to know which bracket to match, and the
    // contents begin one further on.
    return at == std::string_view::npos ? at : at + pat.size() - 1;
}

// "key": then spaces and tabs, then an unsigned decimal; the key must start before `end`.
template <typename T>
bool read_number(std::string_view t, size_t begin, size_t end, std::string_view key, T& out) {
    // On false `out` is left as it was, which lets a caller put a default in it beforehand. A
    // negative or quoted value counts as not read.
    const std::string pat = "\"" + std::string(key) + "\":";
    size_t at = t.find(pat, begin);
    if (at == std::string_view::npos || at >= end) return false;
    at += pat.size();
    while (at < t.size() && (t[at] == ' ' || t[at] == '\t')) ++at;
    if (at >= t.size() || t[at] < '0' || t[at] > '9') return false;
    uint64_t v = 0;
    while (at < t.size() && t[at] >= '0' && t[at] <= '9') {
        // Held at 2^32 after each digit, so a very long run of digits cannot overflow the 64-bit
        // value.
        v = std::min<uint64_t>(v * 10 + static_cast<uint64_t>(t[at] - '0'), UINT32_MAX + 1ull);
        ++at;
    }
    // A number too large for T becomes its maximum instead of wrapping: 300 read into a uint8_t
    // gives 255, not 44.
    out = static_cast<T>(std::min<uint64_t>(v, static_cast<uint64_t>(std::numeric_limits<T>::max())));
    return true;
}

// Each run of digits in [begin, end) is one value, clamped to 65535.
template <typename OnValue>
void for_each_digit_run(std::string_view t, size_t begin, size_t end, OnValue&& on_value) {
    // Whatever is not a digit separates values, so "1,-2,3.5" yields 1, 2, 3 and 5. The callback
    // returns false to stop early.
    size_t i = begin;
    while (i < end) {
        if (t[i] < '0' || t[i] > '9') {
            ++i;
            continue;
        }
        uint32_t v = 0;
        while (i < end && t[i] >= '0' && t[i] <= '9') {
            // The running cap of 655350 keeps the next multiplication within 32 bits, and anything
            // above 65535 is still clamped when it is handed over.
            v = std::min<uint32_t>(v * 10 + static_cast<uint32_t>(t[i] - '0'), 65535u * 10u);
            ++i;
        }
        if (!on_value(std::min<uint32_t>(v, 65535u))) return;
    }
}

}  // namespace

// Goals are read before pins, as a pin is accepted only for a goal the new tracker already holds.
// A broken goal is skipped by itself; a missing or unclosed goals array refuses the document.
bool parse_quest_state_json(std::string_view t, uint64_t player_id, goals::GoalTracker& out) {
    if (t.size() < kQuestDocMinBytes || t.size() > kQuestDocMaxBytes) return false;
    const size_t open = find_array(t, "goals", 0);
    if (open == std::string_view::npos) return false;
    const size_t close = matching_close(t, open);
    if (close == std::string_view::npos) return false;
    goals::GoalTracker fresh;
    fresh.player_id = player_id;
    size_t i = open + 1;
    // `close` is one past the ']', so the loop stops at the bracket.
    while (i < close - 1) {
        if (t[i] != '{') {
            ++i;
            continue;
        }
        const size_t obj_end = matching_close(t, i);
        // An object that does not close within the array ends the reading, and the goals read up
        // to there are kept.
        if (obj_end == std::string_view::npos || obj_end > close) break;
        const size_t obj = i;
        // Moved on before the checks, so that each `continue` below goes to the next object and
        // cannot loop on this one.
        i = obj_end;
        uint32_t id = 0;
        if (!read_number(t, obj, obj_end, "id", id) || id == 0) continue;
        const QuestDef* def = QuestCatalog::find(id);
        // These values stand when a key is missing. Too large a status is clamped to 255 and then
        // fails the range check, where wrapping could have made it look valid.
        uint8_t status = 0, step = 0, ink = 1;
        read_number(t, obj, obj_end, "status", status);
        read_number(t, obj, obj_end, "step", step);
        read_number(t, obj, obj_end, "inkMask", ink);
        if (def == nullptr || status > kGoalStatusMax) continue;
        goals::ActiveGoalState g{};
        g.id = id;
        g.player_id = player_id;
        g.status = status;
        // The step count comes from the catalogue and not from the document, and the step is held
        // to it: a stored step of 7 in a quest that now has 3 steps becomes 3.
        g.step_count = def->goal.step_count;
        g.step = std::min(step, g.step_count);
        g.ink_mask = ink;
        const size_t prog = find_array(t, "progress", obj);
        // The search runs on past this object, so a hit at or beyond obj_end belongs to a later
        // goal and is ignored.
        if (prog != std::string_view::npos && prog < obj_end) {
            const size_t prog_end = matching_close(t, prog);
            size_t k = 0;
            // npos is the largest size_t, so a progress array that does not close is read up to
            // the end of its object.
            for_each_digit_run(t, prog + 1, std::min(prog_end, obj_end), [&](uint32_t v) {
                g.progress[k++] = static_cast<uint16_t>(v);
                // Stops once the array is full, which keeps k++ inside it however many values the
                // text lists.
                return k < g.progress.size();
            });
        }
        fresh.restore_goal_state(g);
    }
    const size_t pinned = find_array(t, "pinned", 0);
    if (pinned != std::string_view::npos) {
        const size_t pinned_end = matching_close(t, pinned);
        for_each_digit_run(t, pinned + 1, pinned_end == std::string_view::npos ? t.size() : pinned_end,
                           [&](uint32_t id) {
                               // Ids of goals that were skipped above are dropped here.
                               if (fresh.tracks(id)) fresh.pin_goal(id);
                               return true;
                           });
    }
    out = std::move(fresh);
    return true;
}

}  // namespace tw
