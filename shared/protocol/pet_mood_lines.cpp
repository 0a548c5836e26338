/*
 * Turns a pet's state into text for the player, either one sentence for what it is doing or a
 * postcard saying where a stray was seen. The sentence comes from nested switches over species and
 * mood and is a fixed literal. The postcard hashes pet, species and time bucket to pick a row of
 * the landmark table, then joins that row's texts with the pet's name. Nothing is stored between
 * calls, so equal arguments give equal text.
 */
#include "shared/protocol/pet_mood_lines.h"

#include "shared/protocol/snapshot_pets_viewer.h"

namespace tw {

namespace {

// Species bytes as the switches below compare them. A byte above 5 matches no case and gets the
// generic familiar sentence.
constexpr uint8_t kPmlSpider = 0, kPmlMouse = 1, kPmlRat = 2, kPmlCat = 3, kPmlParrot = 4, kPmlRaven = 5;

// The pointers refer to string literals, so a postcard can keep the id and name pointers for as
// long as it likes.
struct StrayLandmark {
    const char* id;
    const char* name;
    const char* phrase;
};
// The hash picks a row by position, so reordering or inserting rows moves strays to other
// landmarks for the same pet and bucket. Each phrase continues "<name> was spotted " and carries
// no full stop, because the closing text begins with one.
constexpr StrayLandmark kLandmarks[kStrayLandmarkCount] = {
    {"south_fjord_lighthouse", "South Fjord Lighthouse",
     "sunning on the warm granite lantern-steps while harbor gulls drop silver herring"},
    {"anchored_galley_stern", "Anchored Galley Stern Rail",
     "prowling the moored War-Galley's carved stern rail eyeing a crate of salted pilchards"},
    {"midhill_dueling_wall", "Mid-Hill Dueling Ring Parapet",
     "loafing comfortably atop the mossy stone parapet judging skeletons who whiff overheads"},
    {"port_town_tavern_hearth", "Fjord Port Inn Hearth",
     "curled beside the Harbor Tavern's crackling hearth-stones trading purrs for kipper scraps"},
    {"gloaming_mausoleum_gable", "Gloaming Mausoleum Bronze Gable",
     "perched high on your mausoleum's weathered cornice surveying the moonlit fjord mist"},
    {"pirates_cove_bonfire", "Pirate's Cove Torch Circle",
     "chasing sand-hoppers across the Cove beach and pilfering dried squid from outlaw packs"},
};

// The first step folds the pet and the bucket together (its additive
// constant is deliberately not splitmix64's increment); the rest is the
// splitmix64 finaliser with its published multipliers. Unsigned, so every
// step wraps.
constexpr uint64_t kStrayMulA = 0xBF58476D1CE4E5B9ull;
constexpr uint64_t kStrayMulB = 10723151780598845931ull;
constexpr uint64_t kStrayFold = 0x9E3779B97F4A7D5Cull;

uint64_t stray_mix(uint64_t id, uint8_t species, int64_t bucket) {
    // Made unsigned before the multiplication, which would overflow as a signed one; a negative
    // bucket simply wraps.
    const uint64_t t = static_cast<uint64_t>(bucket);
    // The fold constant keeps an all-zero input from staying zero: with id, species and bucket all
    // 0, h starts as kStrayFold, whereas the steps below would turn 0 into 0.
    uint64_t h = id ^ ((t * kStrayMulA) ^ ((id << 6) + (id >> 2) + species + kStrayFold));
    h = (h ^ (h >> 30)) * kStrayMulA;
    h = (h ^ (h >> 27)) * kStrayMulB;
    return h ^ (h >> 31);
}

}  // namespace

const char* diegetic_pet_mood_line(uint8_t species, uint8_t mood) {
    // Tested before the species switch, as a roaming cat would otherwise reach its default
    // sentence and be described inside the ribcage.
    if (mood == kPetMoodAwayRoaming) {
        switch (species) {
            case kPmlCat:
                // The space after \x94 ends the hex escape; without it the "c" of "crack" would be
                // read as another hex digit.
                return "Your Ribcage Cat is off lounging along the Port Town wall hunting sardines \xE2\x80\x94 crack a "
                       "Spirit-Feed tin and it will sprint right back into your ribs!";
            case kPmlParrot:
                return "Your Pirate Parrot is perched atop the Harbor pilings cracking barnacles \xE2\x80\x94 feed "
                       "Prime Spirit-Feed to call it back to your shoulder!";
            case kPmlRaven:
                return "Your Graveyard Raven circles the Mausoleum gable foraging \xE2\x80\x94 offer Prime Spirit-Feed "
                       "and it will swoop back onto your pauldron!";
            // Spider, mouse and rat end up here too, with no hint about feeding.
            default: return "Your familiar wanders the Fjord foraging for scraps.";
        }
    }
    switch (species) {
        case kPmlSpider:
            return "Your tomb spider anchors a fresh silk strand between two ribs and stills its eight legs.";
        case kPmlMouse:
            return "Your crypt mouse ducks back through your left eye-socket and wiggles its whiskers from your nasal "
                   "cavity.";
        case kPmlRat:
            return "Your wharf rat stuffs its cheeks with salt-crumbs and tucks its nose beneath its tail for a "
                   "breather.";
        case kPmlCat:
            // Only moods 2 to 5 have their own cat sentence; 0, 1 and anything above 6 take the
            // default.
            switch (mood) {
                case 2:
                    return "Your cat yawns, curls into a loaf inside your ribcage, and decides to ignore everyone for "
                           "a few minutes.";
                case 3:
                    return "Your cat props one hind leg between your third and fourth ribs to groom its paw, utterly "
                           "unbothered.";
                case 4:
                    return "Your cat's pupils dilate as it bats lazily at a glowing crypt-moth drifting past your "
                           "sternum.";
                case 5:
                    return "Your cat stretches across your clavicle in a patch of torchlight and purrs itself "
                           "half-asleep.";
                default: return "Your cat blinks emerald lantern eyes from inside your ribcage.";
            }
        case kPmlParrot:
            return mood == 2 || mood == 3
                       ? "Your parrot tucks its beak beneath a tattered crimson wing to preen salt-crust off its "
                         "feathers."
                       : "Your parrot cracks a dried sea-biscuit in its beak and whistles a lazy bar-shanty.";
        case kPmlRaven:
            return mood == 2 || mood == 3
                       ? "Your raven smooths its obsidian hackles with a slow clack of its bill, keeping its own "
                         "counsel."
                       : "Your raven fixes its pale eye on the mist and murmurs a low, wordless croak.";
        default: return "Your familiar settles quietly.";
    }
}

StraySightingPostcard generate_stray_sighting_postcard(uint64_t pet_id, uint8_t species, std::string_view name,
                                                       int64_t time_bucket) {
    // The remainder is taken on an unsigned value, so the index is 0 to 5. Neighbouring buckets
    // can give the same index, in which case the stray stays where it was.
    const StrayLandmark& l = kLandmarks[stray_mix(pet_id, species, time_bucket) % kStrayLandmarkCount];
    StraySightingPostcard p;
    p.landmark_id = l.id;
    p.landmark_name = l.name;
    p.text = "Stray Postcard from ";
    p.text += l.name;
    p.text += ": ";
    // Both branches are string views, so the given name is appended by its length and needs no
    // terminating zero.
    p.text += name.empty() ? std::string_view(pet_species_display_name(species)) : name;
    p.text += " was spotted ";
    p.text += l.phrase;
    p.text += ". Crack a Spirit-Feed tin anytime to call them trotting back through your cellar grate!";
    p.valid = true;
    return p;
}

}  // namespace tw
