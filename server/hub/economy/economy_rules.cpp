/*
 * Holds the item and text rules that other hub code calls as free functions; nothing here keeps
 * state between calls. The two deposit functions top up matching stacks before they open new
 * places, and both judge a match by the resolved definition and seed. The intake deposit works on
 * a copy and commits at the end, while the vault deposit changes its argument as it goes. The
 * remaining functions compare or name items, clean chat text and derive a quest key from their
 * arguments alone.
 */
#include "server/hub/economy/economy_rules.h"

#include <algorithm>

#include "shared/items/item_identity.h"
#include "shared/base/utf8_text.h"
#include "shared/character/weapons.h"

namespace tw {

namespace {

// Bone region of each of the twelve armour slot bytes.
constexpr uint8_t kBoneRegionOfSlot[12] = {4, 1, 0, 0, 2, 3, 2, 3, 4, 5, 4, 5};
constexpr uint8_t kSlotFormBit = 0x80;
// Chat cleaning: bytes below a space, and DEL, are control characters.
constexpr unsigned char kChatFirstPrintable = 0x20;
constexpr char kChatDelete = 0x7F;

// Reads a slot byte in two forms. With the top bit set, the low seven bits wrap modulo 6, so 0x87
// gives 7 % 6 = 1; without it the table decides, so 7 gives 3.
uint8_t bone_region(uint8_t slot_byte) {
    if ((slot_byte & kSlotFormBit) != 0) return static_cast<uint8_t>((slot_byte & 0x7F) % 6);
    return kBoneRegionOfSlot[slot_byte % 12];
}

// Definitions are compared after resolving, not by the stored id field. The seed must agree as
// well, and two empty places never match because both sides must be stackable.
bool same_stack_kind(const InventoryItem& a, const InventoryItem& b) {
    return a.category == kCategoryStackable && b.category == kCategoryStackable && a.subtype == b.subtype &&
           resolve_intrinsic_item_def_id(a) == resolve_intrinsic_item_def_id(b) && a.itemSeed == b.itemSeed;
}

// Replaces the whole count byte, so bit 0x80 of the source item does not carry over to the copy.
InventoryItem with_count(const InventoryItem& item, uint8_t n) {
    InventoryItem out = item;
    out.count = n;
    return out;
}

}  // namespace

InventoryItem builtin_weapon_item(uint8_t w) {
    InventoryItem it{};
    it.category = kCategoryWeapon;
    it.subtype = w;
    it.count = 1;
    // Ids come from two runs: kind 6 gives 61447, while kind 7 starts the second run at 61501.
    it.itemDefId = static_cast<uint16_t>(w < 7 ? 61441 + w : 61494 + w);
    return it;
}

bool deposit_items_to_intake(const std::vector<InventoryItem>& items, std::array<InventoryItem, 10>& intake) {
    // Every placement goes into this copy, so an early return leaves the caller's intake
    // untouched.
    std::array<InventoryItem, 10> copy = intake;
    for (const InventoryItem& item : items) {
        if (item.category == kCategoryEmpty) continue;
        if (item.category == kCategoryStackable) {
            // With 100 to place and a matching stack of 60, that stack takes 67 and the remaining
            // 33 open an empty place.
            uint32_t left = stack_count(item);
            for (InventoryItem& place : copy) {
                if (left == 0) break;
                if (place.category == kCategoryEmpty || !same_stack_kind(place, item)) continue;
                const uint32_t room = kStackMax - std::min<uint32_t>(stack_count(place), kStackMax);
                const uint32_t add = std::min(room, left);
                // Only the low seven bits hold the stack, so the top bit of the place is carried
                // over unchanged.
                place.count = static_cast<uint8_t>((place.count & 0x80) | (stack_count(place) + add));
                left -= add;
            }
            for (InventoryItem& place : copy) {
                if (left == 0) break;
                if (place.category != kCategoryEmpty) continue;
                const uint32_t n = std::min<uint32_t>(left, kStackMax);
                place = with_count(item, static_cast<uint8_t>(n));
                left -= n;
            }
            if (left != 0) return false;
            continue;
        }
        auto empty = std::find_if(copy.begin(), copy.end(),
                                  [](const InventoryItem& p) { return p.category == kCategoryEmpty; });
        if (empty == copy.end()) return false;
        *empty = with_count(item, stack_count(item));
    }
    intake = copy;
    return true;
}

// Writes straight into the vector it is given. On false, items placed earlier stay there, so the
// caller must pass a copy it can discard.
bool deposit_items_to_vault(const std::vector<InventoryItem>& items, std::vector<InventoryItem>& vault) {
    for (const InventoryItem& item : items) {
        if (item.category == kCategoryEmpty) continue;
        if (item.category != kCategoryStackable) {
            if (vault.size() >= kVaultCap) return false;
            vault.push_back(with_count(item, stack_count(item)));
            continue;
        }
        uint32_t left = stack_count(item);
        for (InventoryItem& place : vault) {
            if (left == 0) break;
            if (!same_stack_kind(place, item)) continue;
            const uint32_t room = kStackMax - std::min<uint32_t>(stack_count(place), kStackMax);
            const uint32_t add = std::min(room, left);
            place.count = static_cast<uint8_t>((place.count & 0x80) | (stack_count(place) + add));
            left -= add;
        }
        while (left != 0) {
            if (vault.size() >= kVaultCap) return false;
            const uint32_t n = std::min<uint32_t>(left, kStackMax);
            vault.push_back(with_count(item, static_cast<uint8_t>(n)));
            left -= n;
        }
    }
    // Topping up adds no entries, so a vault that arrives above the cap still ends in false here.
    return vault.size() <= kVaultCap;
}

bool loot_items_match_for_collection(const InventoryItem& a, const InventoryItem& b) {
    if (a.category == kCategoryEmpty || b.category == kCategoryEmpty) return false;
    const uint16_t da = resolve_intrinsic_item_def_id(a);
    const uint16_t db = resolve_intrinsic_item_def_id(b);
    // A shared nonzero definition settles the match before category and kind are looked at.
    if (da != 0 && db != 0 && da == db) return true;
    if (a.category != b.category || a.subtype != b.subtype) return false;
    if (a.category == kCategoryArmor) return bone_region(a.targetBone) == bone_region(b.targetBone);
    return true;
}

std::string loot_item_short_name(const InventoryItem& item) {
    static constexpr const char* kQuestItems[] = {
        "Weaver's Crag Map", nullptr, "Weaver's Fang-Sabre", "Venom-Silk Hood", "Harbor Master's Sabre",
        "Tide-Watcher's Brigandine", "Rizezir's Boarding Axe", "Smuggler's Bone Gloves", "Ferryman's Oar-Halberd",
        "Charon's Iron Helm", "Briggs's Storm-Cutlass", "Mariner's Linen Greaves", "Morrow's Astrolabe Buckler",
        "Cartographer's Iron Boots", "Barrow Iron Sigil",
    };
    // The range check keeps the index within 0 to 14. The null entry at index 1 falls through to
    // the name by category.
    if (item.itemDefId >= kWeaversCragMapDefId && item.itemDefId <= kBarrowIronSigilDefId) {
        const char* n = kQuestItems[item.itemDefId - kWeaversCragMapDefId];
        if (n != nullptr) return n;
    }
    static constexpr const char* kOffhands[] = {"Offhand", "Round Shield", "Heater Kite Shield",
                                                "Devevivuzavi Grimoire", "Soul-Fire Lantern"};
    static constexpr const char* kGoods[] = {
        "Bone-Dust", "Cracked Sea-Chart", "Branded Outlaw Skull", "Trap Mechanism", "Ossuary Charcoal",
        "Arrow Shafts", "Dry Kindling", "Botanical Herb", "Skull-Pitch Lamp-Oil Flask", "Abyssal Kraken Sinew",
        "Chitin Kraken Beak", "Abyssal Kraken Ink", "White Whale Ambergris", "Jonah's Lantern",
        "Handful of Crypt Crumbs", "Sealed Weekend Sardine Tin (72h)",
    };
    // The modulo keeps any subtype byte inside its table, so an unknown kind gets some listed name
    // instead of reading past the end.
    switch (item.category) {
        case kCategoryWeapon: return kWeapons[item.subtype % kWeaponCount].name;
        case kCategoryOffhand: return kOffhands[item.subtype % 5];
        case kCategoryArmor: return "Bone Armor Piece";
        case kCategoryStackable: return kGoods[item.subtype % 16];
        default: return "Spoils";
    }
}

std::string sanitize_chat_text(std::string_view s, size_t max) {
    std::string out;
    out.reserve(std::min(s.size(), max));
    while (!s.empty()) {
        uint32_t cp = 0;
        const size_t n = utf8_sequence_length(s, cp);
        if (n == 0) {
            // Dropping one byte at a time lets decoding pick up again at the next well-formed
            // character.
            s.remove_prefix(1);  // not UTF-8: the byte is dropped
            continue;
        }
        const std::string_view character = s.substr(0, n);
        s.remove_prefix(n);
        if (n > 1) {
            if (is_bidi_control(cp)) continue;
            // Stops instead of skipping ahead, so the result never has a gap where a shorter later
            // character slipped in.
            if (out.size() + n > max) break;  // a character is kept whole or not at all
            out.append(character);
            continue;
        }
        char c = character[0];
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
        else if (static_cast<unsigned char>(c) < kChatFirstPrintable || c == kChatDelete) continue;
        // Looks at the output, not the input, so spaces separated only by dropped bytes still fold
        // into one.
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        if (out.size() >= max) break;
        out.push_back(c);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Only A to Z are folded; bytes of multi-byte characters must be identical.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

uint64_t quest_actor_key(const std::string& warrior_key, uint64_t player_id) {
    if (warrior_key.empty()) return player_id;
    uint64_t h = 0xcbf29ce484222325ull;
    // Iterating as unsigned char keeps bytes above 127 from being sign-extended into the hash. The
    // multiplication wraps modulo 2^64.
    for (unsigned char c : warrior_key) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

}  // namespace tw
