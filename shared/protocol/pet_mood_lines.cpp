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
