#include "shared/character/weapons.h"

namespace tw {

// Damage, guard stamina and haft columns of the rows that no rule of the
// movement or phase machines reads (mace, censer, staves, wand, rod, bows,
// sling, halberd, axes, flail, hook, lance) are provisional balance values
// until the hit resolution settles them; every other column is fixed.
// clang-format off
const WeaponStats kWeapons[kWeaponCount] = {
    //  name                     reach  speed  windup release recov  combo  slash overh stab  guard  sp 2h ed bl  kg     haft   cleave sf wf
    {"Arming Sword",            0.92f, 5.4f,  0.34f, 0.30f, 0.42f, 0.68f, 32.f, 38.f, 34.f, 18.f, 0, 0, 1, 0, 1.3f,  0.25f, 1.35f, 0, 0},
    {"Zweihander",              1.52f, 5.05f, 0.48f, 0.44f, 0.54f, 0.72f, 46.f, 56.f, 44.f, 26.f, 0, 1, 1, 0, 3.2f,  0.35f, 2.4f,  0, 0},
    {"Crypt Maul",              1.18f, 4.95f, 0.56f, 0.38f, 0.62f, 0.75f, 54.f, 78.f, 36.f, 38.f, 0, 1, 0, 1, 4.6f,  0.65f, 1.0f,  0, 0},
    {"Ossuary Dagger",          0.48f, 5.65f, 0.24f, 0.22f, 0.32f, 0.65f, 22.f, 26.f, 30.f, 11.f, 0, 0, 0, 0, 0.65f, 0.15f, 0.85f, 0, 0},
    {"Flanged Mace",            0.78f, 5.25f, 0.38f, 0.30f, 0.46f, 0.70f, 36.f, 44.f, 24.f, 20.f, 0, 0, 0, 1, 1.85f, 0.30f, 0.9f,  0, 0},
    {"Soul-Censer",             0.82f, 5.3f,  0.38f, 0.32f, 0.44f, 0.70f, 24.f, 30.f, 18.f, 16.f, 0, 0, 0, 0, 1.5f,  0.30f, 0.9f,  0, 1},
    {"Elemental Great-Staff",   1.64f, 5.25f, 0.55f, 0.36f, 0.48f, 0.68f, 26.f, 32.f, 24.f, 22.f, 0, 1, 0, 0, 2.2f,  0.50f, 1.0f,  1, 0},
    {"Duelist Wand",            0.64f, 5.55f, 0.28f, 0.24f, 0.34f, 0.62f, 14.f, 16.f, 18.f, 10.f, 0, 0, 0, 0, 0.72f, 0.20f, 0.85f, 1, 0},
    {"Conduit Rod",             0.72f, 5.45f, 0.26f, 0.22f, 0.32f, 0.66f, 16.f, 18.f, 18.f, 12.f, 0, 0, 0, 0, 1.05f, 0.20f, 0.9f,  1, 0},
    {"Necromancer's Staff",     1.68f, 5.2f,  0.42f, 0.34f, 0.46f, 0.68f, 26.f, 32.f, 24.f, 22.f, 0, 1, 0, 0, 2.15f, 0.50f, 0.95f, 0, 1},
    {"Tourney Longsword",       0.92f, 5.4f,  0.34f, 0.30f, 0.42f, 0.68f, 32.f, 38.f, 34.f, 18.f, 0, 0, 1, 0, 1.3f,  0.25f, 1.35f, 0, 0},
    {"Tourney Zweihander",      1.52f, 5.05f, 0.48f, 0.44f, 0.54f, 0.72f, 46.f, 56.f, 44.f, 26.f, 0, 1, 1, 0, 3.2f,  0.35f, 2.4f,  0, 0},
    {"Tourney Maul",            1.18f, 4.95f, 0.56f, 0.38f, 0.62f, 0.75f, 54.f, 78.f, 36.f, 38.f, 0, 1, 0, 1, 4.6f,  0.65f, 1.0f,  0, 0},
    {"Skirmish Shortbow",       1.16f, 5.5f,  0.38f, 0.18f, 0.28f, 0.70f, 10.f, 12.f, 10.f, 10.f, 0, 1, 0, 0, 1.1f,  0.30f, 0.75f, 0, 0},
    {"Heavy Yew Warbow",        1.78f, 5.15f, 0.85f, 0.22f, 0.38f, 0.75f, 12.f, 14.f, 12.f, 12.f, 0, 1, 0, 0, 1.85f, 0.30f, 0.85f, 0, 0},
    {"Balearic Bone-Sling",     0.86f, 5.55f, 0.45f, 0.16f, 0.26f, 0.68f, 10.f, 12.f,  8.f,  8.f, 0, 0, 0, 1, 0.48f, 0.30f, 0.7f,  0, 0},
    {"War Spear",               1.62f, 5.35f, 0.36f, 0.30f, 0.42f, 0.68f, 28.f, 34.f, 44.f, 17.f, 0, 0, 0, 0, 1.85f, 0.75f, 1.0f,  0, 0},
    {"Halberd",                 1.92f, 5.0f,  0.50f, 0.40f, 0.54f, 0.72f, 48.f, 58.f, 46.f, 28.f, 0, 1, 1, 0, 3.4f,  0.75f, 1.9f,  0, 0},
    {"Boarding Axe",            0.84f, 5.42f, 0.35f, 0.29f, 0.42f, 0.68f, 34.f, 40.f, 22.f, 19.f, 0, 0, 1, 0, 1.65f, 0.45f, 1.35f, 0, 0},
    {"Dane Axe",                1.38f, 5.08f, 0.48f, 0.40f, 0.52f, 0.72f, 50.f, 62.f, 30.f, 28.f, 0, 1, 1, 0, 3.1f,  0.60f, 2.15f, 0, 0},
    {"Morning-Star Flail",      0.96f, 5.25f, 0.42f, 0.34f, 0.48f, 0.72f, 38.f, 48.f, 16.f, 20.f, 0, 0, 0, 1, 2.15f, 0.40f, 0.9f,  0, 0},
    {"Loose-Bone Club",         0.68f, 5.45f, 0.32f, 0.28f, 0.38f, 0.68f, 28.f, 36.f, 20.f, 18.f, 0, 0, 0, 1, 1.15f, 0.35f, 0.85f, 0, 0},
    {"Grappling Hook",          0.72f, 5.38f, 0.34f, 0.28f, 0.38f, 0.70f, 16.f, 20.f, 18.f, 12.f, 0, 1, 0, 0, 1.4f,  0.30f, 0.9f,  0, 0},
    {"Jousting Lance",          3.4f,  4.92f, 0.54f, 0.42f, 0.60f, 0.76f, 40.f, 44.f, 64.f, 28.f, 0, 1, 0, 0, 4.2f,  0.80f, 1.35f, 0, 0},
};
// clang-format on

float offhand_weight_kg(uint8_t offhand) {
    switch (offhand) {
        case 1: return 3.2f;
        case 2: return 4.4f;
        case 3: return 0.9f;
        case 4: return 1.1f;
        default: return 0.0f;
    }
}

}  // namespace tw
