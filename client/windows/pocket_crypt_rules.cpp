#include "client/windows/pocket_crypt_rules.h"

#include <cmath>

namespace tw::pocket {

namespace {
constexpr size_t kCatPrefix = 5;  // "/cat" and the character after it
constexpr size_t kWhisperPrefix = 3, kGuildPrefix = 3;
}  // namespace

int64_t crypt_ms(double t) { return static_cast<int64_t>(std::floor(t * 1000.0)) + kCryptEpoch_ms; }

bool species_needs_feeding(uint8_t s) { return s >= kSpeciesRibcageCat && s <= kSpeciesGraveyardRaven; }

RelayLine parse_relay_line(const std::string& text) {
    RelayLine r{"guild", text, {}};
    if (text.rfind("/cat", 0) == 0) {
        r.channel = "cat";
        r.message = text.size() > kCatPrefix ? text.substr(kCatPrefix) : std::string(kDefaultCatQuestion);
    } else if (text.rfind("/w ", 0) == 0) {
        r.channel = "whisper";
        const std::string rest = text.substr(kWhisperPrefix);
        const size_t blank = rest.find(' ');
        // A name with no words after it leaves the whole line as the message.
        if (blank != std::string::npos) {
            r.target = rest.substr(0, blank);
            r.message = rest.substr(blank + 1);
        }
    } else if (text.rfind("/g ", 0) == 0) {
        r.message = text.substr(kGuildPrefix);
    }
    return r;
}

uint8_t familiar_verdict(PocketVeskPetEntry& pet, int64_t now) {
    if (species_needs_feeding(pet.species) && !pet.fed) return kMoodHungry;
    if (pet.species < kSpeciesWharfRat || pet.species > kSpeciesGraveyardRaven) return 0;
    if (now - pet.chat_window_start_s >= pet.chat_window_s) {
        pet.chat_window_start_s = now;
        pet.window_chat_count = 0;
    }
    if (now - pet.hour_start_s > kHourSpan_s) {
        pet.hour_start_s = now;
        pet.hour_chat_count = 0;
    }
    if (pet.hour_chat_count >= pet.hourly_chat_limit) return kMoodHourFull;
    if (pet.window_chat_count >= pet.chat_window_limit) return kMoodFull;
    const uint8_t before = pet.window_chat_count;
    ++pet.window_chat_count;
    ++pet.hour_chat_count;
    return static_cast<uint8_t>(before % 2);
}

uint32_t skull_toy_id(const std::vector<ToyRef>& toys) {
    for (const ToyRef& t : toys)
        if (t.kind == kToyHangingSkull) return t.id;
    return kFallbackSkullToyId;
}

const std::array<PocketShopItem, 19> kPocketShopCatalog = {{
    {"monthly_crate_30d", "30-Day Prime Spirit-Feed Crate", 0, 499, true, 0x1, ""},
    {"weekend_sardine_6pack", "6-Pack Sealed Weekend Sardine Tins", 0, 599, true, 0x2, ""},
    {"weekend_sardine_13pack", "Crypt Baker's Dozen (13x 72h Tins)", 0, 949, true, 0x3, ""},
    {"coat_midnight_velvet", "Midnight Velvet Familiar Coat", 1, 249, true, 0x100, ""},
    {"coat_ossuary_calico", "Ossuary Calico Patchwork Coat", 1, 249, true, 0x200, ""},
    {"coat_spectral_albino", "Spectral Albino Plumage & Coat", 1, 299, true, 0x300, ""},
    {"acc_tarnished_brass_bell", "Tarnished Brass Bell Collar", 1, 199, true, 0x400, ""},
    {"acc_emerald_eyepatch", "Tiny Emerald Sea-Dog Eye-Patch", 1, 199, true, 0x500, ""},
    {"acc_raven_rune_anklet", "Silver Raven Rune Anklet", 1, 249, true, 0x600, ""},
    {"bundle_familiar_finery", "Familiar Finery Wardrobe Trio", 1, 599, true, 0x700, ""},
    {"toy_wall_perch_steps", "Crypt Wall Perch Steps", 2, 249, true, 0x10000, ""},
    {"toy_hemp_rope_run", "Overhead Hemp Rope Run", 2, 249, true, 0x20000, ""},
    {"toy_hanging_skull_pendulum", "Hanging Skull Pendulum", 2, 299, true, 0x40000, ""},
    {"toy_warm_brazier_cushion", "Warm Brazier Velvet Cushion", 2, 249, true, 0x80000, ""},
    {"toy_spare_helm_bed", "Wool-Lined Spare Helm Bed", 2, 199, true, 0x100000, ""},
    {"bundle_crypt_parkour", "Crypt Parkour 4-Toy Starter Bundle", 2, 699, true, 0xF0000, ""},
    {"prestige_naica_sunbeam_prism", "Naica Crystal Sunbeam Prism", 3, 0, false, 0x200000, "naica_stratum_clear"},
    {"prestige_kraken_scratching_post", "Kraken-Tentacle Scratching Post", 3, 0, false, 0x400000,
     "roaming_kraken_kill"},
    {"prestige_leviathan_hammock", "Leviathan Ambergris Hammock", 3, 0, false, 0x800000, "whale_belly_escape"},
}};

}  // namespace tw::pocket
