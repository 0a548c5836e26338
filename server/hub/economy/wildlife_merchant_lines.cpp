/*
 * Builds two kinds of spoken line from a seed and the state of a combatant. For a wild creature,
 * the perch sockets are unpacked from the companion bytes and searched for an awake spirit pet;
 * without one the player gets a raw call, with one a rumour, sometimes followed by a clause from
 * the pet's dream. For a merchant, the worn armour is counted by material and the counts choose
 * the set of boasts. The functions keep no state, so the same inputs give the same line.
 */
#include "server/hub/economy/wildlife_merchant_lines.h"

#include "shared/items/item_identity.h"
#include "shared/items/armor_slots.h"

namespace tw {

namespace {

constexpr uint8_t kSpeciesMask = 0x07;
// Both bits set mark an empty socket, so species values 6 and 7 cannot stand for a pet and 0 to 5
// remain.
constexpr uint8_t kEmptyBits = 0x06;
constexpr uint8_t kAwakeBit = 0x08;
// The spirit species must stay consecutive and in the order of kTranslatorNames, which is indexed
// by species minus this value.
constexpr uint8_t kFirstSpiritSpecies = 3;
constexpr uint8_t kLastSpiritSpecies = 5;
// One translated rumour in four (seeds 3, 7, 11, ...) echoes the dream.
constexpr uint32_t kDreamEchoEvery = 4;
constexpr uint32_t kDreamEchoAt = 3;

constexpr const char* kCreatureNames[5] = {"Carrion Crow", "Harbor Gull", "Cavern Bat", "Tidepool Crab",
                                           "Sea Leviathan"};
constexpr const char* kTranslatorNames[3] = {"Ribcage Cat", "Pirate Parrot", "Graveyard Raven"};
constexpr const char* kBatCall = "*skree-tik-tik... [untranslated beast-tongue]*";
constexpr const char* kBeastCall = "*kraa-klik-rrk... [untranslated beast-tongue]*";
constexpr const char* kCrowRumors[3] = {
    "\"Three iron-shod raiders hid a lockbox beneath the crooked yew north of the Barrow Gate.\"",
    "\"Beware the stone arch \u2014 steel was drawn there moments ago and fresh skulls litter the moss.\"",
    "\"The Quartermaster counts his own curls while smugglers slip Gold through Pirate's Cove!\""};
constexpr const char* kBatRumors[3] = {
    "\"Step light on the wet limestone \u2014 a heavy boulder-wire hums taut just past the coffin niche!\"",
    "\"Cold draft rises from the lower karst fissure; an unplundered reliquary breathes Aether below.\"",
    "\"Something huge shifted its coils down in Stratum Three \u2014 keep your lantern shuttered!\""};
constexpr const char* kWhaleRumor =
    "\"Whitecaps carry timber wreckage two leagues leeward \u2014 the Great Whale sounded beneath an iron hull!\"";

constexpr const char* kGothicBarks[3] = {
    "Ooh, fluted Gothic plate! Simply divine polish \u2014 a shame about your dreadful cheek-bones, darling; admire "
    "my curls instead!",
    "Now THAT breastplate may stand within three paces of my velvet doublet! Did you buff it to reflect my profile?",
    "Splendid besagews, pale fellow! Almost as radiant as my pomade \u2014 do try not to rattle while I'm speaking "
    "about myself."};
constexpr const char* kIronBarks[3] = {
    "Workmanlike Iron, I suppose, if one enjoys smelling of damp crypts. Have you noticed how the harbor light "
    "catches my jaw?",
    "Strapped bronze? Very last-century Argonaut! Still, stand downwind so your bone-dust doesn't settle on my cuffs.",
    "Passable metal, skinny \u2014 though next to my tailored collar we both know who the bards came to paint!"};
constexpr const char* kLinenBarks[2] = {
    "Burial-shroud linen in public? Bold pauper chic! Don't touch my cape \u2014 imported silk simply weeps near "
    "mildew.",
    "My tailor fainted just looking at your hems, darling. Gaze upon proper Fjord velvet and weep \u2014 well, if you "
    "had tear ducts!"};
constexpr const char* kBareBoneBarks[3] = {
    "Good heavens, completely unclad ribs before noon?! Put on a breastplate before you ruin my reflection in the "
    "harbour!",
    "Have you tried skincare, or at least a kettle-helm? Not everyone can wake up with my effortless glow!",
    "Bare clavicle is SO unfashionable this season \u2014 step into my Armory only if you promise to admire my boots "
    "first!"};

}  // namespace

std::array<PackedPerchSlot, 4> combatant_perches(const CombatantState& state) {
    std::array<PackedPerchSlot, 4> out{};
    for (size_t k = 0; k < out.size(); ++k) {
        // Socket k takes bytes 2k and 2k+1, so socket 3 reads bytes 6 and 7.
        out[k] = PackedPerchSlot{state.companion_bytes[2 * k], state.companion_bytes[2 * k + 1]};
    }
    return out;
}

WildlifeSpiritBark evaluate_wildlife_spirit_bridge(WildlifeKind kind, const std::array<PackedPerchSlot, 4>& perches,
                                                   const ConsolidatedPetDream* dream, uint32_t seed) {
    // k indexes kCreatureNames, so larger kinds are clamped to its last entry.
    const uint8_t k = static_cast<uint8_t>(kind) < 4 ? static_cast<uint8_t>(kind) : 4;
    WildlifeSpiritBark out;
    out.creature_name = kCreatureNames[k];
    const PackedPerchSlot* by = nullptr;
    for (const PackedPerchSlot& p : perches) {
        // The empty test comes before the species is used. A first byte of 0x0B is species 3 and
        // awake, whereas 0x0E has the awake bit but counts as empty.
        if ((p.first & kEmptyBits) == kEmptyBits || (p.first & kAwakeBit) == 0) continue;
        const uint8_t species = p.first & kSpeciesMask;
        // The same three-bit mask serves for the second byte; a pet in a state other than 0, 1 or
        // 7 does not translate.
        const uint8_t state = p.second & kSpeciesMask;
        if (species < kFirstSpiritSpecies || species > kLastSpiritSpecies) continue;
        if (state != 0 && state != 1 && state != 7) continue;
        by = &p;
        // The first suitable socket wins, so socket order decides between several awake spirits.
        break;
    }
    const WildlifeKind w = static_cast<WildlifeKind>(k);
    if (by == nullptr) {
        out.line = w == WildlifeKind::CavernBat ? kBatCall : kBeastCall;
        return out;
    }
    out.translated = true;
    out.translator = by->first & kSpeciesMask;
    // Only the crow and the bat have rumours of their own; the gull, the crab and the leviathan
    // share one line, whatever the seed.
    const char* rumor = w == WildlifeKind::CarrionCrow ? kCrowRumors[seed % 3]
                        : w == WildlifeKind::CavernBat ? kBatRumors[seed % 3]
                                                       : kWhaleRumor;
    out.line = std::string("[") + kTranslatorNames[out.translator - kFirstSpiritSpecies] + " translates] " + rumor;
    // Three rumours and a cycle of four mean that each crow or bat rumour can carry an echo: seeds
    // 3, 7 and 11 pick rumours 0, 1 and 2. A null dream or one with nothing kept adds no clause.
    if (dream != nullptr && seed % kDreamEchoEvery == kDreamEchoAt && !dream->kept.empty()) {
        out.line += " (Echoes: " + dream->kept.front().format_compact_clause() + ")";
    }
    return out;
}

std::string evaluate_living_human_narcissist_bark(const CombatantState& state, uint32_t seed) {
    int plate = 0;
    int metal = 0;
    int linen = 0;
    for (uint8_t slot = 0; slot < kArmorSlotCount; ++slot) {
        const uint8_t a = effective_armor_slot(state, slot);
        plate += a == kArmorGothicKnightPlate ? 1 : 0;
        metal += a == kArmorIronPlate || a == kArmorBronze ? 1 : 0;
        linen += a == kArmorLinenVestment ? 1 : 0;
    }
    // The order of the tests sets the priority: three Gothic pieces win even beside two of metal.
    // Two Gothic, one iron and two linen pieces miss both limits and get a linen line.
    if (plate >= 3) return kGothicBarks[seed % 3];
    if (metal >= 2) return kIronBarks[seed % 3];
    // Fewer than two linen pieces counts as bare bone, even if a few pieces of other armour are
    // worn.
    if (linen < 2) return kBareBoneBarks[seed % 3];
    // Taken modulo 2, not 3, because this set holds two lines.
    return kLinenBarks[seed % 2];
}

}  // namespace tw
