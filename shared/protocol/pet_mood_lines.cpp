#include "shared/protocol/pet_mood_lines.h"

namespace tw {

namespace {

constexpr uint8_t kPmlSpider = 0, kPmlMouse = 1, kPmlRat = 2, kPmlCat = 3, kPmlParrot = 4, kPmlRaven = 5;

}  // namespace

const char* diegetic_pet_mood_line(uint8_t species, uint8_t mood) {
    if (mood == kPetMoodAwayRoaming) {
        switch (species) {
            case kPmlCat:
                return "Your Ribcage Cat is off lounging along the Port Town wall hunting sardines \xE2\x80\x94 crack a "
                       "Spirit-Feed tin and it will sprint right back into your ribs!";
            case kPmlParrot:
                return "Your Pirate Parrot is perched atop the Harbor pilings cracking barnacles \xE2\x80\x94 feed "
                       "Prime Spirit-Feed to call it back to your shoulder!";
            case kPmlRaven:
                return "Your Graveyard Raven circles the Mausoleum gable foraging \xE2\x80\x94 offer Prime Spirit-Feed "
                       "and it will swoop back onto your pauldron!";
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

}  // namespace tw

namespace tw {
namespace {

struct PostcardLandmark {
    const char* id;
    const char* name;
    const char* phrase;
};

constexpr PostcardLandmark kLandmarks[] = {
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
constexpr uint64_t kLandmarkCount = sizeof(kLandmarks) / sizeof(kLandmarks[0]);

constexpr const char* kSpeciesNames[] = {"Tomb Spider",  "Crypt Mouse",   "Wharf Rat",
                                         "Ribcage Cat",  "Pirate Parrot", "Graveyard Raven"};
constexpr const char* kUnknownSpeciesName = "Crypt Familiar";

// The mix's constants: the first step's own additive constant (not the
// usual golden-ratio increment), then the two finaliser multipliers.
constexpr uint64_t kPostcardMixAdd = 0x9E3779B97F4A7D5Cull;
constexpr uint64_t kMixMulA = 0xBF58476D1CE4E5B9ull;
constexpr uint64_t kMixMulB = 10723151780598845931ull;

uint64_t postcard_hash(uint64_t id, uint8_t species, int64_t bucket) {
    const uint64_t t = static_cast<uint64_t>(bucket);
    uint64_t h = id ^ ((t * kMixMulA) ^ ((id << 6) + (id >> 2) + species + kPostcardMixAdd));
    h = (h ^ (h >> 30)) * kMixMulA;
    h = (h ^ (h >> 27)) * kMixMulB;
    return h ^ (h >> 31);
}

}  // namespace

StraySightingPostcard generate_stray_sighting_postcard(uint64_t pet_id, uint8_t species, const std::string& name,
                                                       int64_t time_bucket) {
    const size_t kinds = sizeof(kSpeciesNames) / sizeof(kSpeciesNames[0]);
    const std::string who = !name.empty() ? name : species < kinds ? kSpeciesNames[species] : kUnknownSpeciesName;
    const PostcardLandmark& l = kLandmarks[postcard_hash(pet_id, species, time_bucket) % kLandmarkCount];
    StraySightingPostcard p;
    p.landmark_id = l.id;
    p.landmark_name = l.name;
    p.text = std::string("Stray Postcard from ") + l.name + ": " + who + " was spotted " + l.phrase +
             ". Crack a Spirit-Feed tin anytime to call them trotting back through your cellar grate!";
    p.valid = true;
    return p;
}

}  // namespace tw
