// What the pets remember and whom they like: episode clauses, affinity
// changes, the dream consolidation, and the region's recording of both.
#include <algorithm>
#include <cstdio>

#include "server/sim/core/arena_sim.h"
#include "server/sim/pets/pet_menagerie.h"
#include "shared/base/utf8_text.h"

namespace tw {

namespace {

// Keeps what a player's pets remember and how they feel about other players' pets. Events are
// queued as episodes in the menagerie; consolidation merges them into a ranked, bounded list of
// memories, writes a short text from the best of them and then empties the queue. Affinity lives
// beside them in a small social graph that is changed through record_delta and read for the
// closing lines of the text. An arrival by exit chest records its own episode first and
// consolidates straight after, so the arrival is part of that dream.
constexpr size_t kDreamSubjectMax = 32;
constexpr size_t kClauseSubjectMax = 24;
constexpr size_t kClausePlaceMax = 22;
constexpr size_t kClauseBuffer = 160;
constexpr size_t kDreamTextMax = 420;
constexpr size_t kDreamKeptMax = 24;
constexpr size_t kDreamClausesShown = 4;
constexpr uint16_t kSalienceSevere = 40;
constexpr uint16_t kSalienceOrdinary = 20;
// The bonus is added after this cap, so a merged salience tops out at 995 + 5 = 1000.
constexpr uint16_t kSalienceMergeCap = 995;
constexpr uint16_t kSalienceMergeBonus = 5;
constexpr int kAffinityMax = 100;
constexpr int kPreyTerrorAffinity = -60;
constexpr const char* kHearthEpisodeSubject = "hearth";

// Keeps the value within -100 to 100, which the int8_t field of an entry can hold.
int pd_clamp_affinity(int v) { return std::clamp(v, -kAffinityMax, kAffinityMax); }

}  // namespace

// Builds the phrase for one memory. Missing names get a stock word in the phrase only, and the
// episode keeps its empty field. A kind without a case of its own reads as an escape into the
// sack.
std::string AdventureEpisode::format_compact_clause() const {
    const std::string s = who.empty() ? std::string("the deep") : utf8_cut(who, kClauseSubjectMax);
    const std::string p = place.empty() ? std::string("Fjord") : utf8_cut(place, kClausePlaceMax);
    const unsigned n = repeats;
    char buf[kClauseBuffer];
    int len = 0;
    switch (kind) {
        case adventure_episode_kind::kFlattened:
            len = std::snprintf(buf, sizeof buf, "flattened by boulder in %s (x%u)", p.c_str(), n);
            break;
        case adventure_episode_kind::kSoaked:
            len = std::snprintf(buf, sizeof buf, "soaked in waterfall/sea at %s (x%u)", p.c_str(), n);
            break;
        case adventure_episode_kind::kSurvivedDelve:
            len = std::snprintf(buf, sizeof buf, "survived %s delve with %s (x%u)", p.c_str(), s.c_str(), n);
            break;
        case adventure_episode_kind::kSkullLopped:
            len = std::snprintf(buf, sizeof buf, "skull lopped off by %s at %s (x%u)", s.c_str(), p.c_str(), n);
            break;
        case adventure_episode_kind::kSailed:
            len = std::snprintf(buf, sizeof buf, "sailed %s aboard galley with %s (x%u)", p.c_str(), s.c_str(), n);
            break;
        case adventure_episode_kind::kTurnedBlade:
            len = std::snprintf(buf, sizeof buf, "turned %s's blade cleanly at %s (x%u)", s.c_str(), p.c_str(), n);
            break;
        case adventure_episode_kind::kSniffedStash:
            len = std::snprintf(buf, sizeof buf, "sniffed %s stash in %s (x%u)", s.c_str(), p.c_str(), n);
            break;
        default:
            len = std::snprintf(buf, sizeof buf, "escaped into Burlap Sack from %s (x%u)", p.c_str(), n);
            break;
    }
    // snprintf reports an encoding error with a negative length, and the buffer is then not used.
    // An overlong clause is merely shortened and still terminated.
    if (len < 0) return {};
    // A clause that filled the buffer is cut on a character boundary.
    return utf8_cut(std::string(buf), kClauseBuffer - 1);
}

// Returns string literals, so the pointer stays valid; an unknown relation reads as neutral.
const char* pet_relation_name(uint8_t relation) {
    switch (relation) {
        case pet_relation::kShipmate: return "shipmate";
        case pet_relation::kPlaymate: return "playmate";
        case pet_relation::kNemesis: return "nemesis";
        case pet_relation::kTerrifiedOf: return "terrified_of";
        default: return "neutral";
    }
}

// The count is held to the capacity, so a graph with too large a count is not read past its array.
// The pointer refers into the graph, and a later record_delta may give the same place to another
// key.
const PetSocialEntry* PetSocialGraph::find(uint64_t key) const {
    const int n = std::min<int>(count, kCapacity);
    for (int i = 0; i < n; ++i) {
        if (entries[static_cast<size_t>(i)].key == key) return &entries[static_cast<size_t>(i)];
    }
    return nullptr;
}

// Key 0 is turned away before the search, because record_delta can store entries under key 0 and
// they must not answer for an unknown player. No entry means affinity 0.
int PetSocialGraph::affinity_toward(uint64_t key) const {
    const PetSocialEntry* e = key == 0 ? nullptr : find(key);
    return e != nullptr ? e->affinity : 0;
}

// Adds delta to the entry for key, or opens one, and derives the relation from the result. Entries
// without a key are matched by their other id; with both zero nothing matches and a new entry is
// taken.
void PetSocialGraph::record_delta(PetSpecies own, uint64_t key, uint64_t other, PetSpecies other_species,
                                  int32_t delta, bool shipmate, uint32_t stamp) {
    const bool prey = own == kPetCryptMouse || own == kPetWharfRat;
    // What a prey species feels at -60 or below: terror of a cat or raven, plain enmity toward the
    // rest.
    const uint8_t fear = (other_species == kPetRibcageCat || other_species == kPetGraveyardRaven)
                             ? pet_relation::kTerrifiedOf
                             : pet_relation::kNemesis;
    const int n = std::min<int>(count, kCapacity);
    PetSocialEntry* found = nullptr;
    for (int i = 0; i < n && found == nullptr; ++i) {
        PetSocialEntry& e = entries[static_cast<size_t>(i)];
        if ((key != 0 && e.key == key) || (key == 0 && other != 0 && e.other == other)) found = &e;
    }
    // Sums in 64 bits: a hostile delta from outside cannot wrap.
    if (found != nullptr) {
        const int64_t sum64 = static_cast<int64_t>(found->affinity) + delta;
        // The relation is judged on this wider sum, while the stored affinity is held to 100: 95 +
        // 10 gives a sum of 105 and stores 100. The clamp to 1000 only makes the cast to int
        // lossless.
        const int sum = static_cast<int>(std::clamp<int64_t>(sum64, -1000, 1000));
        const uint8_t old_relation = found->relation;
        found->affinity = static_cast<int8_t>(pd_clamp_affinity(sum));
        found->species = other_species;
        found->other = other;
        found->stamp = stamp;
        uint8_t f = pet_relation::kPlaymate;
        // A shipmate stays one through later changes made ashore as long as the sum remains at the
        // friend level. Once it drops below, the relation is overwritten and the next rise makes a
        // playmate.
        if (shipmate || (sum > kPetFriendAffinity - 1 && old_relation == pet_relation::kShipmate)) {
            f = pet_relation::kShipmate;
        }
        // Prey pets turn from enmity to fear at -60, so from -59 up they follow the same bands as
        // the others.
        if (!prey || sum >= kPreyTerrorAffinity + 1) {
            found->relation = sum <= kPetGrudgeAffinity ? pet_relation::kNemesis
                              : sum >= kPetFriendAffinity ? f
                                                          : pet_relation::kNeutral;
        } else {
            found->relation = fear;
        }
        return;
    }
    PetSocialEntry* e = nullptr;
    if (n < kCapacity) {
        e = &entries[static_cast<size_t>(n)];
        count = static_cast<uint8_t>(n + 1);
    } else {
        // When the graph is full, the entry with the weakest feeling either way gives up its
        // place. Among 5, -3 and 3 that is the -3, since a tie keeps the earlier one.
        e = &entries[0];
        for (PetSocialEntry& c : entries) {
            if (std::abs(static_cast<int>(c.affinity)) < std::abs(static_cast<int>(e->affinity))) e = &c;
        }
    }
    // A first meeting starts from the delta itself, and there is no earlier relation to carry
    // over.
    const int d = static_cast<int>(std::clamp<int64_t>(delta, -kAffinityMax, kAffinityMax));
    e->key = key;
    e->other = other;
    e->species = other_species;
    e->affinity = static_cast<int8_t>(d);
    e->stamp = stamp;
    if (prey && d <= kPreyTerrorAffinity) {
        e->relation = fear;
    } else if (d <= kPetGrudgeAffinity) {
        e->relation = pet_relation::kNemesis;
    } else if (d < kPetFriendAffinity) {
        e->relation = pet_relation::kNeutral;
    } else {
        e->relation = shipmate ? pet_relation::kShipmate : pet_relation::kPlaymate;
    }
}

void consolidate_pet_dreams(ConsolidatedPetDream& dream, const std::vector<AdventureEpisode>& fresh,
                            const PetSocialGraph* graph) {
    // 1. Merge or keep each fresh episode.
    for (const AdventureEpisode& f : fresh) {
        // Counts episodes taken in, merged or not, so the number in the text keeps growing while
        // the kept list stays bounded.
        ++dream.memories;
        // Kind and subject make two episodes the same memory; place and time do not. Since new
        // ones are pushed to the same list, two equal fresh episodes merge with each other as
        // well.
        auto same = std::find_if(dream.kept.begin(), dream.kept.end(),
                                 [&](const AdventureEpisode& k) { return k.kind == f.kind && k.who == f.who; });
        if (same == dream.kept.end()) {
            dream.kept.push_back(f);
            continue;
        }
        const uint32_t add = f.repeats < 2 ? 1u : f.repeats;
        // Saturates: the room left is tested before adding, so the counter cannot wrap to a small
        // number.
        same->repeats = same->repeats > UINT32_MAX - add ? UINT32_MAX : same->repeats + add;
        // A repeat adds half its own salience and the bonus. Two ordinary episodes give 20 + 10 +
        // 5 = 35, and two severe ones 40 + 20 + 5 = 65, so repetition lifts a memory in the
        // ranking.
        const uint32_t merged = std::min<uint32_t>(static_cast<uint32_t>(same->salience) + f.salience / 2u,
                                                   kSalienceMergeCap);
        same->salience = static_cast<uint16_t>(merged + kSalienceMergeBonus);
        same->time_s = std::max(same->time_s, f.time_s);
        // The latest known place wins; an empty one does not wipe it.
        if (!f.place.empty()) same->place = f.place;
    }
    // 2-3. Rank (ties: the later first) and keep the best.
    std::stable_sort(dream.kept.begin(), dream.kept.end(), [](const AdventureEpisode& a, const AdventureEpisode& b) {
        if (a.salience != b.salience) return a.salience > b.salience;
        return a.time_s > b.time_s;
    });
    // Must follow the sort, so that the least salient memories fall off the end. A dropped one
    // starts afresh if it happens again.
    if (dream.kept.size() > kDreamKeptMax) dream.kept.resize(kDreamKeptMax);
    // 4. The summary.
    std::string text = "Consolidated Crypt-Dream (" + std::to_string(dream.memories) + " memories): ";
    for (size_t i = 0; i < dream.kept.size() && i < kDreamClausesShown; ++i) {
        if (i > 0) text += "; ";
        text += dream.kept[i].format_compact_clause();
    }
    // 5. The nemesis and the most trusted.
    if (graph != nullptr && graph->count > 0) {
        const PetSocialEntry* nemesis = nullptr;
        const PetSocialEntry* trusted = nullptr;
        const int n = std::min<int>(graph->count, PetSocialGraph::kCapacity);
        for (int i = 0; i < n; ++i) {
            const PetSocialEntry& e = graph->entries[static_cast<size_t>(i)];
            // Strict comparisons keep the earlier entry on equal affinity, here and for the
            // trusted one.
            if (e.affinity <= kPetGrudgeAffinity && (nemesis == nullptr || e.affinity < nemesis->affinity)) nemesis = &e;
            if (e.affinity >= kPetFriendAffinity && (trusted == nullptr || e.affinity > trusted->affinity)) trusted = &e;
        }
        if (nemesis != nullptr) {
            text += ". Sworn nemesis: owner#" + std::to_string(nemesis->other) + "'s " +
                    pet_species_display_name(nemesis->species);
        }
        if (trusted != nullptr) {
            text += std::string(". Trusted ") + pet_relation_name(trusted->relation) + ": owner#" +
                    std::to_string(trusted->other) + "'s " + pet_species_display_name(trusted->species);
        }
    }
    // 6. Cut on a character boundary.
    dream.text = utf8_cut(text, kDreamTextMax);
    ++dream.consolidations;
}

// The first occupied socket decides, then the first pet on the ground, and a player with no pets
// counts as a cat.
PetSpecies PlayerPetMenagerieState::lead_species() const {
    for (const PackedPerchSlot& p : perches) {
        if (perch_holds_pet(p.first)) return static_cast<PetSpecies>(p.first & kPerchSpeciesMask);
    }
    return ground_roamers.empty() ? kPetRibcageCat : pet_species_of(ground_roamers.front());
}

bool PlayerPetMenagerieState::any_perched() const {
    return std::any_of(perches.begin(), perches.end(), [](const PackedPerchSlot& p) { return perch_holds_pet(p.first); });
}

void ArenaSim::record_player_adventure_episode(uint64_t player_id, uint8_t kind, std::string_view subject,
                                               int64_t time_s) {
    if (player_id == 0) return;
    PlayerPetMenagerieState& m = ensure_player_menagerie(player_id).first;
    AdventureEpisode e;
    e.kind = kind;
    e.who = utf8_cut(std::string(subject), kDreamSubjectMax);
    const uint8_t a = static_cast<uint8_t>(arena);
    e.place = (a >= 5 && a <= 8) ? "Megadungeon" : arena == ArenaId::OpenOcean ? "Open Sea" : "Fjord Isle";
    e.salience = (kind == adventure_episode_kind::kFlattened || kind == adventure_episode_kind::kSkullLopped)
                     ? kSalienceSevere
                     : kSalienceOrdinary;
    e.repeats = 1;
    e.time_s = time_s;
    // The queue is bounded: at the limit the oldest episode makes room, so a player who never
    // consolidates keeps the latest ones.
    if (m.episodes.size() >= kPetFreshEpisodesMax) m.episodes.erase(m.episodes.begin());
    m.episodes.push_back(std::move(e));
}

void ArenaSim::record_inter_player_pet_affinity(uint64_t a, uint64_t b, int32_t delta, bool shipmate) {
    if (a == b || a == 0 || b == 0) return;
    PlayerPetMenagerieState& ma = ensure_player_menagerie(a).first;
    PlayerPetMenagerieState& mb = ensure_player_menagerie(b).first;  // map nodes stay put: ma holds
    // Both leads are read before either graph changes, and each side's entry records the other's
    // lead species.
    const PetSpecies la = ma.lead_species();
    const PetSpecies lb = mb.lead_species();
    ma.social_graph.record_delta(la, b, b, lb, delta, shipmate, tick);
    // Goodwill is mutual, while a grudge is one-sided: +5 changes both graphs, -5 only that of a.
    if (delta >= 1) mb.social_graph.record_delta(lb, a, a, la, delta, shipmate, tick);
}

void ArenaSim::pets_dream_of_exit_chest_arrival(uint64_t actor_entity_id) {
    if (actor_entity_id == 0) return;
    for (const CombatantSlot& s : slots) {
        if (s.active != 1 || s.state.entity_id != actor_entity_id) continue;
        const uint64_t player = s.state.player_id;
        if (player == 0) return;
        // The tick runs at 60 to the second, so this is the region's running time in whole
        // seconds.
        record_player_adventure_episode(player, adventure_episode_kind::kEscapedIntoSack, kHearthEpisodeSubject,
                                        static_cast<int64_t>(tick / 60u));
        consolidate_player_pet_dreams(player);
        return;
    }
}

void ArenaSim::consolidate_player_pet_dreams(uint64_t player_id) {
    auto it = menageries.find(player_id);
    // A player without a menagerie is left without one; nothing is created here.
    if (player_id == 0 || it == menageries.end()) return;
    PlayerPetMenagerieState& m = it->second;
    consolidate_pet_dreams(m.dream, m.episodes, &m.social_graph);
    // The episodes are now part of the dream, and leaving them queued would count them again next
    // time.
    m.episodes.clear();
}

}  // namespace tw
