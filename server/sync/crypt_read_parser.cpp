// A warrior's stored state as the backend's player-state read answers it.
// Each part is read on its own and a malformed part keeps its default, so one
// bad stand or item never costs the rest of the answer.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "shared/items/item_identity.h"
#include "server/sync/answer_scan.h"
#include "server/sync/sync_jobs.h"
#include "shared/items/action_slots.h"
#include "shared/character/equipment.h"

namespace tw {

namespace {

using scan::npos;

// Clamps in 64 bits and narrows afterwards, so 300 with an upper limit of 255 gives 255, where a
// bare cast to uint8_t would give 44. The limits passed must fit in T.
template <typename T>
T clamp_i64(int64_t v, int64_t lo, int64_t hi) {
    return static_cast<T>(std::clamp(v, lo, hi));
}

int64_t int_or(std::string_view s, std::string_view key, size_t b, size_t e, int64_t dflt) {
    int64_t v = dflt;
    // The result can be ignored, because a failed read leaves v at the default.
    scan::i64(s, key, b, e, v);
    return v;
}

// Runs of digits after `"key":[`, up to `max` values or the closing bracket.
template <typename Store>
void digit_list(std::string_view s, std::string_view key, size_t b, size_t e, size_t max, Store&& store) {
    const std::string needle = "\"" + std::string(key) + "\":[";
    const size_t at = scan::find_before(s, needle, b, e);
    if (at == npos) return;
    size_t i = at + needle.size();
    // n counts stored values while i moves through the bytes, so "1, 2" stores 1 at index 0 and 2
    // at index 1. Places the list does not reach are not stored, and the caller's defaults remain
    // there.
    for (size_t n = 0; n < max && i < e && s[i] != ']';) {
        uint64_t v = 0;
        size_t after = i;
        if (scan::digits_u64(s, i, e, v, &after)) {
            store(n++, v);
            i = after;
        } else {
            ++i;
        }
    }
}

void copy_name(char (&dst)[kStandNameCapacity], const std::string& name) {
    std::memset(dst, 0, sizeof dst);
    // At most capacity - 1 bytes are copied over the zeroed array, so the name stays terminated
    // however long the input is.
    std::memcpy(dst, name.data(), std::min(name.size(), sizeof dst - 1));
}

// A build from the object [b, e); false (out untouched) without the three
// weapon keys.
bool read_build(std::string_view s, size_t b, size_t e, SavedBuildConfig& out) {
    int64_t main = 0, off = 0, element = 0;
    if (!scan::i64(s, "mainWeapon", b, e, main) || !scan::i64(s, "offhand", b, e, off) ||
        !scan::i64(s, "spellElement", b, e, element)) {
        return false;
    }
    // Work goes on in a copy that starts from the default build: optional keys that are absent
    // keep their default, and `out` changes only at the end.
    SavedBuildConfig c = crypt_default_build();
    c.has_build = 1;
    // Out-of-range values move to the nearest limit, so a stored 99 becomes 23.
    c.mainWeapon = clamp_i64<uint8_t>(main, 0, 23);
    c.offhand = clamp_i64<uint8_t>(off, 0, 4);
    c.spellElement = clamp_i64<uint8_t>(element, 0, 3);
    const size_t side = scan::value_at(s, "beltSidearm", b, e);
    // An absent key keeps the default sidearm and null means none. A number outside 0 to 24 also
    // means none; it is not clamped.
    if (side != npos) {
        int64_t v = 0;
        if (scan::starts_at(s, side, "null")) c.beltSidearm = kNoSidearm;
        else if (scan::digits_i64(s, side, e, v)) c.beltSidearm = (v < 0 || v > 24) ? kNoSidearm : static_cast<uint8_t>(v);
    }
    // The index is below kBuildBoneCount because digit_list stops after that many values. A value
    // above 4 is stored as 4.
    digit_list(s, "boneArmor", b, e, kBuildBoneCount,
               [&](size_t i, uint64_t v) { c.boneArmor[i] = static_cast<uint8_t>(std::min<uint64_t>(v, 4)); });
    digit_list(s, "slotItemDefIds", b, e, kBuildSlotCount,
               [&](size_t i, uint64_t v) { c.slotItemDefIds[i] = static_cast<uint16_t>(std::min<uint64_t>(v, 65535)); });
    InventoryItem it;
    // A weapon in item slot 0 overrides the "mainWeapon" key. This has to come before the offhand
    // step, which asks whether the final main weapon needs both hands.
    if (decode_builtin_item_def_id(c.slotItemDefIds[0], it) && it.category == 1 && it.subtype <= 23) {
        c.mainWeapon = it.subtype;
    }
    it = {};
    // Slot 1 only fills a gap: it is used when the main weapon leaves a hand free and the
    // "offhand" key gave 0. Slots 0 and 2, by contrast, override their keys.
    if (!weapon_is_two_handed(c.mainWeapon) && c.offhand == 0 && c.slotItemDefIds[1] != 0 &&
        decode_builtin_item_def_id(c.slotItemDefIds[1], it) && it.category == 2 && it.subtype <= 4) {
        c.offhand = it.subtype;
    }
    it = {};
    // A weapon in slot 2 replaces the sidearm even where "beltSidearm" was null.
    if (decode_builtin_item_def_id(c.slotItemDefIds[2], it) && it.category == 1 && it.subtype <= 23) {
        c.beltSidearm = it.subtype;
    }
    std::string name;
    if (scan::str(s, "standName", b, e, name)) copy_name(c.standName, name);
    out = c;
    return true;
}

// Walks the entries of the array opening at `open`: fn(kind, begin, end)
// with kind 'n' for null, '{' for an object, '0' for a digit run; fn returns
// false to end the walk. Other bytes are skipped one by one.
template <typename Fn>
void walk_array(std::string_view s, size_t open, Fn&& fn) {
    // For [null,{"a":1},7] fn is called with 'n', '{' and '0' in turn.
    const size_t end = scan::extent_end(s, open);
    size_t i = open + 1;
    while (i < end) {
        const char c = s[i];
        if (c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n') { ++i; continue; }
        if (c == ']') return;
        if (scan::starts_at(s, i, "null")) {
            if (!fn('n', i, i + 4)) return;
            i += 4;
        } else if (c == '{') {
            // The walk resumes behind the whole object, so nothing inside it is taken for an entry
            // of this array.
            const size_t e = scan::extent_end(s, i);
            if (!fn('{', i, e)) return;
            i = e;
        } else if (c >= '0' && c <= '9') {
            size_t e = i;
            while (e < end && s[e] >= '0' && s[e] <= '9') ++e;
            if (!fn('0', i, e)) return;
            i = e;
        } else {
            ++i;
        }
    }
}

// Start of the array or object value of `key` searched from `from`; npos
// unless the value opens with `open`.
size_t opening(std::string_view s, std::string_view key, size_t from, size_t end, char open) {
    const size_t v = scan::value_at(s, key, from, end);
    // value_at returns only positions inside the text, so s[v] is a valid read once npos is ruled
    // out.
    return (v != npos && s[v] == open) ? v : npos;
}

void read_custom_classes(std::string_view s, size_t open, CryptBuildFetchResult& out) {
    walk_array(s, open, [&](char kind, size_t b, size_t e) {
        // A full list ends the walk, so classes beyond the cap are not parsed at all.
        if (out.custom_classes.size() >= kCryptCustomClassCap) return false;
        // Entries that are not objects take no place: in [null,{...}] the object becomes the first
        // class.
        if (kind != '{') return true;
        CustomClassConfig k;
        k.enabled = 1;
        const int64_t crest = int_or(s, "crest", b, e, 0);
        // A crest outside 0 to 11 falls back to 0; it is not moved to the nearest limit.
        k.crest = (crest >= 0 && crest <= 11) ? static_cast<uint8_t>(crest) : 0;
        k.build = crypt_default_build();
        // The build may sit in its own "build" object or directly among the class's keys. When
        // "build" is present but is no readable object, the class is dropped and its own keys are
        // not tried.
        if (scan::value_at(s, "build", b, e) != npos) {
            const size_t ob = opening(s, "build", b, e, '{');
            if (ob == npos || !read_build(s, ob, scan::extent_end(s, ob), k.build)) return true;
        } else if (!read_build(s, b, e, k.build)) {
            return true;
        }
        // The defaults depend on the weapons, so the build has to be read first. Stored actions
        // then replace them by position, and positions that a short list does not reach keep the
        // default.
        k.actions = build_default_actions_for_weapon(k.build.mainWeapon, k.build.beltSidearm, kNoClassSwitch, kNoClassSwitch);
        const size_t acts = opening(s, "actions", b, e, '[');
        if (acts != npos) {
            size_t i = 0;
            walk_array(s, acts, [&](char ak, size_t ab, size_t ae) {
                if (i >= kClassActionCount) return false;
                // A null entry empties its slot and counts as a position; a bare number is passed
                // over without using one.
                if (ak == 'n') {
                    k.actions[i++] = ActionSlotSpec{};
                } else if (ak == '{') {
                    ActionSlotSpec a;
                    a.kind = clamp_i64<uint8_t>(int_or(s, "kind", ab, ae, 0), 0, 4);
                    a.paramA = clamp_i64<uint8_t>(int_or(s, "paramA", ab, ae, 0), 0, 255);
                    a.paramB = clamp_i64<uint8_t>(int_or(s, "paramB", ab, ae, 0), 0, 255);
                    a.flags = clamp_i64<uint8_t>(int_or(s, "flags", ab, ae, 0), 0, 255);
                    a.itemDefId = clamp_i64<uint16_t>(int_or(s, "itemDefId", ab, ae, 0), 0, 65535);
                    k.actions[i++] = a;
                }
                return true;
            });
        }
        out.custom_classes.push_back(k);
        // Set together with the first class kept, so an array without a readable class leaves the
        // flag as it was.
        out.has_custom_classes = true;
        return true;
    });
}

// One stored item from the object [b, e); false without a category of 1-5.
bool read_item(std::string_view s, size_t b, size_t e, InventoryItem& it) {
    int64_t cat = 0;
    // The category is refused when out of range, not clamped, and the test precedes the first
    // write to `it`.
    if (!scan::i64(s, "category", b, e, cat) || cat < 1 || cat > 5) return false;
    it = InventoryItem{};
    it.category = static_cast<uint8_t>(cat);
    it.subtype = clamp_i64<uint8_t>(int_or(s, "subtype", b, e, 0), 0, 255);
    it.targetBone = clamp_i64<uint8_t>(int_or(s, "targetBone", b, e, 0), 0, 255);
    const int64_t count = int_or(s, "count", b, e, 1);
    // An absent, zero or negative count becomes 1, and 999 becomes 255.
    it.count = count < 2 ? 1 : static_cast<uint8_t>(std::min<int64_t>(count, 255));
    it.itemDefId = clamp_i64<uint16_t>(int_or(s, "itemDefId", b, e, 0), 0, 65535);
    it.itemSeed = clamp_i64<uint16_t>(int_or(s, "itemSeed", b, e, 0), 0, 65535);
    // An item without a definition id gets one worked out from its other fields, so this step has
    // to follow them.
    if (it.itemDefId == 0) it.itemDefId = resolve_intrinsic_item_def_id(it);
    return true;
}

// The items of the array opening at `open`, at most `cap` (the rest read and dropped).
void read_items(std::string_view s, size_t open, size_t cap, std::vector<InventoryItem>& out) {
    scan::for_each_object(s, open, scan::extent_end(s, open), [&](size_t b, size_t e) {
        InventoryItem it;
        // Unreadable items do not count towards the cap. The walk still goes on to the end of the
        // array once the cap is reached.
        if (out.size() < cap && read_item(s, b, e, it)) out.push_back(it);
    });
}

void read_vault(std::string_view s, size_t open, CryptBuildFetchResult& out) {
    // Set for an empty array too, which keeps an empty vault apart from an answer without one.
    out.has_vault = true;
    read_items(s, open, kCryptVaultCap, out.vault_items);
}

// {"cleanseCounter":N,"ossuary":[...],"stores":[[...] x5]}: each store within
// its kind's cap, the ossuary within kCryptOssuaryCap; a store that is not an
// array stays empty.
void read_custody(std::string_view s, size_t open, CryptBuildFetchResult& out) {
    const size_t end = scan::extent_end(s, open);
    out.has_custody = true;
    int64_t counter = 0;
    // A negative counter becomes 0 and 5000000000 becomes 4294967295.
    if (scan::i64(s, "cleanseCounter", open, end, counter)) out.cleanse_counter = clamp_i64<uint32_t>(counter, 0, UINT32_MAX);
    if (const size_t o = opening(s, "ossuary", open, end, '['); o != npos) {
        scan::for_each_object(s, o, scan::extent_end(s, o), [&](size_t b, size_t e) {
            BoundOssuaryEntry entry;
            // The cap is tested first, so a full ossuary takes no more entries; an entry whose
            // item cannot be read is left out.
            if (out.ossuary.size() >= kCryptOssuaryCap || !read_item(s, b, e, entry.item)) return;
            // Only the number 1 marks an entry as mythic; any other value, or none, gives 0.
            entry.mythic = int_or(s, "mythic", b, e, 0) == 1 ? 1 : 0;
            scan::u64(s, "auxValue", b, e, entry.aux_value);
            out.ossuary.push_back(entry);
        });
    }
    const size_t stores = opening(s, "stores", open, end, '[');
    if (stores == npos) return;
    // Entries in kind order; anything but an array (null, an object) leaves its store empty.
    const size_t stores_end = scan::extent_end(s, stores);
    size_t kind = 0;
    // The position in the array is the store's kind, so [[...],null,[...]] fills stores 0 and 2
    // and leaves 1 empty. The limit on kind also keeps both array lookups below within bounds.
    for (size_t i = stores + 1; i < stores_end && kind < kUnboundCustodyStoreCount;) {
        const char c = s[i];
        if (c == ']') break;
        if (c == '[' || c == '{') {
            if (c == '[') read_items(s, i, kUnboundCustodyItemCaps[kind], out.custody_stores[kind]);
            ++kind;
            // Jumps behind the whole entry, so brackets inside its items cannot be counted as
            // further stores.
            i = scan::extent_end(s, i);
        } else if (scan::starts_at(s, i, "null")) {
            ++kind;
            i += 4;
        } else {
            ++i;
        }
    }
}

void read_vanity(std::string_view s, size_t o, CryptBuildFetchResult& out) {
    const size_t oe = scan::extent_end(s, o);
    out.has_vanity = true;
    uint32_t bling = 0;
    const size_t owned = s.find("\"ownedCosmetics\":", o);
    // The search runs to the end of the text, so a hit at or past oe belongs to another object and
    // is ignored.
    if (owned != npos && owned < oe) {
        const size_t lb = s.find('[', owned);
        const size_t rb = lb == npos ? npos : s.find(']', lb);
        if (lb != npos && rb != npos && rb < oe) {
            uint32_t vanity = 0;
            for (size_t i = lb + 1; i < rb; ++i) {
                if (s[i] != '"') continue;
                const size_t close = s.find('"', i + 1);
                // A closing quote beyond the bracket means that the string did not end inside the
                // list; the bits gathered so far are kept.
                if (close == npos || close > rb) break;
                const std::string_view slug = s.substr(i + 1, close - i - 1);
                // Bits are joined with OR, so a slug listed twice changes nothing.
                vanity |= owned_vanity_bit_for_slug(slug);
                bling |= owned_bling_bit_for_slug(slug);
                i = close;
            }
            out.owned_vanity_bits = static_cast<uint16_t>(vanity);
            out.owned_bling_mask = bling & 0x7FFFu;
        }
    }
    int64_t mask = 0;
    if (scan::i64(s, "ownedBlingMask", o, oe, mask) && mask >= 0) {
        // Adds to the bits found through the slugs. This must stay behind the list, because the
        // assignment above would otherwise overwrite the mask.
        out.owned_bling_mask = (out.owned_bling_mask | static_cast<uint32_t>(mask)) & 0x7FFFu;
    }
    const size_t eq = s.find("\"equipped\":", o);
    if (eq != npos && eq < oe) {
        int64_t v = 0;
        // The search starts at "equipped", so a key of the same name earlier in the object is not
        // picked up.
        if (scan::i64(s, "crownWireId", eq, oe, v) && v >= 0) {
            const auto low = static_cast<uint8_t>(v);
            out.vanity_loadout.crownWireId = low < 5 ? low : 0;
        }
        if (scan::i64(s, "mantleWireId", eq, oe, v) && v >= 0) {
            const auto low = static_cast<uint8_t>(v);
            out.vanity_loadout.mantleWireId = low <= 1 ? low : 0;
        }
        if (scan::i64(s, "blingMask", eq, oe, v) && v >= 0) {
            out.vanity_loadout.blingMask = static_cast<uint32_t>(v) & 0x7FFFu;
        }
        // Searched through the whole vanity object, not only from "equipped" on, though it is read
        // only when "equipped" is there.
        const size_t hide = scan::value_at(s, "hideHelmWhenSafe", o, oe);
        if (hide != npos && scan::starts_at(s, hide, "true")) out.vanity_loadout.hideHelmWhenSafe = 1;
    }
    const size_t rise = scan::value_at(s, "firstRiseCompleted", o, oe);
    // An absent key keeps the default, while a present one that is not true sets false.
    if (rise != npos) out.first_rise_completed = scan::starts_at(s, rise, "true");
}

}  // namespace

// Resets the result, then reads the parts one after another, each found by its own key. Only an
// absent or unreadable "equippedLoadout" makes it return false, and by then the earlier contents
// of `out` are already gone.
bool parse_crypt_read_json(std::string_view s, CryptBuildFetchResult& out) {
    {
        // Only the player, the warrior key, the ok flag and the loadout survive, so a reused
        // result carries no items or flags over from an earlier answer. The lists below are
        // appended to and rely on starting empty.
        CryptBuildFetchResult fresh;
        fresh.player_id = out.player_id;
        fresh.warrior_key = std::move(out.warrior_key);
        fresh.ok = out.ok;
        fresh.equipped_loadout = out.equipped_loadout;
        out = std::move(fresh);
    }
    const size_t n = s.size();
    size_t crypt = s.find("\"crypt\":");
    // Without a "crypt" object its keys are looked for from the start of the text.
    if (crypt == npos) crypt = 0;
    int64_t loadout = 0;
    if (!scan::i64(s, "equippedLoadout", crypt, n, loadout)) return false;
    out.equipped_loadout = clamp_i64<LoadoutId>(loadout, 0, 4);

    if (const size_t b = opening(s, "buildConfig", crypt, n, '{'); b != npos) {
        // The result is not needed: an unreadable build leaves the default in place.
        read_build(s, b, scan::extent_end(s, b), out.build);
    }
    if (const size_t a = opening(s, "armoryStands", crypt, n, '['); a != npos) {
        size_t idx = 0;
        walk_array(s, a, [&](char kind, size_t b, size_t e) {
            if (idx >= out.armory_stands.size()) return false;
            if (kind == 'n') {
                // A null stand keeps its place, so the stands behind it stay at their own index.
                ++idx;
            } else if (kind == '{') {
                SavedBuildConfig& stand = out.armory_stands[idx++];
                std::string name;
                if (read_build(s, b, e, stand)) {
                    // A stand without a full build may still have a name; the name is then set on
                    // the default stand and is enough to raise the flag.
                    out.has_armory_stands = true;
                } else if (scan::str(s, "standName", b, e, name)) {
                    copy_name(stand.standName, name);
                    out.has_armory_stands = true;
                }
            }
            return true;
        });
    }
    if (const size_t c = opening(s, "customClasses", crypt, n, '['); c != npos) {
        read_custom_classes(s, c, out);
    }
    if (const size_t f = opening(s, "fieldSackSlots", crypt, n, '['); f != npos) {
        // Slots the array does not reach stay at 255, the value for an empty one. [3,null,20]
        // gives 3, 255, 255, as 20 is not below 16. An empty array leaves the flag unset.
        out.field_sack_slots = {255, 255, 255};
        size_t idx = 0;
        walk_array(s, f, [&](char kind, size_t b, size_t e) {
            if (idx >= 3) return false;
            if (kind == '{') return true;
            uint64_t v = 255;
            if (kind == '0') scan::digits_u64(s, b, e, v);
            out.field_sack_slots[idx++] = v < 16 ? static_cast<uint8_t>(v) : 255;
            out.has_field_sack_slots = true;
            return true;
        });
    }
    if (const size_t v = opening(s, "vault", crypt, n, '['); v != npos) read_vault(s, v, out);
    if (const size_t c = opening(s, "custody", crypt, n, '{'); c != npos) read_custody(s, c, out);
    int64_t hearth = -1;
    // A value outside 0 to 4 is dropped, not clamped, and the flag then stays unset.
    if (scan::i64(s, "hearthBind", crypt, n, hearth) && hearth >= 0 && hearth <= 4) {
        out.hearth_bind = static_cast<uint8_t>(hearth);
        out.has_hearth_bind = true;
    }
    std::string quests;
    // The quest document is JSON inside a JSON string: {\"a\":1} is stored as {"a":1}. A string
    // that does not close is dropped, since half a document could not be read back.
    if (scan::str(s, "questStateJson", crypt, n, quests) && !quests.empty()) {
        out.quest_state_json = std::move(quests);
        out.has_quest_state = true;
    }
    if (const size_t inv = s.find("\"inventory\":"); inv != npos) {
        int64_t gold = 0;
        // Zero, negative or unreadable gold leaves the default amount.
        if (scan::i64(s, "gold", inv, n, gold) && gold > 0) out.inventory_gold = clamp_i64<uint32_t>(gold, 0, UINT32_MAX);
    }
    // The outlaw, guild and vanity objects are searched from the start of the text, as they may
    // stand before "crypt".
    if (const size_t o = opening(s, "outlaw", 0, n, '{'); o != npos) {
        const size_t oe = scan::extent_end(s, o);
        const size_t br = scan::value_at(s, "branded", o, oe);
        out.outlaw_branded = br != npos && scan::starts_at(s, br, "true");
        // The fine and the expiry are read only for a branded player; otherwise both keep their
        // defaults.
        if (out.outlaw_branded) {
            int64_t fine = 0;
            if (scan::i64(s, "unpaidBloodFineGold", o, oe, fine) && fine > 0) {
                out.unpaid_blood_fine_gold = clamp_i64<uint32_t>(fine, 0, UINT32_MAX);
            }
            scan::u64(s, "expiresInMs", o, oe, out.brand_expires_in_ms);
        }
    }
    if (const size_t g = opening(s, "guild", 0, n, '{'); g != npos) {
        const size_t ge = scan::extent_end(s, g);
        scan::str(s, "id", g, ge, out.guild_id);
        scan::str(s, "tag", g, ge, out.guild_tag);
        std::string rank;
        scan::str(s, "rank", g, ge, rank);
        // A missing or unknown rank counts as 2, the same as an ordinary member.
        out.guild_rank = rank == "leader" ? 0 : rank == "officer" ? 1 : 2;
    }
    if (const size_t v = opening(s, "vanity", 0, n, '{'); v != npos) read_vanity(s, v, out);
    return true;
}

}  // namespace tw
