/*
 * Turns a chat line with item tokens into positioned text runs. The line is first cut into plain
 * and link spans; each link's id is then looked up in fixed id ranges to get a name and colour,
 * and the pieces go one by one through a single placing routine that wraps at the layout's width.
 * All placing shares the pen, the widest line and the run list in the layout. Install a measure
 * before laying out, because without one each run is zero wide and nothing wraps. The pen carries
 * over between calls, so restart the layout before reusing it for other text.
 */
#include "client/hud/chat_item_links.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>

#include "client/platform/imgui_compat.h"
#include "shared/items/armor_slots.h"
#include "shared/character/equipment.h"
#include "shared/character/weapons.h"

namespace tw {

namespace {

constexpr std::string_view kCilToken = "[item:";
// Five digits cap the running value at 99999, so the unsigned sum cannot overflow before the range
// test. "70000" passes the length test and is refused by the value test.
constexpr size_t kCilMaxDigits = 5;
constexpr unsigned kCilMaxValue = 65535;

// 1-5 ASCII digits, at most 65535.
bool cil_number(std::string_view s, uint16_t& out) {
    if (s.empty() || s.size() > kCilMaxDigits) return false;
    unsigned v = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return false;
        v = v * 10 + static_cast<unsigned>(ch - '0');
    }
    if (v > kCilMaxValue) return false;
    out = static_cast<uint16_t>(v);
    return true;
}

// Splits at the first colon. "12" gives id 12 and seed 0, and "12:7" gives seed 7. "12:" fails
// because an empty number is refused, and "1:2:3" fails because the seed part "2:3" holds a colon.
// On failure id and seed may already be partly written, so use them only when the result is true.
bool cil_payload(std::string_view p, uint16_t& id, uint16_t& seed) {
    const size_t colon = p.find(':');
    seed = 0;
    if (colon == std::string_view::npos) return cil_number(p, id) && id != 0;
    return cil_number(p.substr(0, colon), id) && id != 0 && cil_number(p.substr(colon + 1), seed);
}

void cil_set(ResolvedItemLinkInfo& r, float cr, float cg, float cb) {
    r.color[0] = cr, r.color[1] = cg, r.color[2] = cb, r.color[3] = 1.0f;
}

// Built-in id ranges.
constexpr uint16_t kCilWeaponsA = 0xF001, kCilWeaponsAEnd = 0xF007;   // weapon kinds 0-6
// The weapon kinds sit in two separate id blocks, so the second needs an offset: 0xF03D is kind 7
// and 0xF04D is 16 further on, kind 23.
constexpr uint16_t kCilWeaponsB = 0xF03D, kCilWeaponsBEnd = 0xF04D;   // weapon kinds 7-23
constexpr uint16_t kCilOffhands = 0xF00A, kCilOffhandsEnd = 0xF00D;
constexpr uint16_t kCilArmour = 0xF011, kCilArmourEnd = 0xF028;
constexpr uint16_t kCilMaterials = 0xF02D, kCilMaterialsEnd = 0xF03C;
// These three lie inside the material range and only pick out special cases within it. Ids from
// kCilTrophies to the end of that range count as trophies.
constexpr uint16_t kCilFlask = 0xF035, kCilOutlawSkull = 0xF02F, kCilTrophies = 0xF036;
constexpr uint16_t kCilQuest = 0xF058, kCilQuestEnd = 0xF066, kCilNotQuest = 0xF059;
constexpr uint16_t kCilQuestBlade = 0xF05A, kCilQuestSigil = 0xF066;

// Indexed by id minus kCilOffhands, in step with the weights below; the first two entries are
// shields and the last two are foci.
constexpr const char* kCilOffhandNames[4] = {"Round Shield", "Kite Shield", "Elemental Grimoire", "Soul-Lantern"};
constexpr float kCilOffhandWeights[4] = {3.2f, 4.4f, 0.9f, 1.1f};
constexpr const char* kCilSlotWords[6] = {"Helm", "Chest", "Shoulders", "Gauntlets", "Pants", "Boots"};
constexpr const char* kCilKindWords[4] = {"Linen", "Iron", "Argonaut Bronze", "Gothic Plate"};
constexpr const char* kCilArmourDetail[4] = {
    "+8% Aether Resonance per Bone  |  15% Slash Ward  |  Whisper-Light",
    "40% Slash Reduction  |  Cleave-Stop  |  Heavy Cold-Iron",
    "30% Slash Reduction  |  Exposed Ribs  |  Agile Argonaut Straps",
    "44% Slash/Pierce Reduction  |  Cleave-Stop  |  Cold-Iron Aether Dampening",
};
constexpr float kCilArmourColour[4][3] = {
    {0.33f, 0.92f, 0.63f}, {0.46f, 0.82f, 0.96f}, {0.92f, 0.74f, 0.36f}, {0.78f, 0.56f, 0.98f}};
// One name for each id from 0xF02D to 0xF03C, in id order. Widening the range without adding names
// would read past the end.
constexpr const char* kCilMaterialNames[16] = {
    "Bone-Dust", "Cracked Sea-Chart", "Branded Outlaw Skull", "Trap Mechanism", "Ossuary Charcoal", "Arrow Shafts",
    "Dry Kindling", "Botanical Herb", "Skull-Pitch Lamp-Oil Flask", "Abyssal Kraken Sinew", "Chitin Kraken Beak",
    "Abyssal Kraken Ink", "White Whale Ambergris", "Jonah's Lantern", "Handful of Crypt Crumbs",
    "Sealed Weekend Sardine Tin (72h)"};
// Indexed by id minus kCilQuest. The null entry stands at 0xF059, which must never reach the
// lookup because a string cannot be built from a null pointer; describe_item_def_link keeps that
// id out.
constexpr const char* kCilQuestNames[15] = {
    "Weaver's Crag Map", nullptr, "Weaver's Fang-Sabre", "Venom-Silk Hood", "Harbor Master's Sabre",
    "Tide-Watcher's Brigandine", "Rizezir's Boarding Axe", "Smuggler's Bone Gloves", "Ferryman's Oar-Halberd",
    "Charon's Iron Helm", "Briggs's Storm-Cutlass", "Mariner's Linen Greaves", "Morrow's Astrolabe Buckler",
    "Cartographer's Iron Boots", "Barrow Iron Sigil"};

// The fallback for an id outside the built-in ranges, and the one description that uses the seed.
// Weight and colour are fixed here and do not depend on the id.
void cil_catalogue(ResolvedItemLinkInfo& r, uint16_t id, uint16_t seed) {
    r.name = "Catalog Relic #" + std::to_string(id);
    r.category = seed == 0 ? std::string("World Catalog Item") : " Forged Roll #" + std::to_string(seed);
    r.detail = "Synced via VESK Canonical Item Definition Catalog";
    r.weight_kg = 1.5f;
    cil_set(r, 0.92f, 0.74f, 0.36f);
}

void cil_weapon(ResolvedItemLinkInfo& r, uint8_t kind) {
    const WeaponStats& w = weapon_row(kind);
    r.name = w.name;
    r.category = w.two_handed != 0 ? "Two-Handed Weapon" : "One-Handed Weapon";
    // Sized for kItemDetailMax characters plus the terminator; snprintf cuts a longer line instead
    // of overrunning.
    char line[kItemDetailMax + 1];
    std::snprintf(line, sizeof line, "Slash %.0f / Overhead %.0f / Stab %.0f  |  Reach %.2fm  |  %s",
                  static_cast<double>(w.slash_damage), static_cast<double>(w.overhead_damage),
                  static_cast<double>(w.stab_damage), static_cast<double>(w.reach),
                  w.edged != 0 ? "Cleaves Bone" : "Blunt Crush");
    r.detail = line;
    r.weight_kg = w.weight_kg;
    if (w.two_handed != 0) cil_set(r, 0.33f, 0.92f, 0.63f);
    else cil_set(r, 0.86f, 0.89f, 0.93f);
}

// Needs an id within the material range, since the difference is used as an index unchecked. For
// example, 0xF035 gives index 8, the flask.
void cil_material(ResolvedItemLinkInfo& r, uint16_t id) {
    r.name = kCilMaterialNames[id - kCilMaterials];
    if (id >= kCilTrophies) r.category = "Mythic Sea-Monster Trophy";
    else if (id == kCilFlask) r.category = "Reusable Utility Flask  |  Hotbar [7]";
    else r.category = "Bag / Vault Crafting Reagent";
    r.detail = id == kCilFlask ? "~1.1s oil rub -> ~180s hands-free 16m Blazing Skull + Fire-Arrow self-brazier"
                               : "Flushes into Unified Vault upon touching any friendly Chest";
    r.weight_kg = id == kCilFlask ? 0.35f : 0.2f;
    if (id == kCilFlask) cil_set(r, 1.0f, 0.68f, 0.24f);
    else if (id == kCilOutlawSkull) cil_set(r, 0.79f, 0.25f, 0.22f);
    else cil_set(r, 0.84f, 0.78f, 0.62f);
}

void cil_quest(ResolvedItemLinkInfo& r, uint16_t id) {
    r.name = kCilQuestNames[id - kCilQuest];
    // Gold is set first as the colour for quest items; the sigil branch below replaces it with
    // green.
    cil_set(r, 0.96f, 0.78f, 0.28f);
    if (id == kCilQuest) {
        r.category = "Layered Expedition Parchment";
        r.detail = "Marks Weaver's Crag SSE (3, -4); hold near flame to reveal hidden contraption ink.";
        r.weight_kg = 0.1f;
    } else if (id == kCilQuestBlade) {
        r.category = "Signature Trophy Blade";
        r.detail = "Wrenched from Skitter-Maw's carapace in the Silk-Bound Ossuary.";
        r.weight_kg = 1.3f;
    } else if (id == kCilQuestSigil) {
        r.category = "Quest Trophy Sigil";
        r.detail = "Iron burial sigil recovered from a slain barrow skeleton.";
        r.weight_kg = 0.15f;
        cil_set(r, 0.33f, 0.92f, 0.63f);
    } else {
        r.category = "Signature Trophy Helm";
        r.detail = "Cured broodmother silk cowl (+8% Aether Resonance).";
        r.weight_kg = 0.6f;
    }
}

// Compares single bytes against ASCII blanks only, so the bytes of a multi-byte UTF-8 character
// never match and no character is split here.
bool cil_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

namespace detail {
void append_plain_span(std::vector<ChatTextSpan>& spans, std::string_view text) {
    if (text.empty()) return;
    if (!spans.empty() && !spans.back().is_item_link) {
        spans.back().text.append(text);
        return;
    }
    ChatTextSpan s;
    s.text = std::string(text);
    spans.push_back(std::move(s));
}
}  // namespace detail

// Each round consumes the plain text before a token and the token itself, so pos moves forward
// until the text is used up. A malformed token is kept as plain text and merges with its
// neighbours: "a [item:x] b" comes back as one span.
std::vector<ChatTextSpan> parse_chat_item_spans(std::string_view text) {
    std::vector<ChatTextSpan> spans;
    size_t pos = 0;
    while (pos < text.size()) {
        if (text.size() - pos < kCilToken.size()) {
            detail::append_plain_span(spans, text.substr(pos));
            break;
        }
        const size_t open = text.find(kCilToken, pos);
        if (open == std::string_view::npos) {
            detail::append_plain_span(spans, text.substr(pos));
            break;
        }
        detail::append_plain_span(spans, text.substr(pos, open - pos));
        // The first bracket after the prefix ends the token, even if another prefix lies between.
        // "[item:a[item:5]" is therefore one malformed token and stays plain as a whole.
        const size_t close = text.find(']', open + kCilToken.size());
        // With no closing bracket anywhere ahead, no later token can be complete either, so the
        // rest is plain and the loop ends.
        if (close == std::string_view::npos) {
            detail::append_plain_span(spans, text.substr(open));
            break;
        }
        const std::string_view token = text.substr(open, close + 1 - open);
        // A fresh span for each token, so ids half written by a failed parse are dropped with it.
        ChatTextSpan link;
        if (cil_payload(text.substr(open + kCilToken.size(), close - open - kCilToken.size()), link.item_def_id,
                        link.item_seed)) {
            link.is_item_link = true;
            link.text = std::string(token);
            spans.push_back(std::move(link));
        } else {
            detail::append_plain_span(spans, token);
        }
        pos = close + 1;
    }
    return spans;
}

// Every id gets a description: one in a gap between the ranges, such as 0xF008, ends in the
// catalogue branch. The ranges do not overlap, and each helper relies on the bounds tested here
// for its table index.
ResolvedItemLinkInfo describe_item_def_link(uint16_t id, uint16_t seed) {
    ResolvedItemLinkInfo r;
    if (id >= kCilWeaponsA && id <= kCilWeaponsAEnd) {
        cil_weapon(r, static_cast<uint8_t>(id - kCilWeaponsA));
    } else if (id >= kCilWeaponsB && id <= kCilWeaponsBEnd) {
        cil_weapon(r, static_cast<uint8_t>(id - kCilWeaponsB + 7));
    } else if (id >= kCilOffhands && id <= kCilOffhandsEnd) {
        const int k = id - kCilOffhands;
        r.name = kCilOffhandNames[k];
        r.category = "Off-Hand Shield / Focus";
        r.detail = k < 2 ? "Active Block & Projectile Deflection"
                         : "Mystic Focus: Boosts Aether Resonance & Spell/Mend Channeling";
        r.weight_kg = kCilOffhandWeights[k];
        cil_set(r, 0.45f, 0.82f, 0.98f);
    } else if (id >= kCilArmour && id <= kCilArmourEnd) {
        // Armour ids run through four kinds per slot. For 0xF016 the offset is 5, giving slot 1
        // and kind 1, which reads "Chest (Iron)". The shared armour functions take the kind
        // counted from 1, hence the added one.
        const int t = id - kCilArmour, slot = t / 4, kind = t % 4;
        r.name = rpg_armor_piece_name(static_cast<ArmorSlotId>(slot), static_cast<BoneArmorKind>(kind + 1));
        r.category = std::string(kCilSlotWords[slot]) + " (" + kCilKindWords[kind] + ")";
        r.detail = kCilArmourDetail[kind];
        r.weight_kg = armor_slot_weight_kg(static_cast<ArmorSlotId>(slot), static_cast<BoneArmorKind>(kind + 1));
        cil_set(r, kCilArmourColour[kind][0], kCilArmourColour[kind][1], kCilArmourColour[kind][2]);
    } else if (id >= kCilMaterials && id <= kCilMaterialsEnd) {
        cil_material(r, id);
    } else if (id >= kCilQuest && id <= kCilQuestEnd && id != kCilNotQuest) {
        cil_quest(r, id);
    } else {
        cil_catalogue(r, id, seed);
    }
    return r;
}

// The longest head of `text` (whole UTF-8 characters, at least one) that
// measures at most `room` wide.
static size_t cil_head_that_fits(const BubbleLayout& l, std::string_view text, float room) {
    // The first whole character is accepted even when it is wider than the room. Returning 0 for
    // non-empty text would leave the caller recursing on the same text without end.
    size_t best = 0;
    for (size_t n = 1; n <= text.size(); ++n) {
        if (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0u) == 0x80u) continue;  // inside a character
        float w = 0.0f, h = 0.0f;
        l.measure(text.substr(0, n), w, h);
        if (w > room && best > 0) break;
        best = n;
        if (w > room) break;
    }
    return best;
}

void measure_runs_with_font(BubbleLayout& layout, ImFont* font, float font_size) {
    // The font pointer is captured as it is, so the font must outlive every use of this measure.
    // Passing both ends of the text matters because a string view need not end in a zero byte.
    layout.measure = [font, font_size](std::string_view t, float& w, float& h) {
        const ImVec2 sz = font->CalcTextSizeA(font_size, FLT_MAX, 0.0f, t.data(), t.data() + t.size());
        w = sz.x;
        h = sz.y;
    };
}

void append_bubble_run(BubbleLayout& l, std::string_view text, bool is_link, uint16_t def_id, uint16_t seed,
                       const float color[4]) {
    if (text.empty()) return;
    float w = 0.0f, h = 0.0f;
    if (l.measure) l.measure(text, w, h);
    // A run already at the line start is not moved, however wide it is; otherwise it would leave
    // an empty line above it.
    if (l.x > 0.0f && l.x + w > l.wrap) {
        l.x = 0.0f;
        l.y += l.line_height;
    }
    // A piece wider than the wrap has already been moved to a line start by the test above, so the
    // full wrap is available to the head. With characters 10 wide and a wrap of 240, a word of 60
    // characters becomes runs of 24, 24 and 12 on three lines. Links are never cut, so each stays
    // a single run.
    if (l.cut_long_words && !is_link && l.measure && w > l.wrap && text.size() > 1) {
        const size_t head = cil_head_that_fits(l, text, l.wrap);
        // A single character wider than the wrap comes back as the whole text and is placed uncut,
        // which ends the recursion.
        if (head < text.size()) {
            append_bubble_run(l, text.substr(0, head), false, def_id, seed, color);
            append_bubble_run(l, text.substr(head), false, def_id, seed, color);
            return;
        }
    }
    // A blank at a line start is dropped, so wrapped lines begin flush left. If the blank itself
    // caused the wrap, the new line still stands.
    if (l.x == 0.0f && text == " ") return;
    BubbleRun r;
    r.x = l.x, r.y = l.y, r.width = w, r.height = h;
    r.text = std::string(text);
    r.is_item_link = is_link;
    r.item_def_id = def_id, r.item_seed = seed;
    for (int k = 0; k < 4; ++k) r.color[k] = color[k];
    l.runs.push_back(std::move(r));
    l.x += w;
    l.widest = std::max(l.widest, l.x);
}

// Tabs and line breaks are laid out as one space each; a line break in the text does not start a
// new line. Several blanks in a row become several runs, so their spacing is kept within a line.
void layout_plain_text(BubbleLayout& l, std::string_view t) {
    static constexpr float kNoColour[4] = {0, 0, 0, 0};
    size_t i = 0;
    while (i < t.size()) {
        if (cil_blank(t[i])) {
            append_bubble_run(l, " ", false, 0, 0, kNoColour);
            ++i;
            continue;
        }
        size_t j = i;
        while (j < t.size() && !cil_blank(t[j])) ++j;
        append_bubble_run(l, t.substr(i, j - i), false, 0, 0, kNoColour);
        i = j;
    }
}

void layout_bubble_line(BubbleLayout& l, std::string_view line) {
    for (const ChatTextSpan& s : parse_chat_item_spans(line)) {
        if (s.is_item_link) {
            const ResolvedItemLinkInfo info = describe_item_def_link(s.item_def_id, s.item_seed);
            // The run shows the item's name in place of the raw token, while the id and seed
            // travel with it. The colour is copied into the run, so info may go out of scope
            // afterwards.
            append_bubble_run(l, "[" + info.name + "]", true, s.item_def_id, s.item_seed, info.color);
            continue;
        }
        layout_plain_text(l, s.text);
    }
}

}  // namespace tw
