// The world-scene program: opens a small window, plays the fixed hub scene
// through the client's world frame (static caches, warriors, lights, shadow
// slots, records, particles, ripples, grass, pavers and underwater life, the
// real passes) and writes one PNG per variant of the last frame: the whole
// frame, then the same frame without the dynamic lights, the grass, the
// effect quads, the pavers and the point shadows, and the whole frame once
// more. For
// each variant it prints what the frame built, and the screen pixels of the
// lights that face the camera, so a test can look there.
//   tw_world_scene --out PREFIX [--tier N] [--at X,Z] [--yaw R] [--pitch R]
//                  [--warriors N] [--frames N] [--extras 0|1] [--size WxH] [--bakes 0|1]
//                  [--libraries 0|1]
// --bakes 0 draws without the start-up bakes and the material layers.
// --snapshot FILE draws a viewer snapshot the server built (the server-scene
// program writes one) in place of the scene's records: read as the session
// reads one off the wire (its header and the client's decoder; a file the
// decoder refuses, or longer than 4 MiB, stops the program), both ends of
// the playout pair; --viewer names the viewer's own entity in it, as the
// welcome names it to the session; --arena N plays the frame in arena N
// (the region the snapshot came from), as the server's tuning names it. --mark X,Y,Z (up to eight) prints where a
// world point falls on the screen in the first variant's frame. --event
// KIND,X,Y,Z (up to eight) is a combat event of that kind the server sent
// the viewer, set off by its own warrior at X,Y,Z, presented in the
// "events" variant through the client's combat presentation.
// The "deck" and "nodeck" variants are seen from the deck of a skiff that
// floats under the run's eye, bow toward its look (a few unwritten frames
// settle the streaming there first).
// The "combat" and "nocombat" variants (with --eye) are seen from 1.7 m over
// the hub's open water, looking down at it: in "combat" a
// body fell into the water there 0.9 s before and two blades clashed over it
// 0.1 s before, both events through the client's own combat presentation
// into the frame's pools and ripple ring; "nocombat" is the same moment
// without them.
// --ocean 1 plays the scene in the open ocean instead of the hub (with
// --eye, to look at the sea's islands from afar).
// --libraries 1 loads the skeleton and world-kit libraries into the frame
// batch and uploads them, as the client's start-up does.
// The "skullfirelit", "skullhumanlit", "potlit" and "rowlit" variants (with --eye)
// print the mends row thrall's ground before its feet as a screen box and
// the lights standing within 1.2 m of it; "dustdry", "dustrain" and
// "dustdrip" print where the row's sliding carrier throws its dust
// ("dustroad" and "dustroaddrip" with the carrier on the road, seen from
// along it, and the road's weight there). The
// "instep" variant gives every kelp stalk and reef fish the first one's
// phase after the frame is built.
// --swatch G,R,G,B,R,G,B (up to eight, with --eye) adds a swatch to the
// board the "swatchN" variants draw before the eye under the fire and
// regrowth preview at growth G, in its first colour; "swatchref" draws the
// board at full growth in the second colours and prints where each swatch
// falls on the screen.
// The chest, derelict stall, stairwell deck and studio variants print the
// screen box of what they stage (the chest, the stall's lantern, the deck,
// the board under the studio's sea); in the open ocean every variant but
// the studio's prints each charted island's screen box and plan distance.
#include "client/platform/app.h"
#include "client/platform/atomic_file.h"
#include "client/platform/gfx.h"
#include "client/platform/imgui_glue.h"
#include "client/hud/hud_feed.h"
#include "client/hud/hud_font.h"
#include "client/hud/hud_play_prompts.h"
#include "client/hud/interaction_prompts.h"
#include "client/hud/theme.h"
#include "client/hud/world_interact.h"
#include "client/hud/corner_readouts.h"
#include "client/hud/hud_frame.h"
#include "client/hud/vitals.h"
#include "client/main/client_app.h"
#include "client/main/input_routing.h"
#include "client/session/input_ticks.h"
#include "shared/character/pose_state_fields.h"
#include "client/input/keymap.h"
#include "client/session/session.h"
#include "client/platform/png_encode.h"
#include "client/assets/armor_sculpt_library.h"
#include "shared/items/armor_slots.h"
#include "shared/items/item_identity.h"
#include "client/mesh/buildings/building_furniture.h"
#include "client/mesh/buildings/building_mesh.h"
#include "client/mesh/buildings/graveyard_hub_mesh.h"
#include "client/mesh/props/loose_props.h"
#include "client/mesh/underground/mine_breach_mesh.h"
#include "client/mesh/characters/offhand_items.h"
#include "client/mesh/creatures/sculpted_monsters.h"
#include "client/mesh/characters/skeletal_mounts.h"
#include "client/mesh/characters/skeleton_attachments.h"
#include "client/mesh/characters/skeleton_body.h"
#include "client/world/ambient_life.h"
#include "client/world/camera_matrices.h"
#include "client/world/cave_build.h"
#include "client/world/combatant_cues.h"
#include "client/world/combatant_locomotion.h"
#include "client/world/combatant_pass.h"
#include "client/world/creature_pass.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/martial/verlet_grapple.h"
#include "shared/character/mount_rig.h"
#include "client/mesh/underground/trap_meshes.h"
#include "shared/protocol/snapshot_flora_creatures.h"
#include "shared/ecology/living_flora.h"
#include "shared/world/island_content.h"
#include "client/mesh/buildings/fortress_buildings.h"
#include "client/mesh/buildings/hub_props.h"
#include "client/mesh/underground/procgen_dungeon_mesh.h"
#include "client/mesh/underground/dungeon_cave_mesh.h"
#include "client/mesh/characters/action_rigging.h"
#include "shared/collision/crypt_dungeon.h"
#include "shared/scene/karst_metadata_cache.h"
#include "client/mesh/land/ocean_islands.h"
#include "client/mesh/sea/great_whale_mesh.h"
#include "client/hud/hud_rts_overlay.h"
#include "client/mesh/sea/sea_giants.h"
#include "client/mesh/sea/ship_assembly.h"
#include "client/mesh/sea/sunken_wreck_mesh.h"
#include "client/world/world_set_pieces.h"
#include "client/presentation/combat_presentation.h"
#include "shared/protocol/ship_fields.h"
#include "shared/protocol/wire.h"
#include "shared/protocol/world_snapshot.h"
#include "shared/protocol/snapshot_projectiles_fire.h"
#include "shared/scene/sea_islands.h"
#include "shared/scene/ship_decks.h"
#include "shared/scene/sunken_wrecks.h"
#include "tests/support/hub_test_scene.h"
#include "shared/base/float_math.h"
#include "shared/character/weapons.h"
#include "shared/collision/crypt_dungeon.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/pet_perch_slot.h"
#include "shared/scene/arena_stations.h"
#include "shared/world/building_spec.h"
#include "shared/world/graveyard_cavern.h"
#include "shared/world/home_island.h"
#include "shared/world/terrain_noise.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

namespace layers = tw::render_diag;

struct Variant {
    const char* name;
    uint32_t layers_off;
    bool lights;
    float hit_flash = 0.0f;  // every warrior struck this much
    bool records = true;     // the extras' projectile and barrier
    bool meshes = false;     // also write the drawn actors' triangles
    bool library_meshes = false;  // a world kit and an armour sculpt before the camera
    int showcase = 0;  // a row of armed warriors (1-6) or loose props (7) before the camera
    bool buildings = false;  // three buildings before the camera
    bool dungeon = false;    // a generated crypt chamber below the camera
    bool river = false;      // an Earth island's spring and river below the camera
    bool cave = false;       // the starter mine's opened rock mass before the camera
    bool traps = false;      // traps sprung and springing before the camera
    bool hall = false;       // the whale-belly hall round the eye
    bool refuge = false;     // the refuge's armoury stall, summon plate and chairs before the camera
    bool hub_props = false;  // the hub's lighthouse, armour stand, war table and chair before the camera
    bool port = false;       // the hub's port town, moved before the camera
    bool lift = false;       // the first depth's arrival chamber before the camera
    bool fortress = false;   // the guild fortress's buildings and war table, moved before the camera
    bool sanctum = false;    // the raid sanctum's pillars and glow boxes, moved before the camera
    bool karst = false;      // a karst cavern's sunlit pool ring and geode clusters, moved before the camera
    bool midhill = false;    // the hub's mid-hill plate, tourney station, stall and stand, moved before the camera
    bool sea = false;        // a skiff under the eye, and a galley ahead with the kraken's arms on it
    bool deck_eye = false;   // the eye on the skiff's deck (drawn with or without the ships)
    bool wreck = false;      // a sunken wreck moved before the eye
    int whale = 0;  // kStaged / kPlain: a great whale facing the eye, its jaw open (its opening at 1) or shut
    bool studio_burn = false;  // the tuner's fire and regrowth preview on: all burnt, growth at ash
    int swatch = 0;  // 1..kMaxSwatches: the swatch board at that swatch's growth; kSwatchReference: in reference colours
    bool combat_eye = false;  // the eye over the hub's water (needs --eye)
    bool combat = false;      // a fall into the water and a blade clash before that eye
    int torch = 0;   // kTorchLit / kTorchUnlit: the own warrior's torch, and the row's first warrior beside it
    bool see_through = false;  // a board across the line of sight between the eye and the warrior
    bool smithy_tavern = false;  // the hub's smithy beside its tavern, before the camera
    int mends = 0;  // kStaged / kPlain: the mends row's warriors with or without their record values
    int leak = 0;   // kStaged / kPlain: two brigs on the hub's water, the first leaking or not
    int flora = 0;  // kStaged / kPlain: the session's living flora, the trees before the mends eye felled or standing
    bool raid = false;  // the frame in the raid sanctum's own generated level, before its portal
    bool bare_level = false;  // the frame in the raid sanctum's arena before its level's layout has arrived
    int head = 0;  // kStaged / kPlain: the mends row's thrall helmed and crowned, showing its cosmetics or not
    bool hide_others = false;  // the PvP readability switch on: other warriors drawn without their cosmetics
    int skull = 0;  // kStaged / kPlain: the mends row's thrall with flame time on its skull, a skeleton or a human
    int shield = 0;  // kStaged / kPlain: the mends row's shafts carrier facing the eye behind a round shield, arrows
                     // stuck in the shield or none, and its first warrior's war spear braced or held
    bool ground_fire = false;  // a large fire burning in the ground cell of the run's last probe
    bool deck_fire = false;    // with leak: the first brig's deck burning
    int account = 0;  // kStaged / kPlain / kAccountStage: the account panel in view, out of it, or
                      // out of it with the run's eye on the panel's stage view
    bool throat = false;  // the hillside cave mouth by the megadungeon lift, its throat walled, moved before the camera
    bool fire_pot = false;  // a land fire-pot rope, its pot just ahead of and below the eye, without its plume
    int karst_tube = 0;  // kStaged / kPlain: a karst hall round the eye, a crystal bridge or a tunnel leaving it ahead
    bool technicolor = false;  // the player's colour grade ("gfx_technicolor") on
    int dust = 0;  // kDustDry / kDustRain / kDustDrip: the mends row's sling carrier sliding, dry, in the rain, or
                   // just out of the water
    bool on_road = false;
    bool carried_pot = false;  // with mends: the row's thrall carrying a lit fire pot on its back
    int familiar = 0;  // kStaged / kPlain, with mends: the own warrior beside its roaming familiar, food carried or
                       // none, the interaction prompt drawn over the frame
    int altar = 0;  // kStaged / kPlain: the own warrior at the account altar, seated or standing, after its
                    // interact key, the interaction prompt drawn over the frame
    int siege = 0;  // kStaged / kPlain, with mends: the own warrior at a guild fortress's command point pressing the
                    // interact key, raiders ashore on its island or none, the HUD's feed drawn over the frame  // with dust: the sliding carrier on the hub's road, seen from the road eye
    bool in_step = false;  // every kelp stalk and every reef fish given the first one's phase
    int chest = 0;      // kStaged / kPlain: a warrior beside the mid-hill vault chest bursting from it, or standing
    int ruin = 0;       // kStaged / kPlain: a derelict market stall before the eye, burnt through or unburnt
    int stairwell = 0;  // kStaged / kPlain: a flat-decked tower below the eye, its stair cut through the deck or none
    int studio = 0;     // kStaged / kPlain: the island studio's preview, a board under its sea or none
    bool bare_isles = false;  // the open ocean's islands drawn as their bare terrain alone
    int own_steed = 0;  // kStaged / kPlain: the own warrior riding its steed, or on foot, seen from the camera that
                        // follows it
    int vr_gauge = 0;  // kStaged / kPlain: VR, the own warrior (at full health, 100) before the eye, the match's
                       // full health 200 or 100
    int big_bot = 0;  // kStaged / kPlain: the mends row's thrall 1.8 times a warrior's size, side-on, its bones
                      // instanced, a bot (its eyes glowing) or a player's warrior
    bool no_props = false;  // the drawn snapshot's loose props left out
    bool no_combatants = false;  // the drawn snapshot's combatants left out
    bool no_projectiles = false;  // the drawn snapshot's projectiles left out
    bool no_fires = false;  // the drawn snapshot's buildings drawn with no part on fire
    bool no_char = false;  // the drawn snapshot's buildings drawn unscorched
    bool no_barriers = false;  // the drawn snapshot's wards and spell walls left out
    bool vitals = false;  // the HUD's vitals column of the own warrior drawn over the frame
    bool no_whirl = false;  // the drawn snapshot's grapples stowed: no warrior holds or whirls a hook
    bool server_events = false;  // the run's --event list presented through the client's combat presentation
};
constexpr int kStaged = 1, kPlain = 2;
constexpr int kDustDry = 1, kDustRain = 2, kDustDrip = 3;
constexpr int kAccountStage = 3;
constexpr int kTorchLit = 1, kTorchUnlit = 2;
constexpr int kMaxSwatches = 8;
constexpr int kSwatchReference = kMaxSwatches + 1;
constexpr uint32_t kNoGrass = layers::kLayerGrass;
constexpr Variant kVariants[] = {
    {"full", 0, true},
    {"nolights", 0, false},
    {"nograss", kNoGrass, true},
    {"nofx", layers::kLayerFx, true},
    {"nopavers", layers::kLayerPavers, true},
    {"nopointshadows", layers::kLayerPointShadows, true},
    {"again", 0, true},  // the whole frame once more: what changes by itself
    {"hitflash", 0, true, 1.0f},
    {"nounderwater", layers::kLayerUnderwater, true},
    // The own warrior holds a lit torch and the row's first warrior stands
    // beside it: with its torch shadows, without the point shadows, and
    // with the torch unlit (what the torch adds). Each writes every proxy's
    // triangles and prints the shadow slots.
    {.name = "torch", .layers_off = 0, .lights = true, .records = false, .torch = kTorchLit},
    {.name = "torchnopoint", .layers_off = layers::kLayerPointShadows, .lights = true, .records = false,
     .torch = kTorchLit},
    {.name = "torchunlit", .layers_off = 0, .lights = true, .records = false, .torch = kTorchUnlit},
    // The frame as "full" with a cloth board standing across the camera's
    // line of sight to the warrior, half way along it (its triangles
    // written, its frame printed).
    {.name = "seethrough", .layers_off = 0, .lights = true, .meshes = true, .see_through = true},
    // Without dynamic lights, so that the projectile's own light leaves the
    // ground as it was: the projectile and barrier with their triangles, and without.
    {"records", 0, false, 0.0f, true, true},
    {"norecords", 0, false, 0.0f, false},
    // A world kit and a sculpted armour piece drawn from the libraries, with
    // their triangles, and without them.
    {"libmeshes", 0, false, 0.0f, false, true, true},
    {"nolibmeshes", 0, false, 0.0f, false},
    // Armed warriors, one for each weapon, in six rows, and loose props on
    // a plane, each with its triangles; "nolibmeshes" is the frame without them.
    {"armed1", 0, false, 0.0f, false, true, false, 1},
    {"armed2", 0, false, 0.0f, false, true, false, 2},
    {"armed3", 0, false, 0.0f, false, true, false, 3},
    {"armed4", 0, false, 0.0f, false, true, false, 4},
    {"armed5", 0, false, 0.0f, false, true, false, 5},
    {"armed6", 0, false, 0.0f, false, true, false, 6},
    {"props", 0, false, 0.0f, false, true, false, 7},
    {"dressed", 0, false, 0.0f, false, true, false, 8},
    // A warrior riding its steed, a barrow hound and an arachnid.
    {"creatures", 0, false, 0.0f, false, true, false, 9},
    // The same with the rider holding the steed's leap half coiled (its
    // record's leap charge at 128): the steed crouches, lifts its head,
    // opens its jaw and takes up its reins; the hound and arachnid as before.
    {"creaturesleap", 0, false, 0.0f, false, true, false, 11},
    // The dressed row with every warrior's stride phase twenty whole turns
    // on (the bodies as at 0, the perched pets' clock on), and the row
    // without its pets, at that stride phase and at 0.
    {"dressedstride", 0, false, 0.0f, false, true, false, 12},
    {"dressedbare", 0, false, 0.0f, false, true, false, 13},
    {"dressedbarestride", 0, false, 0.0f, false, true, false, 14},
    // A warrior walked up the hub's shrine steps on the footwork library's feet.
    {"stair", 0, false, 0.0f, false, true, false, 10},
    // Three buildings drawn from their specs before the camera (a port-town
    // tavern, one whose frame is rising, one battered and burning), with
    // their triangles, and without them.
    {"buildings", 0, false, 0.0f, false, true, false, 0, true},
    {"nobuildings", 0, false, 0.0f, false},
    // The hub's smithy (two chimneys, no dormer) beside its tavern (one
    // chimney, two dormers), each from its whole record, fronts toward the
    // eye, with their triangles; "nobuildings" is the frame without them.
    {.name = "smithy", .layers_off = 0, .lights = false, .records = false, .meshes = true, .smithy_tavern = true},
    // A crypt chamber of a generated level (floor, walls, grate, column,
    // ramp, vaults and the exit portal) with its triangles; "nobuildings"
    // is the frame without it.
    {"dungeon", 0, false, 0.0f, false, true, false, 0, false, true},
    // An Earth island's spring pool and river, moved below the camera.
    {"river", 0, false, 0.0f, false, true, false, 0, false, false, true},
    // The starter mine's rock mass, its collapsed tunnel open toward the
    // camera, moved before the eye.
    {"cave", 0, false, 0.0f, false, true, false, 0, false, false, false, true},
    // A portcullis dropping, a trapdoor swinging open, a scythe mid-swing and
    // a boulder rolling out of its cradle.
    {"traps", 0, false, 0.0f, false, true, false, 0, false, false, false, false, true},
    // The whale-belly hall (shell, ribs, fangs, wrecks, acid) moved round
    // the eye, seen from inside its mouth, the acid at high tide.
    {"hall", 0, false, 0.0f, false, true, false, 0, false, false, false, false, false, true},
    // The refuge's armoury stall, the warm summon plate and two tavern chairs.
    {"refuge", 0, false, 0.0f, false, true, false, 0, false, false, false, false, false, false, true},
    // A small soul-fire lighthouse (its fire as solid boxes), an armour
    // stand, a war table and a tavern chair in a row before the camera.
    {"hubprops", 0, false, 0.0f, false, true, false, 0, false, false, false, false, false, false, false, true},
    // The hub's port town (its three buildings, the tavern's roof and door
    // burning, their hearths, the registrar's table, the dock's ladders and
    // lamp) moved from the harbour street to before the camera.
    {"port", 0, false, 0.0f, false, true, false, 0, false, false, false, false, false, false, false, false, true},
    // The chamber the hub's lift delivers a player into on the first depth
    // (the server's generator for depth 1, a fixed seed): its floor, walls
    // and brazier (the flame as triangles), open toward the eye.
    {"liftchamber", 0, false, 0.0f, false, true, false, 0, false, false, false, false, false, false, false, false, false,
     true},
    // The guild fortress's gatehouse, its two towers and keep (no records:
    // all standing) and its war table, moved from the level to before the
    // camera.
    {"fortress", 0, false, 0.0f, false, true, false, 0, false, false, false, false, false, false, false, false, false,
     false, true},
    // The raid sanctum's two pillars and their glow boxes from the
    // sanctum's own layout, moved before the camera.
    {.name = "sanctum", .layers_off = 0, .lights = false, .records = false, .meshes = true, .sanctum = true},
    // A karst cavern's doline pool (its ferns and hanging strands) and its
    // three geode clusters, moved before the camera.
    {.name = "karst", .layers_off = 0, .lights = false, .records = false, .meshes = true, .karst = true},
    // The hub's mid-hill (hanging post, summon plate, tourney station with
    // its banner up, armoury stall and armour stand), moved before the camera.
    {.name = "midhill", .layers_off = 0, .lights = false, .records = false, .meshes = true, .midhill = true},
    // The hillside cave mouth under the graveyard (its arch, columns,
    // sconces and dog-leg throat with its rock walls, the cave flag clear as
    // in the hub), moved before the camera, the throat running away from it.
    {.name = "throat", .layers_off = 0, .lights = false, .records = false, .meshes = true, .throat = true},
    // A land fire-pot rope on its winch post, the pot 1 m ahead of the eye
    // and 0.5 m below it, its plume left out so that its coals show.
    {.name = "firepot", .layers_off = 0, .lights = false, .records = false, .fire_pot = true},
    // The eye inside a lone karst hall, looking at the wall where a tube
    // leaves it: "karstbridge" a crystal bridge's tube, "karsttunnel" the
    // same tube as a tunnel.
    {.name = "karstbridge", .layers_off = 0, .lights = false, .records = false, .karst_tube = kStaged},
    {.name = "karsttunnel", .layers_off = 0, .lights = false, .records = false, .karst_tube = kPlain},
    // The eye on the deck of an oar skiff under sail, looking over its bow;
    // a galley ahead with the roaming kraken's arms on it; and the same eye
    // without the ships.
    {.name = "deck", .layers_off = 0, .lights = false, .records = false, .meshes = true, .sea = true, .deck_eye = true},
    {.name = "nodeck", .layers_off = 0, .lights = false, .records = false, .deck_eye = true},
    // The hub's first wreck site, moved before the eye.
    {.name = "wreck", .layers_off = 0, .lights = true, .records = true, .meshes = true, .wreck = true},
    // A great whale swimming at the eye, its jaw opened by its opening and
    // the same whale with the opening at 0.
    {.name = "whaleopen", .layers_off = 0, .lights = true, .records = true, .whale = kStaged},
    {.name = "whaleshut", .layers_off = 0, .lights = true, .records = true, .whale = kPlain},
    // The frame as "full", with the fire and regrowth preview at full burn
    // and a growth of 0.1 (ash, no grass).
    {.name = "studioburn", .layers_off = 0, .lights = true, .hit_flash = 0.0f, .records = true, .studio_burn = true},
    // The swatch board before the eye with the fire and regrowth preview on
    // (no burn) at the growth level of the n-th --swatch, each swatch in its
    // own colour; and the board at full growth (the colours left as they
    // are) with each swatch in its reference colour.
    {.name = "swatch1", .layers_off = 0, .lights = false, .records = false, .swatch = 1},
    {.name = "swatch2", .layers_off = 0, .lights = false, .records = false, .swatch = 2},
    {.name = "swatch3", .layers_off = 0, .lights = false, .records = false, .swatch = 3},
    {.name = "swatch4", .layers_off = 0, .lights = false, .records = false, .swatch = 4},
    {.name = "swatch5", .layers_off = 0, .lights = false, .records = false, .swatch = 5},
    {.name = "swatch6", .layers_off = 0, .lights = false, .records = false, .swatch = 6},
    {.name = "swatch7", .layers_off = 0, .lights = false, .records = false, .swatch = 7},
    {.name = "swatch8", .layers_off = 0, .lights = false, .records = false, .swatch = 8},
    {.name = "swatchref", .layers_off = 0, .lights = false, .records = false, .swatch = kSwatchReference},
    // Over the hub's water: the same moment without and with a fall into the
    // water (its ripple) and a blade clash (its sparks), with the frame's
    // effect quads and ripple bands captured.
    {.name = "nocombat", .layers_off = 0, .lights = true, .meshes = true, .combat_eye = true},
    {.name = "combat", .layers_off = 0, .lights = true, .meshes = true, .combat_eye = true, .combat = true},
    // The mends row (with --eye): six warriors on the hub's ground before
    // their own eye, drawn by the combatant pass from crafted records: a war
    // standard carrier, a downed warrior under a companion revive with its
    // pet, a bow carrier, a sling carrier, a warrior with arrows stuck in its
    // back and a thrall grafted to level 3; "nomends" is the same moment with
    // none of those values (a dagger in place of the bow and the sling).
    {.name = "mends", .layers_off = 0, .lights = false, .records = false, .mends = kStaged},
    {.name = "nomends", .layers_off = 0, .lights = false, .records = false, .mends = kPlain},
    // Two brigs on the hub's open water seen from over it (with --eye), the
    // first with the leak byte at 8, the second at 0; "noleak" has both at 0.
    {.name = "leak", .layers_off = 0, .lights = true, .records = false, .leak = kStaged},
    {.name = "noleak", .layers_off = 0, .lights = true, .records = false, .leak = kPlain},
    // The hub's trees as the session's living flora, seen from over its
    // east slope (with --eye): "felled" with every plant within 30 m before
    // that eye gone, "grove" with all of them standing.
    {.name = "felled", .layers_off = 0, .lights = false, .records = false, .flora = kStaged},
    {.name = "grove", .layers_off = 0, .lights = false, .records = false, .flora = kPlain},
    // The frame in the raid sanctum's generated level (with --eye), from
    // 8 m out before the boss's place in front of the portal, looking at
    // it: with its lights (the two portal torches among them), and without.
    {.name = "raidlit", .layers_off = 0, .lights = true, .records = false, .raid = true},
    {.name = "raiddark", .layers_off = 0, .lights = false, .records = false, .raid = true},
    // The mends row as "nomends" (with --eye) in the raid sanctum's arena
    // before its level's layout has arrived: it collides with the hub's
    // boxes and so shows the hub's scene.
    {.name = "sanctumbare", .layers_off = 0, .lights = false, .records = false, .mends = kPlain, .bare_level = true},
    // The mends row as "nomends" (with --eye), its thrall (facing the eye)
    // in an iron helmet and a crown: "crowned" with its record's
    // cosmetics-display flag set, so in the hub's safe yard the helmet gives
    // way to the crown; "helmed" with the flag clear, the helmet on.
    {.name = "crowned", .layers_off = 0, .lights = false, .records = false, .mends = kPlain, .head = kStaged},
    {.name = "helmed", .layers_off = 0, .lights = false, .records = false, .mends = kPlain, .head = kPlain},
    // The mends row as "nomends" (with --eye), its shafts carrier facing the
    // eye with a round shield on its arm and its first warrior holding a war
    // spear: "shieldbrace" with four arrows stuck in the shield and the spear
    // braced, "shieldplain" with no arrows and the spear held.
    {.name = "shieldbrace", .layers_off = 0, .lights = false, .records = false, .mends = kPlain, .shield = kStaged},
    {.name = "shieldplain", .layers_off = 0, .lights = false, .records = false, .mends = kPlain, .shield = kPlain},
    // "crowned" with the PvP readability switch on: the thrall's helmet
    // still gives way in the safe yard, and its crown is not drawn.
    {.name = "crownhidden", .layers_off = 0, .lights = false, .records = false, .mends = kPlain, .head = kStaged,
     .hide_others = true},
    // The mends row as "nomends" (with --eye), its thrall (facing the eye)
    // with flame time on its attached skull: "skullfire" a skeleton, whose
    // skull blazes; "skullhuman" a human, whose attached skull does not.
    {.name = "skullfire", .layers_off = 0, .lights = false, .records = false, .mends = kPlain, .skull = kStaged},
    {.name = "skullhuman", .layers_off = 0, .lights = false, .records = false, .mends = kPlain, .skull = kPlain},
    // The same two with the frame's lights, and the row without flame time
    // with them: what each lineage's flame lights round the thrall's feet.
    {.name = "skullfirelit", .layers_off = 0, .lights = true, .records = false, .mends = kPlain, .skull = kStaged},
    {.name = "skullhumanlit", .layers_off = 0, .lights = true, .records = false, .mends = kPlain, .skull = kPlain},
    {.name = "rowlit", .layers_off = 0, .lights = true, .records = false, .mends = kPlain},
    // The row with the frame's lights, its thrall carrying a lit fire pot.
    {.name = "potlit", .layers_off = 0, .lights = true, .records = false, .mends = kPlain, .carried_pot = true},
    // The row with the own warrior standing in it beside its roaming
    // familiar, the interaction prompt over the frame: "feedprompt" with
    // familiar food on the hotbar, "greetprompt" with none.
    {.name = "feedprompt", .layers_off = 0, .lights = false, .records = false, .mends = kPlain, .familiar = kStaged},
    {.name = "greetprompt", .layers_off = 0, .lights = false, .records = false, .mends = kPlain, .familiar = kPlain},
    // The own warrior at the account altar, seen from 4.5 m east of it, once
    // its interact key has been pressed, the prompt over the frame:
    // "seatedaltar" seated (the key stands it up), "standingaltar" standing
    // (the key opens the account panel, which hides the prompt).
    {.name = "seatedaltar", .layers_off = 0, .lights = false, .records = false, .altar = kStaged},
    {.name = "standingaltar", .layers_off = 0, .lights = false, .records = false, .altar = kPlain},
    // The row, the session's region a guild fortress, its own warrior at the
    // fortress's command point pressing the interact key, the feed over the
    // frame: "siegeraiders" with two raiders ashore on the island record (the
    // key says the fortress is under siege), "siegecalm" with none (the key
    // takes the steward view; no line).
    {.name = "siegeraiders", .layers_off = 0, .lights = false, .records = false, .mends = kPlain, .siege = kStaged},
    {.name = "siegecalm", .layers_off = 0, .lights = false, .records = false, .mends = kPlain, .siege = kPlain},
    // The mends row as "nomends" (with --eye), its sling carrier (facing
    // the eye) sliding sideways, its slide throwing dust toward the eye:
    // "dustdry" in dry weather, "dustrain" with the snapshot's wetness byte
    // at its full 255, "dustdrip" dry but the carrier just out of the water
    // (its wade tracker's drips running).
    {.name = "dustdry", .layers_off = 0, .lights = false, .records = false, .mends = kPlain, .dust = kDustDry},
    {.name = "dustrain", .layers_off = 0, .lights = false, .records = false, .mends = kPlain, .dust = kDustRain},
    {.name = "dustdrip", .layers_off = 0, .lights = false, .records = false, .mends = kPlain, .dust = kDustDrip},
    // The same carrier sliding on the cobbled road east of the row, seen
    // from 4.5 m along the road: "dustroad" dry (its dust the road's grey),
    // "dustroaddrip" just out of the water (no dust).
    {.name = "dustroad", .layers_off = 0, .lights = false, .records = false, .mends = kPlain, .dust = kDustDry,
     .on_road = true},
    {.name = "dustroaddrip", .layers_off = 0, .lights = false, .records = false, .mends = kPlain, .dust = kDustDrip,
     .on_road = true},
    // The frame as "full" with every kelp stalk and every reef fish given
    // the first one's phase, as though the forest swayed and the school
    // beat in step.
    {.name = "instep", .layers_off = 0, .lights = true, .in_step = true},
    // The frame as "full" with a large fire burning at full strength in the
    // 2 m ground cell of the run's last --probe, as the snapshot's fire
    // cells carry it: on a biome island it burns on the island's own ground.
    {.name = "groundfire", .layers_off = 0, .lights = true, .records = true, .ground_fire = true},
    // The two brigs of "noleak" (with --eye), the first's deck burning: the
    // snapshot's fire cells on that ship, in its own frame, as the server's
    // fire grid sends a burning deck; "noleak" is the same moment unburnt.
    {.name = "deckfire", .layers_off = 0, .lights = true, .records = false, .leak = kPlain, .deck_fire = true},
    // The frame behind the account panel (with --eye): "accountpull" with the
    // panel fully in view, its blend at 1, the camera pulled from the run's
    // eye to the arrival stage's view; "accountout" the same moment with the
    // panel out of view, from the run's eye; "accountstage" with the panel
    // out of view and the run's eye put on that stage view itself.
    {.name = "accountpull", .layers_off = 0, .lights = false, .records = false, .account = kStaged},
    {.name = "accountout", .layers_off = 0, .lights = false, .records = false, .account = kPlain},
    {.name = "accountstage", .layers_off = 0, .lights = false, .records = false, .account = kAccountStage},
    // The mends row as "nomends" (with --eye) in VR, the own warrior (its
    // health at 100) standing before the eye and facing it, the forearm
    // gauge on its shield arm: "vrgauge" in a match whose full health is
    // 200, "vrgaugefull" in one whose full health is 100.
    {.name = "vrgauge", .layers_off = 0, .lights = false, .records = false, .mends = kPlain, .vr_gauge = kStaged},
    {.name = "vrgaugefull", .layers_off = 0, .lights = false, .records = false, .mends = kPlain, .vr_gauge = kPlain},
    // The mends row as "nomends" (with --eye), its thrall grown to 1.8 times
    // a warrior's size and turned side-on, the bones instanced as the client
    // draws them: "bigbot" a bot, whose eyes glow; "bigbotdim" a player's
    // warrior, whose eyes do not.
    {.name = "bigbot", .layers_off = 0, .lights = false, .records = false, .mends = kPlain, .big_bot = kStaged},
    {.name = "bigbotdim", .layers_off = 0, .lights = false, .records = false, .mends = kPlain, .big_bot = kPlain},
    // The frame as "full" with the player's colour grade on: the window's
    // composite grades it.
    {.name = "technicolor", .layers_off = 0, .lights = true, .technicolor = true},
    // The mid-hill vault chest seen from 2.6 m before its front (with
    // --eye), a warrior standing 2.2 m beside it: "chestburst" with the
    // warrior half a second into its burst from the chest, "chestshut" the
    // same warrior ready. The chest's screen box is printed.
    {.name = "chestburst", .layers_off = 0, .lights = false, .records = false, .chest = kStaged},
    {.name = "chestshut", .layers_off = 0, .lights = false, .records = false, .chest = kPlain},
    // A derelict market stall 3.2 m before the eye, its lantern toward it:
    // "ruinburnt" burnt through (its burn byte at 255), "ruinstanding"
    // unburnt. Its lantern's screen box is printed.
    {.name = "ruinburnt", .layers_off = 0, .lights = false, .records = false, .ruin = kStaged},
    {.name = "ruinstanding", .layers_off = 0, .lights = false, .records = false, .ruin = kPlain},
    // A two-storey tower with a flat stone deck, 10 m ahead of the eye and
    // below it, the eye looking down at its deck: "stairdeck" with its stair climbing through a well in the
    // deck, "plaindeck" the same tower unfurnished (no stair, a whole deck).
    // The deck's screen box is printed.
    {.name = "stairdeck", .layers_off = 0, .lights = false, .records = false, .stairwell = kStaged},
    {.name = "plaindeck", .layers_off = 0, .lights = false, .records = false, .stairwell = kPlain},
    // The island studio's preview of a round hill on a shallow shelf of its
    // sea, seen from over its south shore (with --eye): "studioboard" with a
    // bright board lying on the shelf under the water, "studiosea" without.
    // The board's screen box is printed.
    {.name = "studioboard", .layers_off = 0, .lights = false, .records = false, .studio = kStaged},
    {.name = "studiosea", .layers_off = 0, .lights = false, .records = false, .studio = kPlain},
    // The frame as "full" (with --ocean 1) with each island's range of the
    // islands' buffer cut to its terrain: the islands without their docks,
    // buildings, trees, props and caverns' still pieces.
    {.name = "bareisles", .layers_off = 0, .lights = true, .bare_isles = true},
    // The own warrior (its prediction, as the client draws it) in the saddle
    // of the steed it rides, the steed's own prediction under it, seen from
    // the third-person camera that follows the warrior (its distance eased
    // out to a rider's); "ownfoot" is the same moment on foot. Each prints
    // where the saddle and the steed's feet fall on the screen.
    {.name = "ownsteed", .layers_off = 0, .lights = false, .records = false, .own_steed = kStaged},
    {.name = "ownfoot", .layers_off = 0, .lights = false, .records = false, .own_steed = kPlain},
    // The frame as "full" without the drawn snapshot's loose props (with
    // --snapshot, the server's own): what its props change.
    {.name = "noprops", .layers_off = 0, .lights = true, .no_props = true},
    // The same without its combatants: what its warriors change.
    {.name = "nowarriors", .layers_off = 0, .lights = true, .no_combatants = true},
    // The frame as "full" with the HUD's vitals column of the own warrior
    // (the snapshot's viewer) over it; the stamina bar's box is printed.
    {.name = "vitals", .layers_off = 0, .lights = true, .vitals = true},
    // "nolights" without the drawn snapshot's projectiles: what its shots
    // change besides their lights.
    {.name = "noshots", .layers_off = 0, .lights = false, .no_projectiles = true},
    // "nolights" with the drawn snapshot's buildings put out: what their
    // fires change besides their lights.
    {.name = "nofires", .layers_off = 0, .lights = false, .no_fires = true},
    // "nolights" with the drawn snapshot's buildings' char scrubbed off.
    {.name = "nochar", .layers_off = 0, .lights = false, .no_char = true},
    // "full" without the drawn snapshot's wards and spell walls.
    {.name = "nowards", .layers_off = 0, .lights = true, .no_barriers = true},
    // "full" with every grapple of the drawn snapshot stowed: what its
    // warriors' held and whirling hooks change.
    {.name = "nowhirl", .layers_off = 0, .lights = true, .no_whirl = true},
    // "nowarriors" with the run's --event list, events the server sent the
    // viewer, presented at their places: what their sparks change.
    {.name = "events", .layers_off = 0, .lights = true, .no_combatants = true, .server_events = true},
};
constexpr int kVariantCount = static_cast<int>(sizeof kVariants / sizeof kVariants[0]);
constexpr int kDefaultVariants = 8;  // the first eight
constexpr int kMaxProbes = 4;
constexpr int kMaxMarks = 8;
constexpr size_t kMaxServerEvents = 8;
constexpr long kLastArena = static_cast<long>(tw::ArenaId::WhaleBelly);
// A snapshot file read for --snapshot: at most this many bytes.
constexpr size_t kMaxSnapshotFileBytes = size_t{4} << 20;
constexpr int kMaxLightsPrinted = 12;
constexpr int kMaxWarmup = 90;
constexpr int kSettleFrames = 2;
constexpr float kStudioBurnLevel = 1.0f, kStudioAshGrowth = 0.1f;

// The swatch board: flat cloth squares facing the eye in rows of four,
// 2.6 m ahead. Their local positions are all zero, where the cloth's weave
// scales a colour by a constant, so that one swatch shades the same
// wherever it is drawn in whatever colour.
struct Swatch {
    float growth = 0.0f;  // 0..1, the preview's growth level in its own variant
    tw::Vec3 colour{};    // drawn in its own variant, 0..1
    tw::Vec3 reference{}; // drawn in the reference variant, 0..1
};
constexpr int kSwatchColumns = 4;
constexpr float kSwatchAhead_m = 2.6f, kSwatchSide_m = 0.5f, kSwatchPitch_m = 0.6f;
constexpr float kSwatchMaterial = 8.96f;  // cloth, occlusion 0.96
constexpr float kSwatchFullGrowth = 1.0f;

struct Run {
    std::string out;
    int tier = 2;
    bool bakes = true;  // the start-up bakes and material layers
    bool libraries = false;  // the asset libraries loaded and uploaded
    int frames = 3;  // warm-up frames before the variants
    float yaw = 0.0f, pitch = -0.12f;
    int width = 320, height = 180;
    std::vector<int> variants;  // indices into kVariants, in order
    bool free_camera = false;
    tw::Vec3 eye{}, look{};
    tw::Vec3 view_eye{}, view_look{};  // the drawn variant's eye (the run's, the skiff's deck or over the water)
    int settled_eye = 0;               // the eye of the last frame drawn (eye_of)
    int settle_frames = kSettleFrames; // unwritten frames drawn since the eye moved
    std::vector<std::pair<float, float>> probes;
    std::vector<tw::Vec3> marks;  // world points whose screen pixels the first variant prints
    std::vector<Swatch> swatches;
    // A viewer snapshot the server built (--snapshot), drawn in place of the
    // scene's records, and the entity id of the viewer's combatant in it.
    std::unique_ptr<tw::WorldSnapshotMsg> server_snapshot;
    uint64_t server_viewer = 0;
    // Combat events the server sent the viewer (--event), each set off by
    // the viewer's own warrior.
    std::vector<std::pair<tw::CombatEventKind, tw::Vec3>> server_events;
    tw::hub_scene::HubScene scene;
    tw::RenderPipeline rp;
    tw::render_diag::FrameRenderProfiler profiler;
    tw::PassErrorLog log;
    tw::WorldFrameState world;
    int frame = 0;
    int variant = -1;  // position in variants
    double moment = 0.0;
    tw::ClientCameraState camera;
    tw::CombatantPassState combatants;  // the warriors' caches at the drawn moment
    tw::ParticlePools particles;        // and the particles
    tw::WaterRippleManager ripples;     // and the ripples
    bool failed = false;
};
Run g_run;

bool parse_int(const char* s, long lo, long hi, long& out) {
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (end == s || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool parse_float(const char* s, float lo, float hi, float& out) {
    char* end = nullptr;
    const float v = std::strtof(s, &end);
    if (end == s || *end != '\0' || !std::isfinite(v) || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool parse_pair(const char* s, char sep, float& a, float& b) {
    const char* comma = std::strchr(s, sep);
    if (comma == nullptr) return false;
    const std::string first(s, comma);
    return parse_float(first.c_str(), -5000.0f, 5000.0f, a) && parse_float(comma + 1, -5000.0f, 5000.0f, b);
}

bool parse_triple(const char* s, tw::Vec3& v) {
    const char* comma = std::strchr(s, ',');
    if (comma == nullptr) return false;
    const std::string first(s, comma);
    return parse_float(first.c_str(), -5000.0f, 5000.0f, v.x) && parse_pair(comma + 1, ',', v.y, v.z);
}

// A swatch: its growth level, then its colour and its reference colour,
// seven comma-separated numbers each within 0..1.
bool parse_swatch(const char* s, Swatch& out) {
    float v[7] = {};
    const char* p = s;
    for (int k = 0; k < 7; ++k) {
        char* end = nullptr;
        v[k] = std::strtof(p, &end);
        if (end == p || !std::isfinite(v[k]) || v[k] < 0.0f || v[k] > 1.0f) return false;
        if (*end != (k < 6 ? ',' : '\0')) return false;
        p = end + 1;
    }
    out = Swatch{v[0], {v[1], v[2], v[3]}, {v[4], v[5], v[6]}};
    return true;
}

// A comma-separated list of variant names, each known and given once.
bool parse_variants(const char* s, std::vector<int>& out) {
    out.clear();
    std::string rest(s);
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string name = rest.substr(0, comma);
        int found = -1;
        for (int i = 0; i < kVariantCount; ++i)
            if (name == kVariants[i].name) found = i;
        if (found < 0 || std::find(out.begin(), out.end(), found) != out.end()) return false;
        out.push_back(found);
        rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    }
    return !out.empty();
}

// Where a world point falls in the window (top-left origin); false behind
// the eye or outside the view.
bool screen_pixel(const tw::Mat4& view_proj, const tw::Vec3& p, int w, int h, int& px_x, int& px_y) {
    const std::array<float, 4> c = tw::transform_point(view_proj, p);
    if (c[3] <= 0.1f) return false;
    const float cx = c[0] / c[3], cy = c[1] / c[3];
    if (std::fabs(cx) > 0.95f || std::fabs(cy) > 0.95f) return false;
    px_x = static_cast<int>((cx * 0.5f + 0.5f) * static_cast<float>(w));
    px_y = static_cast<int>((0.5f - cy * 0.5f) * static_cast<float>(h));
    return true;
}

// A span of the batch from `first` on, with the still-piece instances added
// since `piece_first` (the pieces of a warrior or a sculpt are drawn as instances).
uint32_t piece_count(const tw::MeshBatch& b) {
    return b.piece_instance_batch != nullptr ? static_cast<uint32_t>(b.piece_instance_batch->instances.size()) : 0;
}
tw::DrawnSpan span_since(const tw::MeshBatch& b, tw::DrawnSpanKind kind, size_t first, uint32_t piece_first) {
    tw::DrawnSpan s{kind, static_cast<uint32_t>(first), static_cast<uint32_t>(b.vertices.size() - first)};
    s.pieces_before = piece_first;
    s.pieces_after = piece_count(b);
    return s;
}

bool setup_interface();

void init() {
    if (!tw::gfx::setup(tw::gfx::Desc{})) {
        g_run.failed = true;
        tw::app::request_quit();
        return;
    }
    g_run.rp.start_up_bakes = g_run.bakes;
    // Sampled as the client samples on this renderer (no anisotropy on a
    // software renderer).
    g_run.rp.software_renderer = tw::gfx::is_software_renderer(tw::gfx::renderer_name());
    g_run.rp.init(tw::kDynamicVertexRequest, tw::kEffectVertexCapacity);
    if (g_run.rp.failed_programs != 0) g_run.failed = true;
    g_run.log.enabled = true;
    const bool prompts = std::any_of(g_run.variants.begin(), g_run.variants.end(),
                                     [](int i) {
                                         return kVariants[i].familiar != 0 || kVariants[i].altar != 0 || kVariants[i].siege != 0 ||
                                                kVariants[i].vitals;
                                     });
    if (prompts && !setup_interface()) g_run.failed = true;
    if (g_run.libraries) {
        tw::MeshBatch& b = g_run.world.batch;
        if (!b.own_skeleton_library.load() || !b.own_kit_library.load() ||
            !g_run.rp.upload_world_kits(b.own_kit_library) || !g_run.rp.upload_skeleton_meshes(b.own_skeleton_library))
            g_run.failed = true;
    }
}

// The showcase: each warrior or prop is a span of its own kind, from
// kShowcaseKindFirst on, so a test can check each against its own triangles.
constexpr uint32_t kShowcaseKindFirst = 16;
constexpr int kShowcaseProps = 7;  // the showcase number of the loose props
struct ShowcaseWarrior {
    tw::WeaponKind weapon;
    tw::OffhandKind offhand;
    uint16_t style_word;
};
constexpr int kShowcaseRows = 6, kShowcaseRowLength = 4;
constexpr ShowcaseWarrior kShowcaseWarriors[kShowcaseRows][kShowcaseRowLength] = {
    {{tw::kWeaponArmingSword, tw::kOffhandKiteShield, 0},
     {tw::kWeaponCryptMaul, 0, 0},
     {tw::kWeaponOssuaryDagger, 0, 0},
     {tw::kWeaponFlangedMace, tw::kOffhandRoundShield, 0}},
    {{tw::kWeaponSoulCenser, tw::kOffhandSoulLantern, 0},
     {tw::kWeaponElementalGreatStaff, tw::kOffhandElementalGrimoire, 0},
     {tw::kWeaponDuelistWand, 0, 0},
     {tw::kWeaponNecromancerStaff, 0, 0}},
    {{tw::kWeaponZweihander, 0, 1u << 1},  // the half-sword grip
     {tw::kWeaponConduitRod, 0, 0},
     {tw::kWeaponTourneyLongsword, tw::kOffhandRoundShield, 0},
     {tw::kWeaponTourneyZweihander, 0, 0}},
    {{tw::kWeaponTourneyMaul, 0, 0},
     {tw::kWeaponSkirmishShortbow, 0, 0},
     {tw::kWeaponHeavyYewWarbow, 0, 0},
     {tw::kWeaponBalearicBoneSling, 0, 0}},
    {{tw::kWeaponWarSpear, 0, 0},
     {tw::kWeaponHalberd, 0, 0},
     {tw::kWeaponBoardingAxe, 0, 0},
     {tw::kWeaponDaneAxe, 0, 0}},
    {{tw::kWeaponMorningStarFlail, 0, 0},
     {tw::kWeaponLooseBoneClub, 0, 0},
     {tw::kWeaponGrapplingHook, 0, 0},
     {tw::kWeaponJoustingLance, 0, 0}},
};
// The dressed row: the first row's arms, each warrior with a hat (ids 1-4),
// jewellery and two pets.
constexpr int kShowcaseDressed = 8;
// The dressed row at a stride phase, and without its pets at 0 and at it.
constexpr int kShowcaseDressedStride = 12, kShowcaseDressedBare = 13, kShowcaseDressedBareStride = 14;
// Twenty whole turns: every sway of a standing body (whole or half multiples
// of the phase) comes round to where it was at 0, while the pets' clock,
// 0.35 of the phase, turns their shoulder sway (2.6 per unit) 1.25 rad on.
constexpr float kShowcaseStridePhase = 20.0f * tw::kTwoPi;
constexpr uint32_t kShowcaseBling[kShowcaseRowLength] = {0x7FFFu, 0x1E07u, 0x21E0u, 0x4718u};
constexpr float kShowcaseDistance_m = 3.2f, kShowcaseSpacing_m = 0.9f, kShowcaseYaw = 2.6f;
// Loose props on a plane 3 m before the eye: a loot crate, a round shield, a
// dropped halberd, a skull and a reagent pouch (the plain bag at tier 0, the
// cinched sack from tier 1 up).
constexpr uint8_t kShowcasePropKinds[] = {
    static_cast<uint8_t>(tw::LoosePropKind::LootCrate), static_cast<uint8_t>(tw::LoosePropKind::RoundShield), 33,
    static_cast<uint8_t>(tw::LoosePropKind::Skull), static_cast<uint8_t>(tw::LoosePropKind::ReagentPouch)};
constexpr tw::Vec3 kShowcasePropHalf[] = {
    {0.3f, 0.25f, 0.25f}, {0.38f, 0.38f, 0.06f}, {0.06f, 0.72f, 0.06f}, {0.12f, 0.14f, 0.14f}, {0.26f, 0.24f, 0.24f}};
constexpr int kShowcasePropCount = static_cast<int>(std::size(kShowcasePropKinds));

// The creatures row: a warrior in its steed's saddle (one span for both), a
// barrow hound and an arachnid, side by side before the camera.
constexpr int kShowcaseCreatures = 9;
constexpr int kShowcaseCreaturesLeap = 11;  // the rider holding the steed's leap
constexpr uint8_t kShowcaseLeapHalfCoiled = 128;
constexpr float kShowcaseCreaturesDistance_m = 5.5f;
constexpr uint64_t kShowcaseSteedId = 950, kShowcaseRiderId = 760;
constexpr uint8_t kMountGroundedFlag = 1;
constexpr const char* kShowcaseCreatureNames[] = {"Barrow Hound", "Skitter-maw Spider"};

// The steed's head as its rig placed it in the last creatures showcase.
tw::Transform g_showcase_steed_head;
// Where, in the head's own frame, the far end of the steed's jaw hangs when
// it stands open (as a leap coiled half way opens it, some 24 degrees), and
// how far round that point the open jaw's bone is looked for. A jaw held
// nearly shut (6 degrees) ends 0.12 m from it, clear of the mark.
constexpr tw::Vec3 kSteedOpenJawTip{0.0f, -0.236f, -0.284f};
constexpr float kSteedJawMarkRadius_m = 0.07f;
void print_steed_jaw(const char* variant, const tw::Mat4& view_proj, int w, int h) {
    const tw::Vec3 at = g_showcase_steed_head.transform_point(kSteedOpenJawTip);
    const tw::Vec3 side = g_showcase_steed_head.transform_vector({kSteedJawMarkRadius_m, 0.0f, 0.0f});
    int x = 0, y = 0, rx = 0, ry = 0;
    const bool seen = screen_pixel(view_proj, at, w, h, x, y) && screen_pixel(view_proj, at + side, w, h, rx, ry);
    const int r = static_cast<int>(std::lround(std::hypot(static_cast<double>(rx - x), static_cast<double>(ry - y))));
    std::printf("[world-scene] %s_steed_jaw seen=%d x=%d y=%d r=%d\n", variant, seen ? 1 : 0, x, y, r);
}

void add_showcase_creatures(tw::MeshBatch& b, const tw::Vec3& centre, const tw::Vec3& side, bool leap,
                            const std::function<void(uint32_t, size_t)>& span) {
    // 1. The steed and its rider.
    size_t first = b.vertices.size();
    static std::vector<tw::SkeletalMountNet> steeds(1);
    tw::SkeletalMountNet& steed = steeds[0];
    steed.mount_id = kShowcaseSteedId;
    steed.rider_id = kShowcaseRiderId;
    // Raised a little: the hill rises to the left of the view.
    steed.position = centre - side * 1.5f - tw::Vec3{0.0f, 0.9f, 0.0f};
    steed.yaw = kShowcaseYaw;
    steed.mount_flags = kMountGroundedFlag;
    steed.jump_charge = leap ? kShowcaseLeapHalfCoiled : 0;
    tw::CombatantState rider;
    rider.entity_id = kShowcaseRiderId;
    rider.mount_id = kShowcaseSteedId;
    rider.pos = steed.position;
    rider.yaw = kShowcaseYaw;
    rider.main_weapon = tw::kWeaponArmingSword;
    static std::vector<tw::CombatantState> riders;
    riders.assign(1, rider);
    tw::SkeletalMountFrameInputs mi;
    mi.current = &steeds;
    mi.camera = g_run.eye;
    mi.combatants = &riders;
    mi.arena = tw::ArenaId::GraveyardHub;
    tw::emit_sculpted_skeletal_mounts(b, mi);
    tw::SkeletonPose pose = tw::evaluate_skeleton_pose(rider, tw::ReraTuning{});
    const tw::SkeletalMountRigAnchors rig =
        tw::evaluate_skeletal_mount_rig(steed, mi.arena, mi.biome, mi.seed);
    g_showcase_steed_head = tw::Transform{rig.head_position, rig.head_rotation};
    tw::apply_mounted_rider_pose(rider, steed, rig, pose);
    tw::SkeletonBodyInputs in{.pose = pose, .state = rider, .body_scale = 1.0f,
                              .bone_colour = {1.0f, 0.25f, 0.15f}, .eye_colour = {0.98f, 0.44f, 0.1f},
                              .vertex_budget = b.vertex_budget};
    tw::emit_skeleton_body(b, in, true, false, false);
    span(0, first);
    // 2. The hound and the arachnid, as the frame draws them.
    for (uint32_t i = 0; i < 2; ++i) {
        tw::CombatantState c;
        c.entity_id = 770 + i;
        c.pos = centre + side * (0.2f + 1.5f * static_cast<float>(i)) - tw::Vec3{0.0f, 0.9f, 0.0f};
        c.yaw = kShowcaseYaw;
        std::snprintf(c.name, sizeof c.name, "%s", kShowcaseCreatureNames[i]);
        first = b.vertices.size();
        if (i == 0) tw::emit_sculpted_barrow_hound(b, c, 0.0f);
        else tw::emit_sculpted_arachnid(b, c, 0.0f);
        span(1 + i, first);
    }
}

// The stair row: a warrior walks up the hub's shrine steps (treads 1 m deep,
// 0.3 m risers, climbing toward -z) on the footwork library's feet, stepped
// at 60 Hz from a fixed start, and is drawn where the walk ends. Each foot's
// sole (its plant on the support), whether it is planted, the floor under
// it and the bottom of its drawn shin are printed in millimetres.
constexpr int kShowcaseStair = 10;
constexpr int kStairWalkFrames = 134;
constexpr float kStairWalkDt_s = 1.0f / 60.0f;
constexpr float kStairWalkSpeed_mps = 1.1f;
constexpr tw::Vec3 kStairWalkStart{16.0f, 0.0f, -4.2f};
constexpr float kStairWalkYaw = 0.0f;  // facing -z, up the steps
constexpr float kStairGaitPerMetre = 4.5f;  // the record's gait phase: a stride of two steps in 1.4 m
constexpr float kStairRootReach_m = 0.6f;  // the root's floor is found below this much above it
constexpr float kMillimetres = 1000.0f;

float box_bottom_y(const tw::Transform& t, const tw::Vec3& half) {
    const tw::Vec3 ax = t.rot.rotate({1.0f, 0.0f, 0.0f}), ay = t.rot.rotate({0.0f, 1.0f, 0.0f}),
                   az = t.rot.rotate({0.0f, 0.0f, 1.0f});
    return t.pos.y - std::fabs(ax.y) * half.x - std::fabs(ay.y) * half.y - std::fabs(az.y) * half.z;
}

long to_mm(float m) { return std::lround(m * kMillimetres); }

void add_showcase_stair(tw::MeshBatch& b, const std::function<void(uint32_t, size_t)>& span) {
    // 1. The walk, stepped once: both variants of a run draw the same end.
    static tw::CombatantLocomotion motion;
    static tw::SkeletonPose pose;
    static tw::CombatantState s;
    static bool walked = false;
    tw::TarnWickEnvironmentAdapter floors;
    floors.arena = tw::ArenaId::GraveyardHub;
    floors.seed = tw::mount_rig_seed(0);
    if (!walked) {
        walked = true;
        const tw::LocomotionPresets presets;
        tw::CombatantPassInputs in;
        in.dt = kStairWalkDt_s;
        in.arena = tw::ArenaId::GraveyardHub;
        in.listener = g_run.eye;
        s.entity_id = 780;
        s.yaw = kStairWalkYaw;
        s.main_weapon = tw::kWeaponArmingSword;
        s.flags = tw::cf::kStatusGrounded;
        s.vel = tw::Vec3{0.0f, 0.0f, -kStairWalkSpeed_mps};
        s.pos = kStairWalkStart;
        s.pos.y = floors.floor_y(s.pos.x, g_run.eye.y, s.pos.z);
        for (int f = 0; f < kStairWalkFrames; ++f) {
            in.clock_s = kStairWalkDt_s * static_cast<float>(f);
            const float z = kStairWalkStart.z + s.vel.z * in.clock_s;
            s.pos = tw::Vec3{kStairWalkStart.x, floors.floor_y(kStairWalkStart.x, s.pos.y + kStairRootReach_m, z), z};
            tw::cf::gait_phase(s) = kStairGaitPerMetre * (kStairWalkStart.z - z);
            pose = tw::evaluate_skeleton_pose(s, tw::ReraTuning{});
            tw::step_combatant_locomotion(motion, s, s.pos, nullptr, true, presets, in, 0.0f, nullptr, pose);
        }
        // 2. Each foot: its sole, the floor under it and its drawn shin's bottom.
        constexpr tw::BoneId kShins[] = {tw::BoneId::LowerLegL, tw::BoneId::LowerLegR};
        for (int i = 0; i < 2; ++i) {
            const motion::LimbContactState& l = motion.hot.limbs[i];
            const tw::Vec3 sole = tw::from_motion(l.plant_position);
            const auto shin = static_cast<size_t>(kShins[i]);
            std::printf("[world-scene] stair_foot%d planted=%d sole_x_mm=%ld sole_y_mm=%ld sole_z_mm=%ld floor_mm=%ld "
                        "shin_bottom_mm=%ld root_mm=%ld\n",
                        i, l.planted, to_mm(sole.x), to_mm(sole.y), to_mm(sole.z),
                        to_mm(floors.floor_y(sole.x, sole.y + kStairRootReach_m, sole.z)),
                        to_mm(box_bottom_y(pose.bones[shin], pose.bone_half_extents[shin])), to_mm(s.pos.y));
        }
    }
    // 3. The body as the pass draws it.
    tw::SkeletonBodyInputs body{.pose = pose, .state = s, .body_scale = 1.0f,
                                .bone_colour = {1.0f, 0.25f, 0.15f}, .eye_colour = {0.98f, 0.44f, 0.1f},
                                .vertex_budget = b.vertex_budget};
    const size_t first = b.vertices.size();
    tw::emit_skeleton_body(b, body, true, false, false);
    span(0, first);
}

void add_showcase(tw::MeshBatch& b, int which, std::vector<tw::DrawnSpan>& spans) {
    const Run& run = g_run;
    const tw::Vec3 ahead = tw::normalize_or_zero(run.look - run.eye);
    const tw::Vec3 side = tw::normalize_or_zero(tw::cross(ahead, tw::Vec3{0.0f, 1.0f, 0.0f}));
    uint32_t piece_first = piece_count(b);
    const auto span = [&](uint32_t i, size_t first) {
        spans.push_back(span_since(b, static_cast<tw::DrawnSpanKind>(kShowcaseKindFirst + i), first, piece_first));
        piece_first = piece_count(b);
    };
    if (which == kShowcaseProps) {
        const tw::Vec3 centre = run.eye + ahead * 3.0f - tw::Vec3{0.0f, 0.6f, 0.0f};
        for (int i = 0; i < kShowcasePropCount; ++i) {
            tw::LoosePropNet p;
            p.id = 900 + static_cast<uint64_t>(i);
            p.kind = kShowcasePropKinds[i];
            p.pos = centre + side * (0.75f * (static_cast<float>(i) - 0.5f * (kShowcasePropCount - 1)));
            p.rot = tw::Quat::from_yaw_pitch_roll(0.7f * static_cast<float>(i), i == 2 ? 1.5707964f : 0.0f, 0.0f);
            p.half_extents = kShowcasePropHalf[i];
            const size_t first = b.vertices.size();
            b.add_loose_prop(p);
            span(static_cast<uint32_t>(i), first);
        }
        return;
    }
    const tw::Vec3 centre = run.eye + ahead * kShowcaseDistance_m;
    if (which == kShowcaseCreatures || which == kShowcaseCreaturesLeap) {
        // A steed stands taller and longer than a warrior: the row stands further off.
        add_showcase_creatures(b, run.eye + ahead * kShowcaseCreaturesDistance_m, side,
                               which == kShowcaseCreaturesLeap, span);
        return;
    }
    if (which == kShowcaseStair) {
        add_showcase_stair(b, span);
        return;
    }
    const bool stride = which == kShowcaseDressedStride || which == kShowcaseDressedBareStride;
    const bool pets = which == kShowcaseDressed || which == kShowcaseDressedStride;
    const bool dressed = pets || which == kShowcaseDressedBare || which == kShowcaseDressedBareStride;
    for (int i = 0; i < kShowcaseRowLength; ++i) {
        const ShowcaseWarrior& w = kShowcaseWarriors[dressed ? 0 : which - 1][i];
        tw::CombatantState s;
        s.entity_id = 700 + static_cast<uint64_t>(i);
        s.pos = centre + side * (kShowcaseSpacing_m * (static_cast<float>(i) - 0.8f)) - tw::Vec3{0.0f, 0.55f, 0.0f};
        s.yaw = kShowcaseYaw;
        s.custom_class = 1;
        s.main_weapon = w.weapon;
        s.offhand = w.offhand;
        s.martial_flags = w.style_word;
        s.ranged_quiver_count = 12;
        const auto k = static_cast<uint8_t>(i);
        if (stride) tw::cf::gait_phase(s) = kShowcaseStridePhase;
        if (pets) {
            // A pet on each shoulder: the perch slots' species 0-5.
            s.companion_bytes[2] = static_cast<uint8_t>(tw::kPerchPresent | (2 * k) % 6);
            s.companion_bytes[4] = static_cast<uint8_t>(tw::kPerchPresent | (2 * k + 1) % 6);
        }
        const tw::SkeletonPose pose = tw::evaluate_skeleton_pose(s, tw::ReraTuning{});
        tw::SkeletonBodyInputs in{.pose = pose, .state = s, .body_scale = 1.0f,
                                  .bone_colour = {1.0f, 0.25f, 0.15f}, .eye_colour = {0.98f, 0.44f, 0.1f},
                                  .vertex_budget = b.vertex_budget};
        if (dressed) in.cosmetics = {.crown_id = static_cast<uint8_t>(1 + k), .bling_mask = kShowcaseBling[i], .display = true};
        const size_t first = b.vertices.size();
        tw::emit_skeleton_body(b, in, true, false, false);
        span(static_cast<uint32_t>(i), first);
    }
}

// A crypt chamber 10 m ahead of the eye and 7 m below it: a floor, a back
// wall with coping, a side wall, an iron grate, a column, a ramp with
// treads, a chest and a sarcophagus vault and the unsealed exit portal.
// The port town's live records: the tavern with its doorway and a roof half
// burning, the smithy and the townhouse whole.
std::vector<tw::DestructibleBuildingNet> port_records() {
    std::vector<tw::DestructibleBuildingNet> out;
    for (const tw::HubPortBuilding& f : tw::kHubPortBuildings) out.push_back(tw::whole_hub_port_record(f));
    out[0].destructible_word = 640;
    out[0].burning_parts = (1u << 4) | (1u << 10);
    out[0].fire_heat = 80;
    return out;
}

// A row of buildings before the eye: its foot this far ahead and this far
// below the eye, the row's sideways axis and the yaw that turns fronts
// toward the eye.
struct BuildingRow {
    tw::Vec3 side, foot;
    float yaw;
};
BuildingRow building_row(float ahead_m, float below_m) {
    const Run& run = g_run;
    const tw::Vec3 ahead = tw::normalize_or_zero(tw::Vec3{run.look.x - run.eye.x, 0.0f, run.look.z - run.eye.z});
    return {tw::normalize_or_zero(tw::cross(ahead, tw::Vec3{0.0f, 1.0f, 0.0f})),
            run.eye + ahead * ahead_m - tw::Vec3{0.0f, below_m, 0.0f}, tw::atan2_f(-ahead.x, -ahead.z)};
}

// Moves what the batch built since `first` (and the shadow ranges closed
// since `first_range`, and the open one) by `offset`.
void move_built_since(tw::MeshBatch& b, size_t first, size_t first_range, const tw::Vec3& offset) {
    for (size_t i = first; i < b.vertices.size(); ++i) {
        b.vertices[i].pos[0] += offset.x;
        b.vertices[i].pos[1] += offset.y;
        b.vertices[i].pos[2] += offset.z;
    }
    for (size_t i = first_range; i < b.shadow_ranges.size(); ++i) {
        b.shadow_ranges[i].center[0] += offset.x;
        b.shadow_ranges[i].center[1] += offset.y;
        b.shadow_ranges[i].center[2] += offset.z;
    }
    if (b.open_min.x <= b.open_max.x) {
        b.open_min = b.open_min + offset;
        b.open_max = b.open_max + offset;
    }
}

// The run's horizontal look direction, and the point this far along it
// from the eye and this far below it.
tw::Vec3 run_ahead() {
    return tw::normalize_or_zero(tw::Vec3{g_run.look.x - g_run.eye.x, 0.0f, g_run.look.z - g_run.eye.z});
}
tw::Vec3 before_eye(float ahead_m, float drop_m) {
    return g_run.eye + run_ahead() * ahead_m - tw::Vec3{0.0f, drop_m, 0.0f};
}

// What a view built since (first, first_range) is moved by offset and kept
// as one span of this kind, its range closed.
void keep_moved_view(tw::MeshBatch& b, std::vector<tw::DrawnSpan>& spans, tw::DrawnSpanKind kind, size_t first,
                     size_t first_range, const tw::Vec3& offset) {
    move_built_since(b, first, first_range, offset);
    spans.push_back({kind, static_cast<uint32_t>(first), static_cast<uint32_t>(b.vertices.size() - first)});
    b.flush_shadow_range(false, false);
}

// The sea views' spans, each checked against its own triangles.
constexpr uint32_t kSpanSkiff = 24, kSpanGalley = 25, kSpanKrakenArms = 26, kSpanWreck = 27, kSpanKrakenBody = 28;
// The skiff floats where the run's eye stands, its bow toward the run's
// look; the deck eye stands behind its middle at a warrior's eye height.
constexpr uint8_t kHullSkiff = 1, kHullGalley = 2;
constexpr uint64_t kSkiffId = 301, kGalleyId = 302;
constexpr float kDeckEyeHeight_m = 2.2f, kDeckEyeAft_m = 5.2f;
constexpr float kDeckLookAhead_m = 12.0f, kDeckLookDrop_m = 1.8f;
constexpr float kSkiffOarPhase = 0.7f;
// The galley ahead and to the right, turned broadside; the kraken beyond
// it, each arm reaching for the galley's deck.
constexpr float kGalleyAhead_m = 48.0f, kGalleyAside_m = 10.0f, kGalleyTurn = 1.3f;
constexpr float kKrakenBeyond_m = 11.0f, kKrakenReach = 0.8f, kKrakenTipAboveDeck_m = 0.5f;
// The wreck rests ahead of the underwater eye and below it.
constexpr float kWreckAhead_m = 10.0f, kWreckBelow_m = 1.0f;
// The great whale's centre lies this far ahead of the eye, its head toward
// the eye and its jaw a little above the eye's height.
constexpr float kWhaleAhead_m = 24.0f, kWhaleAbove_m = 0.8f, kWhaleLength_m = 30.0f;
constexpr uint32_t kSpanWhale = 30;

struct SeaViews {
    std::vector<tw::ShipState> ships;  // the skiff, then the galley
    tw::RoamingKrakenNet kraken;
    tw::Vec3 eye, look, wind;
};

SeaViews build_sea_views() {
    const Run& run = g_run;
    const tw::Vec3 ahead = tw::normalize_or_zero(tw::Vec3{run.look.x - run.eye.x, 0.0f, run.look.z - run.eye.z});
    const tw::Vec3 side = tw::normalize_or_zero(tw::cross(ahead, tw::Vec3{0.0f, 1.0f, 0.0f}));
    SeaViews v;
    tw::ShipState skiff;
    skiff.ship_id = kSkiffId;
    skiff.hull_class = kHullSkiff;
    skiff.pos = tw::Vec3{run.eye.x, 0.0f, run.eye.z};
    skiff.yaw = tw::atan2_f(-ahead.x, -ahead.z);  // the bow (ship -z) ahead
    skiff.oar_phase = kSkiffOarPhase;
    skiff.flags = tw::shipf::kFlagOarsOut;
    skiff.sail_state = tw::shipf::kSailFull;
    tw::ShipState galley;
    galley.ship_id = kGalleyId;
    galley.hull_class = kHullGalley;
    galley.pos = skiff.pos + ahead * kGalleyAhead_m + side * kGalleyAside_m;
    galley.yaw = skiff.yaw + kGalleyTurn;
    galley.sail_state = tw::shipf::kSailFull;
    v.ships = {skiff, galley};
    v.kraken.visible = 1;
    v.kraken.position = galley.pos + side * kKrakenBeyond_m;
    v.kraken.heading = tw::atan2_f(side.x, side.z);
    const float galley_deck = tw::ship_deck_spec(kHullGalley).deck_y_m;
    for (tw::KrakenTentacleNet& t : v.kraken.tentacles) {
        t.reach = kKrakenReach;
        t.target_ship_id = kGalleyId;
        t.tip = galley.pos + tw::Vec3{0.0f, galley_deck + kKrakenTipAboveDeck_m, 0.0f};
    }
    v.eye = skiff.pos - ahead * kDeckEyeAft_m +
            tw::Vec3{0.0f, tw::ship_deck_spec(kHullSkiff).deck_y_m + kDeckEyeHeight_m, 0.0f};
    v.look = v.eye + ahead * kDeckLookAhead_m - tw::Vec3{0.0f, kDeckLookDrop_m, 0.0f};
    v.wind = side;  // abeam: the sails fill
    return v;
}
const SeaViews& sea_views() {
    static const SeaViews v = build_sea_views();
    return v;
}

// The skiff, the galley, the kraken's body and its arms, each a span of its own.
void add_sea_views(tw::MeshBatch& b, std::vector<tw::DrawnSpan>& spans) {
    const SeaViews& sea = sea_views();
    const float t = static_cast<float>(g_run.moment);
    const auto span = [&](uint32_t kind, size_t first) {
        spans.push_back({static_cast<tw::DrawnSpanKind>(kind), static_cast<uint32_t>(first),
                         static_cast<uint32_t>(b.vertices.size() - first)});
    };
    for (size_t i = 0; i < sea.ships.size(); ++i) {
        const size_t first = b.vertices.size();
        tw::add_snapshot_ships(b, {sea.ships[i]}, t, sea.wind, kSkiffId);
        span(i == 0 ? kSpanSkiff : kSpanGalley, first);
    }
    // The kraken's whirl and body come before its arms: the same record
    // without arms tells where the arms begin.
    tw::RoamingKrakenNet armless = sea.kraken;
    for (tw::KrakenTentacleNet& arm : armless.tentacles) arm.joints = 0;
    tw::MeshBatch body;
    tw::add_roaming_kraken(body, armless, sea.ships, t);
    const size_t first = b.vertices.size();
    {
        tw::MeshBatch::ScopedShadowRange range(b, false, false);
        tw::add_roaming_kraken(b, sea.kraken, sea.ships, t);
    }
    const size_t arms = std::min(first + body.vertices.size(), b.vertices.size());
    spans.push_back({static_cast<tw::DrawnSpanKind>(kSpanKrakenBody), static_cast<uint32_t>(first),
                     static_cast<uint32_t>(arms - first)});
    span(kSpanKrakenArms, arms);
}

// Appends `part`'s triangles moved by `offset` as a span of their own.
void append_moved(tw::MeshBatch& b, const tw::MeshBatch& part, const tw::Vec3& offset, uint32_t kind,
                  std::vector<tw::DrawnSpan>& spans) {
    const size_t first = b.vertices.size();
    b.vertices.insert(b.vertices.end(), part.vertices.begin(), part.vertices.end());
    for (size_t i = first; i < b.vertices.size(); ++i) {
        b.vertices[i].pos[0] += offset.x;
        b.vertices[i].pos[1] += offset.y;
        b.vertices[i].pos[2] += offset.z;
    }
    spans.push_back({static_cast<tw::DrawnSpanKind>(kind), static_cast<uint32_t>(first),
                     static_cast<uint32_t>(b.vertices.size() - first)});
    b.flush_shadow_range(false, false);
}

// The hub's first wreck site, moved before the run's eye.
void add_wreck_view(tw::MeshBatch& b, std::vector<tw::DrawnSpan>& spans) {
    const Run& run = g_run;
    tw::IslandBiome biome{};
    uint64_t seed = 0;
    static std::vector<tw::procgen::SunkenWreckSite> sites;
    if (!tw::sunken_wreck_params(tw::ArenaId::GraveyardHub, tw::IslandBiome::HomeFjord, 0, biome, seed)) return;
    tw::procgen::generate_sunken_wrecks(tw::ArenaId::GraveyardHub, biome, seed, sites);
    if (sites.empty()) return;
    const tw::procgen::SunkenWreckSite& site = sites.front();
    const tw::Vec3 ahead = tw::normalize_or_zero(tw::Vec3{run.look.x - run.eye.x, 0.0f, run.look.z - run.eye.z});
    const tw::Vec3 offset = run.eye + ahead * kWreckAhead_m - tw::Vec3{0.0f, kWreckBelow_m, 0.0f} - site.position;
    tw::MeshBatch part;
    tw::add_sunken_wreck(part, site);
    append_moved(b, part, offset, kSpanWreck, spans);
}

// A great whale ahead of the run's eye, swimming at it, its opening 1 or 0.
void add_whale_view(tw::MeshBatch& b, bool open, std::vector<tw::DrawnSpan>& spans) {
    const Run& run = g_run;
    const tw::Vec3 ahead = tw::normalize_or_zero(tw::Vec3{run.look.x - run.eye.x, 0.0f, run.look.z - run.eye.z});
    tw::procgen::GreatWhaleInstance whale;
    whale.id = 1;
    whale.length = kWhaleLength_m;
    whale.pos = run.eye + ahead * kWhaleAhead_m + tw::Vec3{0.0f, kWhaleAbove_m, 0.0f};
    whale.rot = tw::Quat::from_yaw_pitch_roll(tw::atan2_f(ahead.x, ahead.z), 0.0f, 0.0f);  // the head (-z) at the eye
    whale.blow = open ? 1.0f : 0.0f;
    static std::vector<tw::GpuVertex> verts;
    verts.clear();
    tw::build_great_whale_mesh(whale, verts);
    const size_t first = b.vertices.size();
    b.append_cached_range(verts, whale.pos, tw::kGreatWhaleBoundShare * whale.length, false, true);
    spans.push_back({static_cast<tw::DrawnSpanKind>(kSpanWhale), static_cast<uint32_t>(first),
                     static_cast<uint32_t>(b.vertices.size() - first)});
    b.flush_shadow_range(false, false);
}

tw::ProcgenLayout showcase_chamber() {
    const Run& run = g_run;
    const tw::Vec3 ahead = tw::normalize_or_zero(tw::Vec3{run.look.x - run.eye.x, 0.0f, run.look.z - run.eye.z});
    const tw::Vec3 side = tw::normalize_or_zero(tw::cross(ahead, tw::Vec3{0.0f, 1.0f, 0.0f}));
    const tw::Vec3 c = run.eye + ahead * 10.0f - tw::Vec3{0.0f, 7.0f, 0.0f};
    const tw::Quat turn = tw::Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, tw::atan2_f(ahead.x, ahead.z));
    tw::ProcgenLayout l;
    l.desc.kind = 1;
    const auto volume = [&](const tw::Vec3& at, const tw::Vec3& half, const tw::Vec3& colour) -> tw::ProcgenVolume& {
        tw::ProcgenVolume v;
        v.center = at;
        v.half_extents = half;
        v.color = colour;
        v.rotation = turn;
        l.volumes.push_back(v);
        return l.volumes.back();
    };
    // Pale walls against the night sea, a dark floor against the lit hill.
    const tw::Vec3 stone{0.70f, 0.66f, 0.72f};
    volume(c - tw::Vec3{0.0f, 0.2f, 0.0f}, {5.0f, 0.2f, 5.0f}, {0.06f, 0.05f, 0.05f}).walkable = 1;
    tw::ProcgenVolume& back = volume(c + ahead * 5.0f + tw::Vec3{0.0f, 1.5f, 0.0f}, {5.0f, 1.5f, 0.3f}, stone);
    back.is_wall = 1;
    back.coping = 1;
    volume(c - side * 5.0f + tw::Vec3{0.0f, 1.5f, 0.0f}, {0.3f, 1.5f, 5.0f}, stone).is_wall = 1;
    tw::ProcgenVolume& grate = volume(c + side * 4.0f + ahead * 1.0f + tw::Vec3{0.0f, 1.2f, 0.0f}, {0.1f, 1.2f, 1.2f}, stone);
    grate.skip_when_open = 1;
    volume(c - side * 3.5f + ahead * 3.5f + tw::Vec3{0.0f, 1.5f, 0.0f}, {0.4f, 1.5f, 0.4f}, stone).obstacle_kind =
        tw::ArenaObstacleKind::Column;
    tw::ProcgenVolume& ramp = volume(c + side * 2.5f - ahead * 2.0f + tw::Vec3{0.0f, 0.4f, 0.0f}, {0.9f, 0.1f, 2.0f}, stone);
    ramp.is_ramp = 1;
    ramp.ramp_low_y = c.y, ramp.ramp_high_y = c.y + 0.8f;
    ramp.ramp_dir = ahead;
    ramp.ramp_length = 4.0f;
    for (uint8_t kind : {7, 6}) {
        tw::ChamberNode vault;
        vault.id = kind;
        vault.kind = kind;
        vault.center = c - side * (kind == 7 ? 1.5f : -0.5f) - ahead * 1.5f;
        l.chambers.push_back(vault);
    }
    l.exit_portal_pos = c + ahead * 3.8f;
    return l;
}

// The arrival chamber of the level the server generates for the lift's
// first depth (an Earth crypt of kind 1, depth 1, palette 0, variant 1) from
// a fixed seed: the chamber round the arrival point, its floor, walls and
// brazier, without its ceiling and the wall toward the eye (the check needs
// the camera clear of what it looks at), moved kLiftAhead_m ahead of the eye
// and kLiftDrop_m below it.
constexpr uint64_t kLiftLevelSeed = 0x5EED11F7ull;
constexpr float kLiftAhead_m = 16.0f, kLiftDrop_m = 4.0f, kLiftExitBehind_m = 30.0f;
constexpr float kLiftWallReach_m = 0.5f;  // past the chamber's half size: its own walls
constexpr float kLiftFlameUp_m = 1.3f;    // a brazier's flame above its foot
constexpr uint8_t kLiftLevelKind = 1, kLiftLevelDepth = 1, kLiftLevelPalette = 0, kLiftLevelVariant = 1;
tw::ProcgenLayout lift_first_depth() {
    tw::ProcgenDesc desc =
        tw::default_procgen_for_arena(tw::ArenaId::DungeonEarth, kLiftLevelSeed, tw::ProcgenKind::CryptDungeon);
    desc.kind = kLiftLevelKind;
    desc.depth = kLiftLevelDepth;
    desc.palette = kLiftLevelPalette;
    desc.variant = kLiftLevelVariant;
    const tw::ProcgenLayout level = tw::generate_procgen_layout(desc);
    const int arrival = level.find_chamber_at(level.spawn_pos);
    tw::ProcgenLayout l;
    l.desc = level.desc;
    if (arrival < 0) return l;
    const tw::ChamberNode& room = level.chambers[static_cast<size_t>(arrival)];
    // 1. The chamber's own pieces; the run looks along -z, so the eye's side is +z.
    const auto inside = [&](const tw::Vec3& p) {
        return std::fabs(p.x - room.center.x) <= room.half_extents.x + kLiftWallReach_m &&
               std::fabs(p.z - room.center.z) <= room.half_extents.z + kLiftWallReach_m;
    };
    for (const tw::ProcgenVolume& v : level.volumes) {
        const bool eye_side = v.is_wall != 0 && v.center.z - room.center.z > 0.5f * room.half_extents.z;
        if (inside(v.center) && v.is_ceiling == 0 && !eye_side) l.volumes.push_back(v);
    }
    for (const tw::Vec3& t : level.torch_points)
        if (level.find_chamber_at(t) == arrival) l.torch_points.push_back(t);
    l.chambers = {room};
    l.spawn_pos = level.spawn_pos;
    // 2. Moved before the eye.
    const tw::Vec3 ahead = tw::normalize_or_zero(tw::Vec3{g_run.look.x - g_run.eye.x, 0.0f, g_run.look.z - g_run.eye.z});
    const tw::Vec3 d = g_run.eye + ahead * kLiftAhead_m - tw::Vec3{0.0f, kLiftDrop_m, 0.0f} - room.center;
    for (tw::ProcgenVolume& v : l.volumes) {
        v.center += d;
        v.ramp_low_y += d.y;
        v.ramp_high_y += d.y;
    }
    tw::ChamberNode& moved = l.chambers.front();
    moved.center += d;
    moved.floor_y += d.y;
    moved.ceiling_y += d.y;
    for (tw::Vec3& t : l.torch_points) t += d;
    l.spawn_pos += d;
    // The level's exit lies chambers away: behind the eye, out of the picture.
    l.exit_portal_pos = g_run.eye - ahead * kLiftExitBehind_m;
    l.boss_spawn_pos = l.exit_portal_pos;
    l.void_floor_y += d.y;
    return l;
}
const tw::ProcgenLayout& lift_level() {
    static const tw::ProcgenLayout level = lift_first_depth();
    return level;
}

// The centre of swatch i of the board before the run's eye, and the
// board's side and up directions.
struct SwatchFrame {
    tw::Vec3 centre, side, up, toward_eye;
};
SwatchFrame swatch_frame(size_t i) {
    const Run& run = g_run;
    const tw::Vec3 ahead = tw::normalize_or_zero(run.look - run.eye);
    SwatchFrame f;
    f.side = tw::normalize_or_zero(tw::cross(ahead, tw::Vec3{0.0f, 1.0f, 0.0f}));
    f.up = tw::cross(f.side, ahead);
    f.toward_eye = ahead * -1.0f;
    const int rows = (static_cast<int>(run.swatches.size()) + kSwatchColumns - 1) / kSwatchColumns;
    const float col = static_cast<float>(static_cast<int>(i) % kSwatchColumns) - 0.5f * (kSwatchColumns - 1);
    const float row = 0.5f * static_cast<float>(rows - 1) - static_cast<float>(static_cast<int>(i) / kSwatchColumns);
    f.centre = run.eye + ahead * kSwatchAhead_m + f.side * (col * kSwatchPitch_m) + f.up * (row * kSwatchPitch_m);
    return f;
}

// Every swatch of the board, in its own colour or its reference colour.
void add_swatch_board(tw::MeshBatch& b, bool reference) {
    const float h = 0.5f * kSwatchSide_m;
    for (size_t i = 0; i < g_run.swatches.size(); ++i) {
        const SwatchFrame f = swatch_frame(i);
        const Swatch& s = g_run.swatches[i];
        const size_t first = b.vertices.size();
        b.push_quad(f.centre - f.side * h - f.up * h, f.centre + f.side * h - f.up * h, f.centre + f.side * h + f.up * h,
                    f.centre - f.side * h + f.up * h, f.toward_eye, reference ? s.reference : s.colour, kSwatchMaterial);
        for (size_t k = first; k < b.vertices.size(); ++k)
            for (float& c : b.vertices[k].local_pos) c = 0.0f;
    }
    b.flush_shadow_range(false, false);
}

// Which eye a variant is drawn from: the run's, the skiff's deck, or over the water.
int eye_of(const Variant& v) {
    if (v.chest != 0) return 7;
    if (v.studio != 0) return 8;
    if (v.stairwell != 0) return 9;
    if (v.on_road) return 10;
    if (v.altar != 0) return 11;
    return v.deck_eye ? 1 : v.combat_eye ? 2 : v.mends != 0 ? 3 : v.leak != 0 ? 4 : v.flora != 0 ? 5 : v.raid ? 6 : 0;
}

// The combat views: an eye 1.7 m over the hub's open water west of the
// harbour, looking west and down at the water 2 m ahead; the body falls in
// there, the blades clash 0.6 m over the water beside it.
constexpr float kHubWater_m = -0.35f;
constexpr tw::Vec3 kCombatEye{-112.0f, kHubWater_m + 1.7f, -6.0f};
constexpr tw::Vec3 kCombatAhead{-1.0f, 0.0f, 0.0f};
constexpr float kFallAhead_m = 2.0f;
constexpr float kClashOverWater_m = 0.6f, kClashAside_m = 0.5f, kClashBeyond_m = 0.3f;
constexpr double kFallBefore_s = 0.9, kClashBefore_s = 0.1;
constexpr float kFrameStep_s = 1.0f / 60.0f;
struct CombatViews {
    tw::Vec3 eye, look, fall, clash;
};
CombatViews combat_views() {
    const tw::Vec3 side = tw::normalize_or_zero(tw::cross(kCombatAhead, tw::Vec3{0.0f, 1.0f, 0.0f}));
    CombatViews c;
    c.eye = kCombatEye;
    c.fall = tw::Vec3{kCombatEye.x, kHubWater_m, kCombatEye.z} + kCombatAhead * kFallAhead_m;
    c.look = c.fall;
    c.clash = c.fall + side * kClashAside_m + kCombatAhead * kClashBeyond_m + tw::Vec3{0.0f, kClashOverWater_m, 0.0f};
    return c;
}

// One combat event through the client's presentation, at the client clock
// `clock`, into the frame's own pools, ripple ring and dust pulse.
void present_event(tw::CombatEventKind kind, const tw::Vec3& at, double clock, uint64_t own_actor = 0) {
    Run& r = g_run;
    static tw::ClientSession session;
    static tw::CombatPresentation presentation;
    session.welcomed = true;
    session.entity_id = own_actor;  // the session's own warrior set the event off (none when 0)
    session.tuning.arena = tw::ArenaId::GraveyardHub;
    session.clock = clock;
    presentation.pools = &r.world.fx.particles;
    presentation.ripples = &r.world.fx.ripples;
    presentation.rumble_dust = &r.world.fx.dust_pulse;
    tw::CombatFrameContext ctx;
    ctx.listener = r.view_eye;
    ctx.lights = &r.world.fx.lights;
    tw::CombatEventMsg e;
    e.kind = kind;
    e.pos = at;
    e.actor_id = own_actor;
    tw::handle_combat_event(presentation, session, ctx, e);
    presentation.sounds.clear();
    presentation.blips.clear();
}

// The moment of the combat views: the pools aged frame by frame (the
// frame's own step) over the 0.9 s since the fall, in both; in "combat" the
// fall comes before them and the clash 0.1 s before the moment. The
// generator is set back afterwards, so that the frame's own particles (the
// warriors' footfall dust) draw the same numbers in both and the two
// pictures differ by the events alone.
void stage_combat(const Variant& v, const tw::WorldFrameInputs& in, double t) {
    Run& r = g_run;
    tw::ParticlePools& pools = r.world.fx.particles;
    const uint32_t draws = pools.rng.state;
    const CombatViews c = combat_views();
    tw::SparkFloor floor{in.arena, in.biome, in.region_seed, in.layout, in.buildings};
    const auto age = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kFrameStep_s + 0.5); ++i)
            pools.step(kFrameStep_s, tw::spark_floor_y, &floor);
    };
    if (v.combat) present_event(tw::CombatEventKind::WaterSplash, c.fall, t - kFallBefore_s);
    age(kFallBefore_s - kClashBefore_s);
    if (v.combat) present_event(tw::CombatEventKind::BladeClash, c.clash, t - kClashBefore_s);
    age(kClashBefore_s);
    pools.rng.state = draws;
}

// The torch pair: the own warrior (on the hub's west slope, the hill rising
// to its left) holds a burning skull low at its right side, or none, and the
// row's first warrior (the extras' fire-pot bearer, its pot out here) stands
// still just up the slope to its left, where the skull's fire throws its
// shadow up the hill face behind it. No other loose prop and no projectile
// lights the place. (No record carries a lit hand torch; a burning skull
// lifted in the hand is the nearest thing to one.)
constexpr uint8_t kPropSkull = 1, kPropSkullAblaze = 0x01;
constexpr uint64_t kTorchSkullId = 7101;
constexpr tw::Vec3 kTorchSkullFromOwn{0.82f, 0.3f, 0.22f};  // its light 0.2 m higher
constexpr tw::Vec3 kTorchNeighbourAt{-0.4f, 0.0f, 0.3f};  // from the own warrior
constexpr float kTorchNeighbourYaw = 0.4f;
constexpr uint32_t kTorchNeighbourSpan = 0, kTorchOthersSpan = 1;
constexpr float kOwnTorchRadius_m = 14.5f, kOwnTorchReach_m = 2.0f;  // the burning skull's light

tw::Vec3 torch_neighbour_position(const tw::hub_scene::HubScene& scene) {
    tw::Vec3 p = scene.spawn + kTorchNeighbourAt;
    p.y = tw::hub_scene::floor_at(scene, p.x, p.z);
    return p;
}

void stage_torch_pair(tw::hub_scene::HubScene& scene, bool lit) {
    for (tw::TimedSnapshot* ts : {&scene.previous, &scene.drawn}) {
        std::vector<tw::CombatantState>& c = ts->snapshot.combatants;
        if (c.size() < 2) return;
        c[0].carry_kind = 0;
        c[1].carry_kind = 0;
        c[1].pos = torch_neighbour_position(scene);
        c[1].vel = {};
        c[1].yaw = kTorchNeighbourYaw;
        ts->snapshot.loose_props.clear();
        if (!lit) continue;
        tw::LoosePropNet skull;
        skull.id = kTorchSkullId;
        skull.kind = kPropSkull;
        skull.flags = kPropSkullAblaze;
        skull.pos = c[0].pos + kTorchSkullFromOwn;
        skull.half_extents = {0.11f, 0.12f, 0.13f};
        ts->snapshot.loose_props.push_back(skull);
    }
}

// The torch variants' record: every point-shadow proxy's triangles (the
// neighbour's apart from the rest) at the frame's camera, in the capture
// format, and where each shadow slot's light stands.
void write_torch_capture(const Variant& v, int w, int h) {
    Run& r = g_run;
    const tw::WorldFrameState& s = r.world;
    const tw::MeshBatch& b = s.batch;
    const tw::Vec3 at = torch_neighbour_position(r.scene);
    size_t nearest = b.shadow_proxy_ranges.size();
    float best = 1e30f;
    for (size_t i = 0; i < b.shadow_proxy_ranges.size(); ++i) {
        const tw::Vec3 d = b.shadow_proxy_ranges[i].center - at;
        const float d2 = d.x * d.x + d.z * d.z;
        if (d2 < best) best = d2, nearest = i;
    }
    std::vector<uint8_t> out;
    const auto put = [&out](const void* p, size_t n) {
        const auto* c = static_cast<const uint8_t*>(p);
        out.insert(out.end(), c, c + n);
    };
    const auto put_u32 = [&put](uint32_t x) { put(&x, sizeof x); };
    put("TWMS", 4);
    put_u32(static_cast<uint32_t>(w));
    put_u32(static_cast<uint32_t>(h));
    put(s.matrices.view_proj.m.data(), sizeof(float) * 16);
    put_u32(static_cast<uint32_t>(b.shadow_proxy_ranges.size()));
    for (size_t i = 0; i < b.shadow_proxy_ranges.size(); ++i) {
        const tw::ShadowProxyRange& pr = b.shadow_proxy_ranges[i];
        const size_t end = std::min<size_t>(static_cast<size_t>(std::max(pr.first_vertex, 0)) +
                                                static_cast<size_t>(std::max(pr.vertex_count, 0)),
                                            std::min(b.shadow_proxy_vertices.size(), tw::kShadowProxyVertexCap));
        const size_t first = std::min<size_t>(static_cast<size_t>(std::max(pr.first_vertex, 0)), end);
        const size_t count = (end - first) - (end - first) % 3;
        put_u32(i == nearest ? kTorchNeighbourSpan : kTorchOthersSpan);
        put_u32(static_cast<uint32_t>(count));
        for (size_t k = first; k < first + count; ++k) put(b.shadow_proxy_vertices[k].pos, sizeof(float) * 3);
    }
    std::string err;
    const std::string path = r.out + "_" + v.name + "_proxies.bin";
    if (!tw::platform_io::write_file_atomic(path, out.data(), out.size(), tw::platform_io::kPlainFileMode, &err)) {
        std::fprintf(stderr, "[world-scene] %s was not written %s\n", path.c_str(), err.c_str());
        r.failed = true;
    }
    const auto mm = [](float m) { return std::lround(m * 1000.0f); };
    std::printf("[world-scene] torch_neighbour x_mm=%ld y_mm=%ld z_mm=%ld\n", mm(at.x), mm(at.y), mm(at.z));
    const tw::Vec3 own = r.scene.drawn.snapshot.combatants.front().pos;
    const tw::LightManager& lights = s.fx.lights;
    for (int k = 0; k < lights.active_slot_count(); ++k) {
        const tw::ShadowAtlasSlot& sl = lights.slots()[static_cast<size_t>(k)];
        if (sl.light_index < 0 || static_cast<size_t>(sl.light_index) >= lights.lights().size()) continue;
        const tw::DynamicLight& l = lights.lights()[static_cast<size_t>(sl.light_index)];
        const bool torch = l.radius == kOwnTorchRadius_m && tw::length(l.position - own) < kOwnTorchReach_m;
        std::printf("[world-scene] %s_slot%d x_mm=%ld y_mm=%ld z_mm=%ld range_mm=%ld own_torch=%d\n", v.name, k,
                    mm(sl.light_pos.x), mm(sl.light_pos.y), mm(sl.light_pos.z), mm(sl.light_range), torch ? 1 : 0);
    }
}

// The see-through board: upright, square to the line of sight from the eye
// to the camera's focus, centred on it this share of the way along.
constexpr float kBoardAlong = 0.45f, kBoardHalfWidth_m = 0.8f, kBoardHalfHeight_m = 0.6f;
constexpr tw::Vec3 kBoardColour{0.95f, 0.18f, 0.85f};
constexpr uint32_t kSpanBoard = 29;

void add_see_through_board(tw::MeshBatch& b, std::vector<tw::DrawnSpan>& spans) {
    const tw::CameraPose& pose = g_run.world.pose;
    const tw::Vec3 ray = pose.focus - pose.eye;
    const tw::Vec3 centre = pose.eye + ray * kBoardAlong;
    const tw::Vec3 toward = tw::normalize_or_zero(tw::Vec3{-ray.x, 0.0f, -ray.z});
    const tw::Vec3 side = tw::normalize_or_zero(tw::cross(tw::Vec3{0.0f, 1.0f, 0.0f}, toward)) * kBoardHalfWidth_m;
    const tw::Vec3 up{0.0f, kBoardHalfHeight_m, 0.0f};
    const size_t first = b.vertices.size();
    b.push_quad(centre - side - up, centre + side - up, centre + side + up, centre - side + up, toward, kBoardColour,
                kSwatchMaterial);
    for (size_t k = first; k < b.vertices.size(); ++k)
        for (float& c : b.vertices[k].local_pos) c = 0.0f;
    spans.push_back({static_cast<tw::DrawnSpanKind>(kSpanBoard), static_cast<uint32_t>(first),
                     static_cast<uint32_t>(b.vertices.size() - first)});
    b.flush_shadow_range(false, false);
    const auto mm = [](float m) { return std::lround(m * 1000.0f); };
    std::printf("[world-scene] board focus_valid=%d eye_x_mm=%ld eye_y_mm=%ld eye_z_mm=%ld focus_x_mm=%ld "
                "focus_y_mm=%ld focus_z_mm=%ld centre_x_mm=%ld centre_y_mm=%ld centre_z_mm=%ld side_x_mm=%ld "
                "side_z_mm=%ld up_mm=%ld\n",
                pose.focus_valid ? 1 : 0, mm(pose.eye.x), mm(pose.eye.y), mm(pose.eye.z), mm(pose.focus.x),
                mm(pose.focus.y), mm(pose.focus.z), mm(centre.x), mm(centre.y), mm(centre.z), mm(side.x), mm(side.z),
                mm(up.y));
}


// The mends row: an eye 1.8 m over the flat top of the hub's hill,
// looking north (-z) at six warriors standing in a row 4.5 m ahead, their
// backs to it but for the sling carrier and the thrall, which face it. The own warrior stands
// behind the eye, out of the picture. Each warrior is a crafted record the
// combatant pass draws as it draws the server's.
constexpr float kMendsEyeX = -62.0f, kMendsEyeZ = -26.0f, kMendsEyeHeight_m = 1.8f;
constexpr float kMendsRowAhead_m = 4.5f, kMendsSpacing_m = 1.05f, kMendsLookHeight_m = 0.9f;
constexpr float kMendsOwnBehind_m = 3.0f;
constexpr float kFacingAway = 0.0f, kFacingEye = tw::kPi;
enum MendsWarrior : int {
    kMendsStandard, kMendsDowned, kMendsBow, kMendsSling, kMendsShafts, kMendsThrall, kMendsWarriorCount
};
constexpr const char* kMendsNames[kMendsWarriorCount] = {"standard", "downed", "bow", "sling", "shafts", "thrall"};
constexpr uint8_t kMendsPetSpecies = 0;          // the perch slot's species 0
constexpr uint8_t kMendsReviveShare = 128;       // half way through the revive
constexpr uint8_t kMendsQuiverArrows = 12;
constexpr uint8_t kMendsStuckArrows = 4;
constexpr uint8_t kMendsGraftLevel = tw::cf::kThrallMark | (1u << 1);  // the soul glow and the breastplate (3)
constexpr size_t kMendsCombatants = 1 + kMendsWarriorCount;
constexpr uint64_t kMendsOutlawPlayer = 7001;  // the shafts carrier's player, an outlaw when staged

tw::Vec3 mends_eye_ground() {
    return {kMendsEyeX, tw::hub_scene::floor_at(g_run.scene, kMendsEyeX, kMendsEyeZ), kMendsEyeZ};
}
tw::Vec3 mends_warrior_at(int k) {
    const float x = kMendsEyeX + kMendsSpacing_m * (static_cast<float>(k) - 0.5f * (kMendsWarriorCount - 1));
    const float z = kMendsEyeZ - kMendsRowAhead_m;
    return {x, tw::hub_scene::floor_at(g_run.scene, x, z), z};
}

// The k-th warrior of the row, with its value (staged) or without it.
tw::CombatantState mends_warrior(tw::CombatantState c, int k, bool staged) {
    c.pos = mends_warrior_at(k);
    c.vel = {};
    // The breastplate and the pouch (on the belt's front) face the eye.
    c.yaw = k == kMendsThrall || k == kMendsSling ? kFacingEye : kFacingAway;
    c.custom_class = 1;  // a custom build keeps the weapon its record names
    // A dagger held low: it keeps clear of the back and the belt, where the
    // quiver and the pouch of a bow or sling in its place are drawn.
    c.main_weapon = tw::kWeaponOssuaryDagger;
    c.offhand = 0;
    c.carry_kind = 0;
    c.blazing_skull_s = 0;
    switch (k) {
        case kMendsStandard: tw::cf::set_war_standard(c, staged); break;
        case kMendsDowned:
            // Downed, its pet on the shoulder perch: the pet leaves the perch
            // and circles the body only while a companion revive runs.
            c.phase = tw::CombatPhase::Downed;
            c.companion_bytes[2] = static_cast<uint8_t>(tw::kPerchPresent | kMendsPetSpecies);
            tw::cf::set_revive_kind(c, staged ? tw::cf::kReviveCompanion : tw::cf::kReviveNone);
            tw::cf::set_revive_progress(c, staged ? kMendsReviveShare : 0);
            break;
        case kMendsBow:
        case kMendsSling:
            if (staged) c.main_weapon = k == kMendsBow ? tw::kWeaponSkirmishShortbow : tw::kWeaponBalearicBoneSling;
            c.ranged_quiver_count = kMendsQuiverArrows;
            break;
        case kMendsShafts:
            c.stuck_arrow_count = staged ? kMendsStuckArrows : 0;
            tw::cf::stuck_arrow_flags(c) = staged ? tw::cf::kStuckInBack : 0;
            // A player's warrior, listed as an outlaw in the staged snapshot.
            c.player_id = kMendsOutlawPlayer;
            tw::cf::status_flags(c) &= static_cast<uint8_t>(~tw::cf::kStatusBot);
            break;
        case kMendsThrall: tw::cf::thrall_plating(c) = staged ? kMendsGraftLevel : 0; break;
        default: break;
    }
    return c;
}

// The thrall of the mends row in an iron helmet and a crown, showing its
// cosmetics (staged) or not.
constexpr uint8_t kMendsCrownId = 1;
void stage_mends_head(tw::hub_scene::HubScene& scene, bool staged) {
    for (tw::TimedSnapshot* ts : {&scene.previous, &scene.drawn}) {
        std::vector<tw::CombatantState>& c = ts->snapshot.combatants;
        if (c.size() < kMendsCombatants) return;
        tw::CombatantState& thrall = c[1 + kMendsThrall];
        thrall.bone_armor[static_cast<size_t>(tw::BoneId::Skull)] = tw::kArmorIronPlate;
        thrall.worn_armor = static_cast<uint16_t>(1u << static_cast<unsigned>(tw::BoneId::Skull));
        tw::cf::crown_wire_id(thrall) = kMendsCrownId;
        tw::cf::hide_helm_when_safe(thrall) = staged ? 1 : 0;
    }
}

// The shafts carrier of the mends row turned to the eye with a round shield,
// four arrows stuck in the shield (staged) or none.
tw::CombatantState mends_shield_bearer(tw::CombatantState c, bool staged) {
    c.yaw = kFacingEye;
    c.offhand = tw::kOffhandRoundShield;
    c.stuck_arrow_count = staged ? kMendsStuckArrows : 0;
    tw::cf::stuck_arrow_flags(c) = staged ? tw::cf::kStuckInShield : 0;
    return c;
}
// The row's first warrior with a war spear, braced (staged) or held.
tw::CombatantState mends_spearman(tw::CombatantState c, bool staged) {
    c.main_weapon = tw::kWeaponWarSpear;
    tw::cf::stance_flags(c) = staged ? tw::cf::kStanceSpearBrace : 0;
    return c;
}
void stage_mends_shield(tw::hub_scene::HubScene& scene, bool staged) {
    for (tw::TimedSnapshot* ts : {&scene.previous, &scene.drawn}) {
        std::vector<tw::CombatantState>& c = ts->snapshot.combatants;
        if (c.size() < kMendsCombatants) return;
        c[1 + kMendsShafts] = mends_shield_bearer(c[1 + kMendsShafts], staged);
        c[1 + kMendsStandard] = mends_spearman(c[1 + kMendsStandard], staged);
    }
}

// The own warrior of the mends row before the eye, facing it, for its VR
// forearm gauge; the match's full health for the gauge.
constexpr float kVrGaugeAhead_m = 1.2f, kVrGaugeLookHeight_m = 0.9f;
constexpr float kVrGaugeFullHealth = 200.0f, kVrGaugePlainHealth = 100.0f;
tw::Vec3 vr_gauge_warrior_at() { return mends_eye_ground() + tw::Vec3{0.0f, 0.0f, -kVrGaugeAhead_m}; }
void stage_vr_gauge(tw::hub_scene::HubScene& scene) {
    for (tw::TimedSnapshot* ts : {&scene.previous, &scene.drawn}) {
        std::vector<tw::CombatantState>& c = ts->snapshot.combatants;
        if (c.size() < kMendsCombatants) return;
        c[0].pos = vr_gauge_warrior_at();
        c[0].yaw = kFacingEye;
    }
}

// The thrall of the mends row grown and turned side-on, a bot (staged) or a
// player's warrior; and where its skull is drawn, with a radius of a little
// more than the grown skull's half width, in pixels there.
constexpr float kMendsBigScale = 1.8f;
constexpr float kMendsSideOn = 0.5f * tw::kPi;
constexpr float kMendsBigSkullMark_m = 0.12f * kMendsBigScale;
tw::CombatantState mends_big_bot(tw::CombatantState c, bool staged) {
    c.yaw = kMendsSideOn;
    c.pose_rate = kMendsBigScale;
    if (staged) tw::cf::status_flags(c) |= tw::cf::kStatusBot;
    else tw::cf::status_flags(c) &= static_cast<uint8_t>(~tw::cf::kStatusBot);
    return c;
}
void stage_mends_big_bot(tw::hub_scene::HubScene& scene, bool staged) {
    for (tw::TimedSnapshot* ts : {&scene.previous, &scene.drawn}) {
        std::vector<tw::CombatantState>& c = ts->snapshot.combatants;
        if (c.size() < kMendsCombatants) return;
        c[1 + kMendsThrall] = mends_big_bot(c[1 + kMendsThrall], staged);
    }
}
void print_mends_big_skull(const tw::Mat4& view_proj, int w, int h) {
    const std::vector<tw::CombatantState>& c = g_run.scene.drawn.snapshot.combatants;
    if (c.size() < kMendsCombatants) return;
    const tw::SkeletonPose pose = tw::evaluate_skeleton_pose(c[1 + kMendsThrall], tw::ReraTuning{});
    const tw::Vec3 at = pose.bones[static_cast<size_t>(tw::BoneId::Skull)].pos;
    int x = 0, y = 0, rx = 0, ry = 0;
    const bool seen = screen_pixel(view_proj, at, w, h, x, y) &&
                      screen_pixel(view_proj, at + tw::Vec3{kMendsBigSkullMark_m, 0.0f, 0.0f}, w, h, rx, ry);
    std::printf("[world-scene] mends_bigskull seen=%d x=%d y=%d r=%d\n", seen ? 1 : 0, x, y, std::abs(rx - x));
}
// The own warrior's familiar: a ribcage cat (species 3) roaming 1 m before
// the row's middle, toward the eye; the own warrior (player 7002) stands
// 1.3 m east of it, food (reagent 14) on its hotbar or none.
constexpr uint64_t kMendsOwnPlayer = 7002;
constexpr uint8_t kMendsFamiliarSpecies = 3;
constexpr uint16_t kMendsFamiliarId = 1000 + 32 * (kMendsOwnPlayer % 32);
constexpr float kFamiliarBeforeRow_m = 1.0f, kOwnBesideFamiliar_m = 1.3f;
constexpr uint8_t kFamiliarFood = 14;
constexpr size_t kFoodHotbarPlace = 2;
tw::Vec3 mends_familiar_at() {
    const tw::Vec3 row = mends_warrior_at(kMendsWarriorCount / 2);
    const float z = row.z + kFamiliarBeforeRow_m;
    return {kMendsEyeX, tw::hub_scene::floor_at(g_run.scene, kMendsEyeX, z), z};
}
void stage_mends_familiar(tw::hub_scene::HubScene& scene, bool food) {
    const tw::Vec3 pet_at = mends_familiar_at();
    const float own_x = pet_at.x + kOwnBesideFamiliar_m;
    for (tw::TimedSnapshot* ts : {&scene.previous, &scene.drawn}) {
        tw::WorldSnapshotMsg& snap = ts->snapshot;
        if (snap.combatants.size() < kMendsCombatants) return;
        snap.combatants[0].pos = {own_x, tw::hub_scene::floor_at(scene, own_x, pet_at.z), pet_at.z};
        snap.combatants[0].yaw = kFacingEye;
        tw::GroundPetRoamerNet pet;
        pet.id = kMendsFamiliarId;
        pet.owner_id = kMendsOwnPlayer;
        pet.species = kMendsFamiliarSpecies;
        pet.position = pet_at;
        pet.heading = kFacingEye;
        snap.pet_roamers.assign(1, pet);
        snap.hotbar = {};
        if (food) {
            tw::InventoryItem& it = snap.hotbar[kFoodHotbarPlace];
            it.category = tw::kItemCategoryReagent;
            it.subtype = kFamiliarFood;
            it.count = 1;
        }
    }
}

// The own warrior at the account altar's foot (within its 2.8 m), facing
// east toward the altar eye 4.5 m away; seated (seat 3) or standing.
constexpr float kAltarStandX = -85.0f, kAltarStandZ = -23.5f, kFacingEast = -0.5f * tw::kPi;
constexpr uint8_t kAltarSeat = 3;
constexpr uint8_t kSiegeRaiders = 2;
tw::Vec3 altar_stand_ground() {
    return {kAltarStandX, tw::hub_scene::floor_at(g_run.scene, kAltarStandX, kAltarStandZ), kAltarStandZ};
}
void stage_altar(tw::hub_scene::HubScene& scene, bool seated) {
    for (tw::TimedSnapshot* ts : {&scene.previous, &scene.drawn}) {
        std::vector<tw::CombatantState>& c = ts->snapshot.combatants;
        if (c.empty()) return;
        c[0].pos = altar_stand_ground();
        c[0].vel = {};
        c[0].yaw = kFacingEast;
        tw::pose_fields::set_seat(c[0], seated ? kAltarSeat : 0);
    }
}

// The interact key of the session's own warrior through the HUD's chain;
// the shell's steps it takes are recorded, not performed: whether it
// opened the account panel or toggled the steward view, and the feed lines
// it pushed. The place the touch pad reads is the one the shell gives at
// the hub's stations (the altar's zone) or at a fortress's command point,
// the warrior free to interact; whether the fortress is besieged is the
// shell's own test of its session.
bool press_interact(tw::ClientSession& session, bool command_point, std::deque<tw::FeedEntry>& feed) {
    static tw::HeldControls held;
    static int32_t loadout = 1;
    static const bool no_view = false;
    held = tw::HeldControls{};
    bool panel = false;
    tw::WorldInteractApp a{.session = session, .held = held, .loadout_id = loadout, .rts_view = no_view,
                           .steward_view = no_view, .world_map_open = no_view};
    a.touch_interact_place = [&session, command_point](tw::InteractFacts&) {
        tw::input::TouchInteractPlace t;
        const tw::InteractView v = tw::interact_view(session, false);
        t.may_interact = tw::interaction_allowed(v);
        if (t.may_interact) t.account_altar = tw::is_near_account_altar(v.arena, v.self->pos);
        t.command_point = t.may_interact && command_point;
        return t;
    };
    a.can_enter_rts_view = [] { return false; };
    a.enter_rts_view = [] {};
    a.set_account_auth_open = [&panel](bool open) { panel = open; };
    a.close_station_panels = [] {};
    a.release_all_input = [] {};
    a.set_mouse_lock = [](bool) {};
    a.open_command_tome = [](int) {};
    bool steward = false;
    a.set_steward_view = [&steward](bool on) { steward = on; };
    a.fortress_besieged = [&session] {
        tw::g_app.session.current = session.current;
        return tw::interact_siege_active(tw::g_app);
    };
    a.open_market_station = [](bool) {};
    a.open_sea_registrar = [] {};
    a.open_merchant = [] {};
    a.open_lift = [] {};
    a.push_feed = [&feed](const std::string& text, ImVec4 colour) { tw::hud::push_feed_entry(feed, text, colour); };
    tw::trigger_full_gameplay_interact(a);
    std::printf("[world-scene] interact_key panel=%d interact_press=%d steward=%d feed=%zu\n", panel ? 1 : 0,
                static_cast<int>(held.interact_press), steward ? 1 : 0, feed.size());
    return panel;
}

// The interaction prompt over the frame, as the HUD draws it for the own
// warrior (the scene's first combatant) of a session holding the drawn
// snapshot (its box over the anchor and its banner at the bottom centre);
// prints the prompt chosen and where its anchor falls.
void draw_prompt_overlay(const Variant& v, int w, int h) {
    Run& r = g_run;
    static tw::ClientSession session;
    static const tw::input::Keymap keymap;
    const std::vector<tw::CombatantState>& c = r.scene.drawn.snapshot.combatants;
    if (c.empty()) return;
    session.welcomed = true;
    session.tuning.arena = tw::ArenaId::GraveyardHub;
    session.player_id = kMendsOwnPlayer;
    session.entity_id = c[0].entity_id;
    session.current.held = true;
    session.current.snapshot = r.scene.drawn.snapshot;
    session.pred.valid = true;
    session.pred.state = c[0];
    bool interact_shown = false, pickup_shown = false;
    tw::HudFeedApp app{session, keymap, interact_shown, pickup_shown};
    app.mouse_locked = true;
    app.client_clock = r.moment;
    app.view_proj = r.world.matrices.view_proj;
    std::deque<tw::FeedEntry> feed;
    if (v.siege != 0) {
        session.tuning.arena = tw::ArenaId::GuildFortress;
        session.current.snapshot.has_personal_island = 1;
        session.current.snapshot.personal_island.intruder_count =
            v.siege == kStaged ? kSiegeRaiders : 0;
    }
    if (v.altar != 0 || v.siege != 0) app.account_auth_open = press_interact(session, v.siege != 0, feed);
    const tw::hud::InteractionPrompt prompt = tw::hud::choose_interaction_prompt(tw::gather_prompt_facts(app));
    int x = 0, y = 0;
    const bool seen = prompt.anchored && screen_pixel(app.view_proj, prompt.anchor, w, h, x, y);
    std::printf("[world-scene] %s_prompt seen=%d x=%d y=%d text=%s\n", v.name, seen ? 1 : 0, x, y, prompt.text.c_str());
    tw::imgui_glue::new_frame(w, h, 1.0 / 60.0, 1.0f);
    tw::draw_play_prompts(app, static_cast<float>(w), static_cast<float>(h));
    if (!feed.empty()) {
        const tw::hud::HudFrame f = tw::hud::begin_hud_frame(ImVec2(static_cast<float>(w), static_cast<float>(h)), true,
                                                             session.tuning.arena, r.moment);
        tw::hud::draw_event_feed(f, feed, tw::hud::kFeedTopWithoutQa);
    }
    tw::imgui_glue::render();
}

// The HUD's vitals column over the frame, as the HUD draws it for the own
// warrior of a session holding the drawn snapshot: the viewer's combatant
// of a server's snapshot, else the scene's first. Prints the stamina the
// column reads and the stamina bar's box when full.
void draw_vitals_overlay(int w, int h) {
    Run& r = g_run;
    static tw::ClientSession session;
    static const tw::input::Keymap keymap;
    const std::vector<tw::CombatantState>& c = r.scene.drawn.snapshot.combatants;
    const tw::CombatantState* own = c.empty() ? nullptr : &c[0];
    for (const tw::CombatantState& s : c)
        if (r.server_snapshot && s.entity_id == r.server_viewer) own = &s;
    if (own == nullptr) return;
    session.welcomed = true;
    session.entity_id = own->entity_id;
    session.current.held = true;
    session.current.snapshot = r.scene.drawn.snapshot;
    session.pred.valid = true;
    session.pred.state = *own;
    bool interact_shown = false, pickup_shown = false;
    tw::HudFeedApp app{session, keymap, interact_shown, pickup_shown};
    const tw::hud::VitalsInputs in = tw::vitals_inputs(app, *own, static_cast<float>(w), static_cast<float>(h));
    const tw::hud::BarBox bar = tw::hud::stamina_bar_box(in.width, in.height, in.bottom_inset);
    std::printf("[world-scene] vitals_stamina stamina=%d left=%d right=%d top=%d bottom=%d\n",
                static_cast<int>(std::lround(in.stamina)), static_cast<int>(bar.left), static_cast<int>(bar.right),
                static_cast<int>(bar.top), static_cast<int>(bar.bottom));
    tw::imgui_glue::new_frame(w, h, 1.0 / 60.0, 1.0f);
    tw::hud::draw_vitals(ImGui::GetBackgroundDrawList(), in, false);
    tw::imgui_glue::render();
}

// The interface, for the views that draw the HUD's prompt: the HUD font
// read from its file (at most 8 MiB; ImGui's own font when it cannot be
// read) and the HUD's theme.
#ifndef TW_HUD_FONT_FILE
#define TW_HUD_FONT_FILE ""
#endif
constexpr std::streamoff kMaxFontBytes = 8 << 20;
bool setup_interface() {
    static std::vector<uint8_t> ttf;
    std::ifstream in(TW_HUD_FONT_FILE, std::ios::binary | std::ios::ate);
    const std::streamoff n = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    if (n > 0 && n <= kMaxFontBytes) {
        ttf.resize(static_cast<size_t>(n));
        in.seekg(0);
        if (!in.read(reinterpret_cast<char*>(ttf.data()), n)) ttf.clear();
    }
    tw::imgui_glue::FontDesc font;
    font.ttf = ttf.empty() ? nullptr : ttf.data();
    font.ttf_size = ttf.size();
    font.size_px = tw::hud::kHudFontSize_px;
    font.glyph_ranges = tw::hud::kHudGlyphRanges;
    if (!tw::imgui_glue::setup(ttf.empty() ? nullptr : &font)) return false;
    tw::hud::centre_glyphs_in_line(ImGui::GetIO().Fonts->Fonts.empty() ? nullptr : ImGui::GetIO().Fonts->Fonts[0]);
    tw::ui::apply_tarnwick_imgui_theme(ImGui::GetStyle());
    return true;
}

// The thrall of the mends row carrying a lit fire pot (its carried
// ordnance 3) on its back.
constexpr uint8_t kMendsLitPot = 3;
void stage_mends_pot(tw::hub_scene::HubScene& scene) {
    for (tw::TimedSnapshot* ts : {&scene.previous, &scene.drawn}) {
        std::vector<tw::CombatantState>& c = ts->snapshot.combatants;
        if (c.size() < kMendsCombatants) return;
        tw::cf::carried_ordnance(c[1 + kMendsThrall]) = kMendsLitPot;
    }
}

// The thrall of the mends row with flame time on its skull, a skeleton
// (staged) or a human.
constexpr uint8_t kMendsFlameSeconds = 40;
constexpr uint8_t kMendsSkeletonLineage = 0, kMendsHumanLineage = 1;
void stage_mends_skull(tw::hub_scene::HubScene& scene, bool staged) {
    for (tw::TimedSnapshot* ts : {&scene.previous, &scene.drawn}) {
        std::vector<tw::CombatantState>& c = ts->snapshot.combatants;
        if (c.size() < kMendsCombatants) return;
        tw::CombatantState& thrall = c[1 + kMendsThrall];
        thrall.blazing_skull_s = kMendsFlameSeconds;
        thrall.skull_variant = staged ? kMendsSkeletonLineage : kMendsHumanLineage;
    }
}

// The mends row's sling carrier (facing the eye) sliding sideways past the
// slide dust's least speed, its dust thrown 0.45 m ahead of it, toward the
// eye; the snapshot's wetness byte soaked for the rain.
constexpr int kMendsDustWarrior = kMendsSling;
constexpr uint8_t kMendsSlideLevel = 1;
constexpr float kMendsSlideSpeed_mps = 3.0f;
constexpr uint8_t kWeatherSoaked = 255, kWeatherDry = 0;
constexpr float kWeatherByteScale = 1.0f / 255.0f;
// The road carrier's place: on the cobbled road that runs past the hill's
// top east of the row (its road-or-plaza weight 1 there); the road eye
// stands 4.5 m south of it, 1.8 m up, looking at its middle.
constexpr float kRoadDustX = -54.0f, kRoadDustZ = -25.5f;
tw::Vec3 road_dust_ground() {
    return {kRoadDustX, tw::hub_scene::floor_at(g_run.scene, kRoadDustX, kRoadDustZ), kRoadDustZ};
}
void stage_mends_dust(tw::hub_scene::HubScene& scene, int dust, bool on_road) {
    for (tw::TimedSnapshot* ts : {&scene.previous, &scene.drawn}) {
        ts->snapshot.weather_wetness = dust == kDustRain ? kWeatherSoaked : kWeatherDry;
        std::vector<tw::CombatantState>& c = ts->snapshot.combatants;
        if (dust == 0 || c.size() < kMendsCombatants) continue;
        tw::CombatantState& slider = c[1 + kMendsDustWarrior];
        if (on_road) slider.pos = road_dust_ground();
        tw::cf::slide_level(slider) = kMendsSlideLevel;
        slider.vel = {kMendsSlideSpeed_mps, 0.0f, 0.0f};
    }
}

// The dripping carrier: its wade tracker sees it stand in the hub's water
// 0.65 m deep a moment before, then on its own ground, so that its drips
// run (4 s of them) when the frame draws it. The splash it makes going in
// is on water nowhere near the view, and its droplets are dropped.
constexpr float kDripWadeDepth_m = 0.65f, kDripOutBefore_s = 0.05f;
void stage_mends_drips(const tw::hub_scene::HubScene& scene, tw::WaterRippleManager& ripples, double t) {
    const std::vector<tw::CombatantState>& c = scene.drawn.snapshot.combatants;
    if (c.size() < kMendsCombatants) return;
    const tw::CombatantState& slider = c[1 + kMendsDustWarrior];
    static std::vector<tw::WaterSplashDroplet> spill;
    const float out = static_cast<float>(t) - kDripOutBefore_s;
    const tw::Vec3 in_water{slider.pos.x, kHubWater_m - kDripWadeDepth_m, slider.pos.z};
    ripples.update_combatant_wading(slider.entity_id, in_water, {}, false, tw::ArenaId::GraveyardHub,
                                    out - kDripOutBefore_s, kDripOutBefore_s, spill, nullptr, nullptr,
                                    tw::IslandBiome::HomeFjord, 0, 0);
    ripples.update_combatant_wading(slider.entity_id, slider.pos, {}, false, tw::ArenaId::GraveyardHub, out,
                                    kDripOutBefore_s, spill, nullptr, nullptr, tw::IslandBiome::HomeFjord, 0, 0);
    spill.clear();
}

void stage_mends_row(tw::hub_scene::HubScene& scene, bool staged) {
    for (tw::TimedSnapshot* ts : {&scene.previous, &scene.drawn}) {
        std::vector<tw::CombatantState>& c = ts->snapshot.combatants;
        if (c.size() < kMendsCombatants) return;
        c.resize(kMendsCombatants);
        c[0].pos = mends_eye_ground() + tw::Vec3{0.0f, 0.0f, kMendsOwnBehind_m};
        c[0].vel = {};
        for (int k = 0; k < kMendsWarriorCount; ++k) c[1 + k] = mends_warrior(c[1 + k], k, staged);
        ts->snapshot.loose_props.clear();
        ts->snapshot.outlaw_pings.clear();
        if (staged) {
            tw::OutlawPingNet ping;
            ping.player_id = kMendsOutlawPlayer;
            ts->snapshot.outlaw_pings.push_back(ping);
        }
    }
}

// Where each mended thing of the row is drawn, from the warrior's pose: the
// banner, the circling pet's centre, the quiver, the pouch, the shafts'
// middle and the breastplate; and the warrior's own box (feet to a little
// over the standard, 0.6 m either side). Printed as screen pixels with the
// mark's radius in pixels there.
// The pet circles 0.45 m out at half the revive, so its mark reaches further.
constexpr float kMendsMarkRadius_m = 0.3f, kMendsCircleMarkRadius_m = 0.75f;
constexpr float kMendsBoxHalf_m = 0.6f, kMendsBoxTop_m = 2.9f;  // over the standard's skull
tw::Vec3 mends_mark(const tw::CombatantState& c, int k) {
    const tw::SkeletonPose pose = tw::evaluate_skeleton_pose(c, tw::ReraTuning{});
    const tw::Transform& rib = pose.bones[static_cast<size_t>(tw::BoneId::Spine)];
    const tw::Transform& pelvis = pose.bones[static_cast<size_t>(tw::BoneId::Pelvis)];
    switch (k) {
        case kMendsStandard: return rib.transform_point({0.22f, 1.02f, -0.22f});
        case kMendsDowned: return tw::downed_anchor_of(c);
        case kMendsBow: return rib.transform_point({0.11f, 0.12f, 0.16f});
        case kMendsSling: return pelvis.transform_point({0.18f, 0.02f, -0.06f});
        case kMendsShafts: return rib.transform_point({0.0f, 0.1f, 0.36f});
        case kMendsThrall: return rib.transform_point({0.0f, 0.05f, -0.13f});
        default: return c.pos;
    }
}

void print_mends_row(const tw::Mat4& view_proj, int w, int h) {
    const tw::Vec3 side{1.0f, 0.0f, 0.0f};
    for (int k = 0; k < kMendsWarriorCount; ++k) {
        const tw::CombatantState c = mends_warrior(tw::CombatantState{}, k, true);
        const tw::Vec3 mark = mends_mark(c, k);
        int mx = 0, my = 0, rx = 0, ry = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        const bool seen = screen_pixel(view_proj, mark, w, h, mx, my) &&
                          screen_pixel(view_proj,
                                       mark + side * (k == kMendsDowned ? kMendsCircleMarkRadius_m : kMendsMarkRadius_m),
                                       w, h, rx, ry) &&
                          screen_pixel(view_proj, c.pos - side * kMendsBoxHalf_m, w, h, x0, y1) &&
                          screen_pixel(view_proj, c.pos + side * kMendsBoxHalf_m + tw::Vec3{0.0f, kMendsBoxTop_m, 0.0f},
                                       w, h, x1, y0);
        std::printf("[world-scene] mends_%s seen=%d x=%d y=%d r=%d x0=%d y0=%d x1=%d y1=%d\n", kMendsNames[k],
                    seen ? 1 : 0, mx, my, std::abs(rx - mx), x0, y0, x1, y1);
    }
    // The outlaw's mark over the shafts carrier's head (its cube and bob).
    const tw::Vec3 over = mends_warrior_at(kMendsShafts) + tw::Vec3{0.0f, tw::kOutlawMarkHeight_m, 0.0f};
    int mx = 0, my = 0, rx = 0, ry = 0;
    const bool seen = screen_pixel(view_proj, over, w, h, mx, my) &&
                      screen_pixel(view_proj, over + side * kMendsMarkRadius_m, w, h, rx, ry);
    std::printf("[world-scene] mends_outlaw seen=%d x=%d y=%d r=%d\n", seen ? 1 : 0, mx, my, std::abs(rx - mx));
}

// The shield bearer's shield centre and the middle of the shafts its chest
// would carry (0.36 m out before the ribcage), and the braced spearman's
// ground disc, as screen pixels with the mark's radius there.
void print_mends_shield(const tw::Mat4& view_proj, int w, int h) {
    const tw::CombatantState c =
        mends_shield_bearer(mends_warrior(tw::CombatantState{}, kMendsShafts, false), true);
    const tw::SkeletonPose pose = tw::evaluate_skeleton_pose(c, tw::ReraTuning{});
    const tw::Transform& rib = pose.bones[static_cast<size_t>(tw::BoneId::Spine)];
    const tw::Vec3 side{1.0f, 0.0f, 0.0f};
    const std::pair<const char*, tw::Vec3> marks[] = {{"shield", pose.offhand_frame.pos},
                                                      {"chest", rib.transform_point({0.0f, 0.05f, -0.36f})}};
    for (const auto& [name, at] : marks) {
        int mx = 0, my = 0, rx = 0, ry = 0;
        const bool seen = pose.offhand_attached && screen_pixel(view_proj, at, w, h, mx, my) &&
                          screen_pixel(view_proj, at + side * kMendsMarkRadius_m, w, h, rx, ry);
        std::printf("[world-scene] mends_%s seen=%d x=%d y=%d r=%d\n", name, seen ? 1 : 0, mx, my, std::abs(rx - mx));
    }
    // The braced spearman's ground disc: 0.32 m along its grip's z, 0.03 m
    // over its feet, 0.22 m across.
    constexpr float kDiscRadius_m = 0.22f, kDiscLift_m = 0.03f, kDiscAlongGrip_m = 0.32f;
    const tw::CombatantState spear = mends_spearman(mends_warrior(tw::CombatantState{}, kMendsStandard, false), true);
    const tw::SkeletonPose spear_pose = tw::evaluate_skeleton_pose(spear, tw::ReraTuning{});
    const tw::Vec3 along = spear_pose.weapon_grip.transform_point({0.0f, 0.0f, kDiscAlongGrip_m});
    const tw::Vec3 disc{along.x, spear.pos.y + kDiscLift_m, along.z};
    int mx = 0, my = 0, rx = 0, ry = 0;
    const bool seen = spear_pose.weapon_attached && screen_pixel(view_proj, disc, w, h, mx, my) &&
                      screen_pixel(view_proj, disc + side * kDiscRadius_m, w, h, rx, ry);
    std::printf("[world-scene] mends_disc seen=%d x=%d y=%d r=%d\n", seen ? 1 : 0, mx, my, std::abs(rx - mx));
}

// The thrall's ground before its feet (toward the eye), from 0.15 m to
// 0.9 m out and 0.5 m either side, as a screen box; and every light the
// frame built within 1.2 m of the thrall, its height over the thrall's feet
// and its radius in millimetres.
constexpr float kThrallGroundNear_m = 0.15f, kThrallGroundFar_m = 0.9f, kThrallGroundHalf_m = 0.5f;
constexpr float kThrallLightReach_m = 1.2f;
void print_thrall_ground(const char* variant, const tw::LightManager& lights, const tw::Mat4& view_proj, int w, int h) {
    const tw::Vec3 feet = mends_warrior_at(kMendsThrall);
    const auto ground = [](float x, float z) { return tw::Vec3{x, tw::hub_scene::floor_at(g_run.scene, x, z), z}; };
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const bool seen =
        screen_pixel(view_proj, ground(feet.x - kThrallGroundHalf_m, feet.z + kThrallGroundNear_m), w, h, x0, y0) &&
        screen_pixel(view_proj, ground(feet.x + kThrallGroundHalf_m, feet.z + kThrallGroundFar_m), w, h, x1, y1);
    std::printf("[world-scene] %s_thrall_ground seen=%d x0=%d y0=%d x1=%d y1=%d\n", variant, seen ? 1 : 0, x0, y0, x1,
                y1);
    int k = 0;
    for (const tw::DynamicLight& l : lights.lights()) {
        const float dx = l.position.x - feet.x, dz = l.position.z - feet.z;
        if (dx * dx + dz * dz > kThrallLightReach_m * kThrallLightReach_m) continue;
        std::printf("[world-scene] %s_thrall_light%d height_mm=%ld radius_mm=%ld\n", variant, k++,
                    to_mm(l.position.y - feet.y), to_mm(l.radius));
    }
}

// Where the sliding carrier's dust rises: 0.45 m ahead of its feet (toward
// the eye) and 0.08 m up, with 0.6 m in pixels there; and how wet its wade
// tracker holds it, in thousandths.
constexpr float kDustRise_m = 0.08f, kDustMarkRadius_m = 0.6f;
void print_mends_dust(const char* variant, const tw::WaterRippleManager& ripples, const tw::Mat4& view_proj, int w,
                      int h) {
    const std::vector<tw::CombatantState>& c = g_run.scene.drawn.snapshot.combatants;
    if (c.size() < kMendsCombatants) return;
    const tw::CombatantState& slider = c[1 + kMendsDustWarrior];
    const tw::Vec3 at = slider.pos + tw::Vec3{0.0f, kDustRise_m, tw::kSlideDustAhead_m};  // facing +z, the eye
    int x = 0, y = 0, rx = 0, ry = 0;
    const bool seen = screen_pixel(view_proj, at, w, h, x, y) &&
                      screen_pixel(view_proj, at + tw::Vec3{kDustMarkRadius_m, 0.0f, 0.0f}, w, h, rx, ry);
    std::printf("[world-scene] %s_dust_at seen=%d x=%d y=%d r=%d wade_wetness_milli=%ld road_milli=%ld\n", variant,
                seen ? 1 : 0, x, y, std::abs(rx - x), std::lround(ripples.wade_wetness(slider.entity_id) * 1000.0f),
                std::lround(tw::starter_island_road_or_plaza_weight(at.x, at.z) * 1000.0f));
}

// The leak view: an eye 7 m over the hub's open water west of the harbour,
// looking west at two brigs 35 m out, broadside to it, one either side of
// its line of sight. The first's leak byte is 8 (its eight waterline orbs,
// four on the side toward the eye), the second's 0.
constexpr tw::Vec3 kLeakEye{-112.0f, kHubWater_m + 3.0f, -6.0f};
constexpr float kLeakBrigsAhead_m = 15.0f, kLeakBrigsAside_m = 8.5f, kLeakBrigsYaw = 0.75f;
constexpr uint64_t kLeakingBrigId = 311, kSoundBrigId = 312;
// Where the server's buoyancy holds a calm brig: its six hull points lie
// 0.35 m under its origin and sink 0.23 m into the sea's mean surface (0),
// where their lift carries its weight, so its origin rides 0.12 m over it.
constexpr float kBrigFloat_m = 0.12f;
constexpr uint8_t kHullBrig = static_cast<uint8_t>(tw::ShipHullClass::BroadsideBrig);
constexpr uint8_t kLeakStaged = static_cast<uint8_t>(tw::kBrigMaxOrbs);
constexpr float kBrigBoxHalfLength_m = 12.5f, kBrigBoxHalfBeam_m = 3.2f, kBrigBoxBelow_m = 1.0f,
                kBrigBoxAbove_m = 3.0f;

tw::ShipState leak_brig(int i, bool staged) {
    tw::ShipState s;
    s.ship_id = i == 0 ? kLeakingBrigId : kSoundBrigId;
    s.hull_class = kHullBrig;
    s.pos = {kLeakEye.x - kLeakBrigsAhead_m, kBrigFloat_m, kLeakEye.z + (i == 0 ? -kLeakBrigsAside_m : kLeakBrigsAside_m)};
    s.yaw = i == 0 ? kLeakBrigsYaw : -kLeakBrigsYaw;  // bows apart, the sides with the odd orbs toward the eye
    tw::shipf::leak_rate(s) = i == 0 && staged ? kLeakStaged : 0;
    return s;
}

// The "groundfire" variant's fire: one large burning cell, intensity 15,
// in the ground cell of the last probe; every other variant has none.
void stage_ground_fire(tw::hub_scene::HubScene& scene, const std::vector<std::pair<float, float>>* probes) {
    for (tw::TimedSnapshot* ts : {&scene.previous, &scene.drawn}) {
        ts->snapshot.fire_cells.clear();
        if (probes == nullptr || probes->empty()) continue;
        tw::FireCellNet c;
        c.cell_x = static_cast<int16_t>(std::floor(probes->back().first / tw::kFireCell_m));
        c.cell_z = static_cast<int16_t>(std::floor(probes->back().second / tw::kFireCell_m));
        c.fire_bits = static_cast<uint8_t>(tw::kFireStageBurning | (15u << 2) | tw::kFireLarge);
        ts->snapshot.fire_cells.push_back(c);
    }
}

// The "deckfire" variant's fire: the first brig's deck burning at full
// strength from side to side over its middle, as 2 m cells in the ship's
// own space naming the first ship of the snapshot: they burn where that
// brig's transform carries them, nowhere near the world's cells of the
// same numbers (by the hub's harbour, out of this view).
constexpr int kDeckFireColumns[] = {-2, -1, 0, 1}, kDeckFireRowFirst = -3, kDeckFireRowEnd = 3;
constexpr float kAccountPanelInView = 1.0f;  // the account panel's blend when it stands fully in view
constexpr uint8_t kDeckFireShipSlot = 1;  // 1 + the leaking brig's index among the snapshot's ships
void stage_deck_fire(tw::hub_scene::HubScene& scene) {
    for (tw::TimedSnapshot* ts : {&scene.previous, &scene.drawn})
        for (const int col : kDeckFireColumns)
            for (int row = kDeckFireRowFirst; row < kDeckFireRowEnd; ++row) {
                tw::FireCellNet c;
                c.cell_x = static_cast<int16_t>(col);
                c.cell_z = static_cast<int16_t>(row);
                c.fire_bits = tw::fire_cell_bits(tw::kFireStageBurning, 1.0f, true, false);
                c.ship_slot = kDeckFireShipSlot;
                ts->snapshot.fire_cells.push_back(c);
            }
}

void stage_leak_brigs(tw::hub_scene::HubScene& scene, bool staged) {
    scene.playout.ships = {leak_brig(0, staged), leak_brig(1, staged)};
    for (tw::TimedSnapshot* ts : {&scene.previous, &scene.drawn}) ts->snapshot.ships = scene.playout.ships;
}

// Each brig's screen box: the hull's length, beam and height round the
// waterline, projected.
void print_leak_brigs(const tw::Mat4& view_proj, int w, int h) {
    for (int i = 0; i < 2; ++i) {
        const tw::ShipState s = leak_brig(i, true);
        int x0 = w, y0 = h, x1 = -1, y1 = -1, seen = 0;
        for (const float dx : {-kBrigBoxHalfBeam_m, kBrigBoxHalfBeam_m})
            for (const float dy : {-kBrigBoxBelow_m, kBrigBoxAbove_m})
                for (const float dz : {-kBrigBoxHalfLength_m, kBrigBoxHalfLength_m}) {
                    int px = 0, py = 0;
                    if (!screen_pixel(view_proj, s.pos + tw::Vec3{dx, dy, dz}, w, h, px, py)) continue;
                    ++seen;
                    x0 = std::min(x0, px), y0 = std::min(y0, py), x1 = std::max(x1, px), y1 = std::max(y1, py);
                }
        std::printf("[world-scene] brig_%s leak=%d corners_seen=%d x0=%d y0=%d x1=%d y1=%d\n",
                    i == 0 ? "leaking" : "sound", tw::shipf::leak_rate(s), seen, x0, y0, x1, y1);
    }
}

// The flora views: an eye 1.8 m over the hub's east slope looking north
// (-z) up at the grove round (4, -70); the hub's living flora as the server
// seeds it, and the same with every plant within kFelledReach_m before the
// eye gone (felled, burnt or not yet grown back: alive 0). Each felled
// plant's screen box (its foot kFelledBoxHalf_m either side, up to
// kFelledBoxTop_m over it, both times its size) is printed.
constexpr float kFloraEyeX = 4.0f, kFloraEyeZ = -50.0f, kFloraLookZ = -72.0f, kFloraLookHeight_m = 3.0f;
constexpr float kFelledReach_m = 30.0f, kFelledBoxHalf_m = 3.5f, kFelledBoxTop_m = 10.0f;
constexpr int kMaxFelledPrinted = 24;
tw::Vec3 flora_eye_ground() {
    return {kFloraEyeX, tw::hub_scene::floor_at(g_run.scene, kFloraEyeX, kFloraEyeZ), kFloraEyeZ};
}
bool felled_before_eye(const tw::FloraPlantSlot& p) {
    const tw::Vec3 eye = flora_eye_ground();
    const tw::Vec3 d{p.position.x - eye.x, 0.0f, p.position.z - eye.z};
    return d.z < 0.0f && tw::length_sq(d) < kFelledReach_m * kFelledReach_m;  // ahead: the eye looks along -z
}
const tw::LivingFloraSim& hub_flora(bool felled) {
    static const auto build = [](bool fell) {
        tw::LivingFloraSim f;
        f.init_island(tw::ArenaId::GraveyardHub, tw::IslandBiome::HomeFjord, tw::kHomeFjordSeed, true,
                      tw::generate_island_obstacles(tw::kHomeFjordSeed, tw::IslandBiome::HomeFjord),
                      tw::generate_island_nodes(tw::kHomeFjordSeed, tw::IslandBiome::HomeFjord));
        if (fell)
            for (tw::FloraPlantSlot& p : f.plants)
                if (felled_before_eye(p)) p.alive = 0;
        return f;
    };
    static const tw::LivingFloraSim standing = build(false), cut = build(true);
    return felled ? cut : standing;
}

void print_felled(const tw::Mat4& view_proj, int w, int h) {
    const tw::LivingFloraSim& f = hub_flora(false);
    int felled = 0, printed = 0;
    for (const tw::FloraPlantSlot& p : f.plants) {
        if (p.alive == 0 || !felled_before_eye(p)) continue;
        ++felled;
        const tw::Vec3 side{kFelledBoxHalf_m * p.scale, 0.0f, 0.0f}, up{0.0f, kFelledBoxTop_m * p.scale, 0.0f};
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (printed >= kMaxFelledPrinted || !screen_pixel(view_proj, p.position - side, w, h, x0, y1) ||
            !screen_pixel(view_proj, p.position + side + up, w, h, x1, y0))
            continue;
        std::printf("[world-scene] felled_at%d x0=%d y0=%d x1=%d y1=%d\n", printed++, x0, y0, x1, y1);
    }
    std::printf("[world-scene] felled_plants count=%d boxes=%d\n", felled, printed);
}

// The raid sanctum's level, generated from its fixed plan as the server
// sends it (the aether palette), and the views of its portal front: the
// eye 8 m out from the boss's place (away from the portal) and 3 m over
// it, looking at the place 4 m up.
constexpr float kRaidEyeOut_m = 8.0f, kRaidEyeUp_m = 3.0f, kRaidLookUp_m = 4.0f;
constexpr uint8_t kRaidPalette = 3;
// The torch light that stands at a pillar's glow box is found within this.
constexpr float kRaidTorchAtBox_m = 0.25f;
// As the set piece stands the sanctum's pillars: their glow boxes 6.8 m over
// the boss's place, the stone 0.75 m either side of its axis.
constexpr float kRaidGlowUp_m = 6.8f, kRaidPillarHalf_m = 0.75f, kRaidFaceBelowBox_m = 1.5f;
const tw::ProcgenLayout& raid_sanctum_level() {
    static const tw::ProcgenLayout level = [] {
        tw::ProcgenDesc desc{};
        desc.kind = static_cast<uint8_t>(tw::ProcgenKind::RaidSanctum);
        desc.palette = kRaidPalette;
        return tw::generate_procgen_layout(desc);
    }();
    return level;
}
tw::Vec3 raid_portal_out() {
    const tw::ProcgenLayout& l = raid_sanctum_level();
    return tw::normalize_or_zero(tw::Vec3{l.boss_spawn_pos.x - l.exit_portal_pos.x, 0.0f,
                                          l.boss_spawn_pos.z - l.exit_portal_pos.z});
}

// The two pillars' glow boxes either side of the boss's place, where the
// sanctum's portal torches burn, and the light standing at each: its place
// in millimetres, its screen pixel and the pillar face 1.5 m under the box.
void print_raid_torches(const char* variant, const tw::LightManager& lights, const tw::Mat4& view_proj, int w, int h) {
    const tw::ProcgenLayout& l = raid_sanctum_level();
    const tw::Vec3& a = l.boss_spawn_pos;
    std::printf("[world-scene] raid_level torch_points=%zu boss_z_mm=%ld portal_z_mm=%ld\n", l.torch_points.size(),
                to_mm(a.z), to_mm(l.exit_portal_pos.z));
    for (const float side : {-1.0f, 1.0f}) {
        const tw::Vec3 box{a.x + tw::kSanctumPillarSide_m * side, a.y + kRaidGlowUp_m, a.z + tw::kSanctumPillarBack_m};
        int lit = 0;
        for (const tw::DynamicLight& d : lights.lights()) lit += tw::length(d.position - box) <= kRaidTorchAtBox_m;
        const tw::Vec3 face = box - tw::Vec3{0.0f, kRaidFaceBelowBox_m, 0.0f} + raid_portal_out() * kRaidPillarHalf_m;
        int bx = 0, by = 0, fx = 0, fy = 0;
        const bool seen = screen_pixel(view_proj, box, w, h, bx, by) && screen_pixel(view_proj, face, w, h, fx, fy);
        std::printf("[world-scene] %s_pillar_%s lights_at_box=%d seen=%d box_x=%d box_y=%d face_x=%d face_y=%d\n",
                    variant, side < 0.0f ? "left" : "right", lit, seen ? 1 : 0, bx, by, fx, fy);
    }
}

// The fire-pot view: a land fire-pot rope (its kind byte 0) hanging from a
// winch post, its pot 1 m ahead of the eye and 0.5 m below it. Its coals
// are a glowing box a little proud of the pot's rim.
constexpr uint8_t kRopeKindFirePot = 0;
constexpr uint16_t kFirePotRopeId = 71;
constexpr tw::Vec3 kFirePotHalf{0.22f, 0.18f, 0.22f};
constexpr float kFirePotAhead_m = 1.0f, kFirePotDrop_m = 0.5f, kFirePotLine_m = 1.6f;
// The coals' box over the pot's centre, as the rope's payload lays it, and
// the pot's rim.
constexpr float kCoalRise = 0.55f, kCoalHalfHeight_m = 0.12f, kCoalHalfWidth = 0.72f, kPotRimRise = 0.85f;

tw::ActionRopeNet fire_pot_rope() {
    tw::ActionRopeNet r;
    r.id = kFirePotRopeId;
    r.kind = kRopeKindFirePot;
    r.tie_off = before_eye(kFirePotAhead_m, kFirePotDrop_m);
    r.anchor = r.tie_off + tw::Vec3{0.0f, kFirePotLine_m, 0.0f};
    r.payload_half_extents = kFirePotHalf;
    r.length = kFirePotLine_m;
    return r;
}

void add_fire_pot_view(tw::MeshBatch& b, std::vector<tw::DrawnSpan>& spans) {
    const size_t first = b.vertices.size();
    tw::FxBatch* fx = b.fx_batch;
    b.fx_batch = nullptr;  // no plume over the coals
    const tw::ActionRopeNet r = fire_pot_rope();
    tw::add_action_rope(b, r, {}, 0.5f, tw::ArenaId::GraveyardHub, r.tie_off.y - kFirePotHalf.y - 1.0f);
    b.fx_batch = fx;
    spans.push_back({tw::DrawnSpanKind::HubProp, static_cast<uint32_t>(first),
                     static_cast<uint32_t>(b.vertices.size() - first)});
    b.flush_shadow_range(false, false);
}

// Where the coals' top and their face toward the eye (the strip above the
// rim) fall on the screen, and the coals' half width in pixels.
void print_fire_pot(const tw::Mat4& view_proj, int w, int h) {
    const tw::ActionRopeNet r = fire_pot_rope();
    const tw::Vec3 toward = run_ahead() * -1.0f, side = tw::normalize_or_zero(tw::cross(run_ahead(), {0.0f, 1.0f, 0.0f}));
    const float top = kCoalRise * kFirePotHalf.y + kCoalHalfHeight_m, rim = kPotRimRise * kFirePotHalf.y;
    const float half = kCoalHalfWidth * kFirePotHalf.x;
    // Both marks half way to the coals' right edge, clear of the line that
    // hangs down to the pot's middle.
    const tw::Vec3 top_centre = r.tie_off + tw::Vec3{0.0f, top, 0.0f} + side * (0.5f * half);
    const tw::Vec3 face = r.tie_off + tw::Vec3{0.0f, 0.5f * (top + rim), 0.0f} + toward * half + side * (0.5f * half);
    int tx = 0, ty = 0, fx = 0, fy = 0, ex = 0, ey = 0;
    const bool seen = screen_pixel(view_proj, top_centre, w, h, tx, ty) && screen_pixel(view_proj, face, w, h, fx, fy) &&
                      screen_pixel(view_proj, top_centre + side * (0.5f * half), w, h, ex, ey);
    std::printf("[world-scene] firepot_coal seen=%d x=%d y=%d face_x=%d face_y=%d r=%d\n", seen ? 1 : 0, tx, ty, fx, fy,
                std::abs(ex - tx));
}

// The karst tube view: a lone karst hall (16 m across, 12 m high) round
// the eye, a tube 3 m wide leaving its far wall straight ahead. As a
// crystal bridge the tube opens the wall hall-high; as a tunnel only to its
// own wall height.
constexpr tw::Vec3 kKarstHallCentre{0.0f, 0.0f, -30.0f}, kKarstHallHalf{8.0f, 6.0f, 8.0f};
constexpr float kKarstHallCeiling_m = 12.0f, kKarstTubeWidth_m = 3.0f, kKarstTubeWall_m = 4.4f;
constexpr uint8_t kKarstHallKind = 4;
constexpr tw::Vec3 kKarstEyeLocal{0.0f, 4.0f, -24.0f};
// Where the shot is read: the far wall's plane, 7 m up (over a tunnel's
// roof, under the bridge's opening), in the opening and 5 m beside it.
constexpr float kKarstProbeHeight_m = 7.0f, kKarstBeside_m = 5.0f;

tw::CaveMesh karst_tube_hall(bool crystal) {
    tw::ProcgenLayout l;
    l.desc = tw::ProcgenDesc{static_cast<uint8_t>(tw::ProcgenKind::KarstCavern), 0, 1, 0, 0, 0x77};
    tw::ChamberNode c;
    c.kind = kKarstHallKind;
    c.center = kKarstHallCentre;
    c.half_extents = kKarstHallHalf;
    c.floor_y = 0.0f;
    c.ceiling_y = kKarstHallCeiling_m;
    l.chambers.push_back(c);
    tw::procgen::KarstCavernMetadata meta;
    tw::procgen::KarstSplineTube t;
    t.width = kKarstTubeWidth_m;
    t.wall_height = kKarstTubeWall_m;
    t.crystal = crystal ? 1 : 0;
    t.points = {kKarstHallCentre, kKarstHallCentre + tw::Vec3{0.0f, 0.0f, -15.0f},
                kKarstHallCentre + tw::Vec3{0.0f, 0.0f, -30.0f}};
    meta.tubes.push_back(t);
    return tw::generate_procgen_cave_mesh(l, tw::kDungeonCaveFrameQuality, meta);
}

// The hall's local frame put round the eye (the run looks along -z).
tw::Vec3 karst_hall_offset() { return g_run.eye - kKarstEyeLocal; }

void add_karst_tube_view(tw::MeshBatch& b, bool crystal, std::vector<tw::DrawnSpan>& spans) {
    static const tw::CaveMesh bridge = karst_tube_hall(true), tunnel = karst_tube_hall(false);
    const size_t first = b.vertices.size();
    tw::MeshBatch::convert_subterranean_cave_verts(crystal ? bridge : tunnel, b.vertices, karst_hall_offset());
    spans.push_back({tw::DrawnSpanKind::Cave, static_cast<uint32_t>(first),
                     static_cast<uint32_t>(b.vertices.size() - first)});
    b.flush_shadow_range(false, false);
}

void print_karst_tube(const char* variant, const tw::Mat4& view_proj, int w, int h) {
    const tw::Vec3 wall = kKarstHallCentre + tw::Vec3{0.0f, kKarstProbeHeight_m, -kKarstHallHalf.z} + karst_hall_offset();
    int ox = 0, oy = 0, bx = 0, by = 0, ex = 0, ey = 0;
    const bool seen = screen_pixel(view_proj, wall, w, h, ox, oy) &&
                      screen_pixel(view_proj, wall + tw::Vec3{kKarstBeside_m, 0.0f, 0.0f}, w, h, bx, by) &&
                      screen_pixel(view_proj, wall + tw::Vec3{0.5f * kKarstTubeWidth_m, 0.0f, 0.0f}, w, h, ex, ey);
    std::printf("[world-scene] %s_wall seen=%d x=%d y=%d beside_x=%d beside_y=%d r=%d\n", variant, seen ? 1 : 0, ox, oy,
                bx, by, std::abs(ex - ox));
}

// The structure views: a vault chest a warrior bursts from, a derelict
// townhouse's windows, a tower's deck round its stairwell and the island
// studio's sea. What each view marks (a pane, the deck, the chest) is kept
// as groups of world points, each printed as its screen box.
struct MarkedPoints {
    std::string name;
    std::vector<std::vector<tw::Vec3>> groups;
};
MarkedPoints g_marked;

// The screen box of world points; seen only when every point is in view.
struct ScreenBox {
    int seen = 1, x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};
ScreenBox screen_box(const tw::Mat4& view_proj, const std::vector<tw::Vec3>& points, int w, int h) {
    ScreenBox b{1, w, h, -1, -1};
    for (const tw::Vec3& p : points) {
        int px = 0, py = 0;
        if (!screen_pixel(view_proj, p, w, h, px, py)) {
            b.seen = 0;
            continue;
        }
        b.x0 = std::min(b.x0, px), b.y0 = std::min(b.y0, py), b.x1 = std::max(b.x1, px), b.y1 = std::max(b.y1, py);
    }
    return b;
}

void print_marked(const tw::Mat4& view_proj, int w, int h) {
    if (g_marked.name.empty()) return;
    std::printf("[world-scene] %s_marks count=%zu\n", g_marked.name.c_str(), g_marked.groups.size());
    for (size_t i = 0; i < g_marked.groups.size(); ++i) {
        const ScreenBox b = screen_box(view_proj, g_marked.groups[i], w, h);
        std::printf("[world-scene] %s%zu seen=%d x0=%d y0=%d x1=%d y1=%d\n", g_marked.name.c_str(), i, b.seen, b.x0,
                    b.y0, b.x1, b.y1);
    }
}

// The eight corners of a box.
std::vector<tw::Vec3> box_corners(const tw::Vec3& centre, const tw::Vec3& half) {
    std::vector<tw::Vec3> corners;
    for (const float dx : {-half.x, half.x})
        for (const float dy : {-half.y, half.y})
            for (const float dz : {-half.z, half.z}) corners.push_back(centre + tw::Vec3{dx, dy, dz});
    return corners;
}

// Each charted island's screen box: its disc and up to kIsleBoxTop_m over
// the water, projected.
constexpr float kIsleBoxTop_m = 60.0f;
void print_charted_isles(const tw::Mat4& view_proj, int w, int h) {
    const tw::ChartedSeaIslands isles = tw::charted_sea_islands(tw::kDefaultOceanSeed);
    for (size_t i = 0; i < isles.size(); ++i) {
        const tw::SeaIsland& isle = isles[i];
        const tw::Vec3 half{isle.radius, 0.5f * kIsleBoxTop_m, isle.radius};
        const ScreenBox b = screen_box(view_proj, box_corners(isle.pos + tw::Vec3{0.0f, half.y, 0.0f}, half), w, h);
        const float plan = tw::hypot_f(isle.pos.x - g_run.view_eye.x, isle.pos.z - g_run.view_eye.z);
        std::printf("[world-scene] isle%zu seen=%d x0=%d y0=%d x1=%d y1=%d plan_m=%ld radius_m=%ld\n", i, b.seen, b.x0,
                    b.y0, b.x1, b.y1, std::lround(plan), std::lround(isle.radius));
    }
}

// The chest views: the mid-hill vault chest (its front toward +x), the eye
// before its front and over it, and a warrior beside it within the chest's
// reach, bursting from it or standing ready.
constexpr tw::Vec3 kChestEyeFrom{2.6f, 2.0f, 0.0f}, kChestLookAt{0.0f, 0.35f, 0.0f};
constexpr tw::Vec3 kChestWarriorAside{0.0f, 0.0f, 2.2f};
constexpr tw::Vec3 kChestBoxHalf{0.56f, 0.62f, 0.56f};  // round the body and the opened lid
constexpr float kChestBoxUp_m = 0.5f;
constexpr float kChestBurstTimer_s = 0.5f;  // past the lid's first quarter: wide open
constexpr uint64_t kChestWarriorId = 9101;

void stage_chest_warrior(tw::hub_scene::HubScene& scene, bool bursting) {
    const tw::Vec3 chest = tw::kMidHillVaultChestPos;
    for (tw::TimedSnapshot* ts : {&scene.previous, &scene.drawn}) {
        std::vector<tw::CombatantState>& c = ts->snapshot.combatants;
        if (c.empty()) return;
        tw::CombatantState w = c.back();
        w.entity_id = kChestWarriorId;
        w.player_id = 0;
        w.pos = chest + kChestWarriorAside;
        w.vel = {};
        w.parent_ship_id = 0;
        w.phase = bursting ? tw::CombatPhase::BurstingFromExitChest : tw::CombatPhase::Ready;
        w.phase_timer = kChestBurstTimer_s;
        c.push_back(w);
    }
    g_marked.name = "chest";
    g_marked.groups = {box_corners(chest + tw::Vec3{0.0f, kChestBoxUp_m, 0.0f}, kChestBoxHalf)};
}

// Consecutive vertices of the batch from `first` on that `pick` keeps, one
// group per unbroken run.
template <typename Pick>
std::vector<std::vector<tw::Vec3>> vertex_runs(const tw::MeshBatch& b, size_t first, Pick pick) {
    std::vector<std::vector<tw::Vec3>> runs;
    bool open = false;
    for (size_t i = first; i < b.vertices.size(); ++i) {
        const tw::GpuVertex& g = b.vertices[i];
        if (!pick(g)) {
            open = false;
            continue;
        }
        if (!open) runs.emplace_back();
        open = true;
        runs.back().push_back({g.pos[0], g.pos[1], g.pos[2]});
    }
    return runs;
}

// The derelict market stall: of a derelict building only a market stall's
// lantern shows the shell's dark window glow (its walls are broken, with no
// panes, and it has no dormers). Its lantern is the batch's run of the
// stall's glow, a little brighter.
constexpr float kRuinAhead_m = 3.2f, kRuinBelow_m = 1.9f;
constexpr float kRuinHalfWidth_m = 1.4f, kRuinHalfDepth_m = 1.0f, kRuinHeight_m = 2.35f;
constexpr uint8_t kRuinBurnt = 255, kRuinUnburnt = 0;
constexpr float kLanternBrighter = 1.12f;

void add_ruin_view(tw::MeshBatch& b, bool burnt, std::vector<tw::DrawnSpan>& spans) {
    const BuildingRow row = building_row(kRuinAhead_m, kRuinBelow_m);
    tw::procgen::BuildingSpec ruin;
    ruin.style = tw::procgen::building_detail::kStyleMarketStall;
    ruin.origin = row.foot;
    ruin.yaw = row.yaw + tw::kPi;  // the lantern's corner toward the eye
    ruin.half_width = kRuinHalfWidth_m;
    ruin.half_depth = kRuinHalfDepth_m;
    ruin.storey_height = kRuinHeight_m;
    ruin.condition = tw::procgen::building_detail::kShellDerelict;
    ruin.damage.weathering_byte = burnt ? kRuinBurnt : kRuinUnburnt;
    const size_t first = b.vertices.size();
    b.emit_destructible_building_with_vfx(ruin, nullptr, tw::ArenaId::GraveyardHub, tw::IslandBiome::HomeFjord, 0, 0.0f);
    const tw::Vec3 lantern = tw::procgen::building_detail::building_palette(ruin).glow * kLanternBrighter;
    g_marked.name = "ruin_lantern";
    g_marked.groups = vertex_runs(b, first, [&lantern](const tw::GpuVertex& g) {
        return g.col[0] == lantern.x && g.col[1] == lantern.y && g.col[2] == lantern.z;
    });
    spans.push_back({tw::DrawnSpanKind::Building, static_cast<uint32_t>(first),
                     static_cast<uint32_t>(b.vertices.size() - first)});
    b.flush_shadow_range(false, false);
}

// The tower: one wing, two storeys, a flat roof; furnished, its stair
// climbs through a well cut in the deck. The deck is the topmost run of
// upward faces in the deck's own stone colour.
constexpr float kTowerAhead_m = 10.0f, kTowerBelow_m = 16.0f, kTowerLookUp_m = 7.0f;
constexpr uint8_t kTowerStyle = 8, kTowerStoreys = 2, kTowerFurnished = 1, kTowerBare = 0;
constexpr float kTowerHalfWidth_m = 3.0f, kTowerHalfDepth_m = 2.5f;
constexpr uint32_t kTowerSeed = 321;
constexpr float kDeckStoneShade = 0.96f, kDeckLevelReach_m = 0.01f, kUpFacing = 0.99f;

void add_tower_view(tw::MeshBatch& b, bool stair, std::vector<tw::DrawnSpan>& spans) {
    const BuildingRow row = building_row(kTowerAhead_m, kTowerBelow_m);
    tw::procgen::BuildingSpec tower;
    tower.style = kTowerStyle;
    tower.origin = row.foot;
    tower.yaw = row.yaw;
    tower.half_width = kTowerHalfWidth_m;
    tower.half_depth = kTowerHalfDepth_m;
    tower.variant_seed = kTowerSeed;
    tower.storeys = kTowerStoreys;
    tower.interior_stairs = stair ? kTowerFurnished : kTowerBare;
    const size_t first = b.vertices.size();
    b.emit_destructible_building_with_vfx(tower, nullptr, tw::ArenaId::GraveyardHub, tw::IslandBiome::HomeFjord, 0, 0.0f);
    const tw::Vec3 deck = tw::procgen::building_detail::building_palette(tower).stone * kDeckStoneShade;
    const auto deck_top = [&deck](const tw::GpuVertex& g) {
        return g.normal[1] > kUpFacing && g.col[0] == deck.x && g.col[1] == deck.y && g.col[2] == deck.z;
    };
    float top = -1e30f;
    for (size_t i = first; i < b.vertices.size(); ++i)
        if (deck_top(b.vertices[i])) top = std::max(top, b.vertices[i].pos[1]);
    std::vector<tw::Vec3> points;
    for (size_t i = first; i < b.vertices.size(); ++i) {
        const tw::GpuVertex& g = b.vertices[i];
        if (deck_top(g) && g.pos[1] > top - kDeckLevelReach_m) points.push_back({g.pos[0], g.pos[1], g.pos[2]});
    }
    g_marked.name = "deck";
    g_marked.groups = {points};
    spans.push_back({tw::DrawnSpanKind::Building, static_cast<uint32_t>(first),
                     static_cast<uint32_t>(b.vertices.size() - first)});
    b.flush_shadow_range(false, false);
}

// The studio's preview: a round hill rising 20 m out of a flat shelf of
// sand 1.2 m under the water; "staged" lays a bright board on the shelf
// 0.65 m under the water's surface, 34 m south of the hill's centre, beside
// its dock. The eye stands over the south shore.
constexpr float kStudioHalfExtent_m = 40.0f, kStudioPeak_m = 20.0f, kStudioFall_m = 240.0f, kStudioShelf_m = -1.2f;
constexpr int kStudioSamples = 16;
constexpr int32_t kStudioBiomeWind = 2;
constexpr tw::Vec3 kStudioEye{0.0f, 38.0f, 78.0f}, kStudioLook{0.0f, 0.0f, 20.0f};
constexpr tw::Vec3 kStudioBoardAt{6.0f, -1.0f, 34.0f}, kStudioBoardHalf{2.0f, 0.05f, 2.0f};
constexpr tw::Vec3 kStudioBoardColour{0.95f, 0.18f, 0.85f};

const tw::StudioIslandPreviewState& studio_preview() {
    static const tw::StudioIslandPreviewState s = [] {
        tw::StudioIslandPreviewState p;
        p.active = true;
        p.half_extent = kStudioHalfExtent_m;
        p.resolution = kStudioSamples;
        p.biome = kStudioBiomeWind;
        for (int j = 0; j < kStudioSamples; ++j)
            for (int i = 0; i < kStudioSamples; ++i) {
                const float u = static_cast<float>(i) / static_cast<float>(kStudioSamples - 1) - 0.5f;
                const float v = static_cast<float>(j) / static_cast<float>(kStudioSamples - 1) - 0.5f;
                p.heights.push_back(std::max(kStudioShelf_m, kStudioPeak_m - kStudioFall_m * (u * u + v * v)));
            }
        return p;
    }();
    return s;
}

// The board under the studio's sea, unlit so that it shows at night; its
// screen box is printed.
void add_studio_board(tw::MeshBatch& b) {
    b.add_box(tw::Transform{kStudioBoardAt, {}}, kStudioBoardHalf, kStudioBoardColour, true, tw::kGlowMaterial);
    b.flush_shadow_range(false, false);
    g_marked.name = "studio_board";
    g_marked.groups = {box_corners(kStudioBoardAt, kStudioBoardHalf)};
}

// The own steed: a grounded bone steed standing where the own warrior
// stands, facing its way, the warrior its rider.
constexpr uint64_t kOwnSteedId = 960;
struct OwnSteedStage {
    tw::CombatantState rider;
    tw::SkeletalMountNet steed;
};
OwnSteedStage& own_steed_stage() {
    static OwnSteedStage s;
    return s;
}

// Puts the own warrior (the scene's first) in its steed's saddle in both
// snapshots, or leaves it on foot, and gives the frame its prediction (and
// the steed's) as the client's session does.
void stage_own_steed(tw::hub_scene::HubScene& scene, bool mounted, tw::WorldFrameInputs& in) {
    OwnSteedStage& stage = own_steed_stage();
    for (tw::TimedSnapshot* ts : {&scene.previous, &scene.drawn}) {
        tw::CombatantState& own = ts->snapshot.combatants[0];
        own.mount_id = mounted ? kOwnSteedId : 0;
        if (!mounted) continue;
        tw::SkeletalMountNet m;
        m.mount_id = kOwnSteedId;
        m.rider_id = own.entity_id;
        m.position = own.pos;
        m.yaw = g_run.yaw;
        m.mount_flags = kMountGroundedFlag;
        ts->snapshot.mounts.push_back(m);
    }
    stage.rider = scene.drawn.snapshot.combatants[0];
    stage.rider.vel = {};
    in.predicted = &stage.rider;
    if (mounted) {
        stage.steed = scene.drawn.snapshot.mounts.back();
        in.predicted_mount = &stage.steed;
        // The player has ridden a while: the camera stands a rider's distance back.
        g_run.world.camera.distance = tw::kCameraDistanceMounted_m;
    }
}

// Where the own steed's saddle and its feet fall on the screen, and how many
// steeds the frame drew.
void print_own_steed(const tw::WorldFrameState& s, int w, int h) {
    const tw::SkeletalMountNet& steed = own_steed_stage().steed;
    const tw::SkeletalMountRigAnchors rig =
        tw::evaluate_skeletal_mount_rig(steed, tw::ArenaId::GraveyardHub, tw::IslandBiome::HomeFjord, tw::mount_rig_seed(0));
    tw::Vec3 feet{};
    for (const tw::Vec3& f : rig.feet) feet = feet + f * (1.0f / static_cast<float>(tw::kMountLegCount));
    int sx = 0, sy = 0, fx = 0, fy = 0;
    const bool seen = screen_pixel(s.matrices.view_proj, rig.saddle_position, w, h, sx, sy) &&
                      screen_pixel(s.matrices.view_proj, feet, w, h, fx, fy);
    // The own warrior's lowest drawn point over the steed's ground: a rider
    // sits up in the saddle, its feet in the stirrups.
    float lowest = 1e9f;
    for (const tw::DrawnSpan& sp : s.fx.drawn_spans) {
        if (sp.kind != tw::DrawnSpanKind::OwnWarrior || sp.effect_quads) continue;
        for (uint32_t i = sp.first; i < sp.first + sp.count && i < s.batch.vertices.size(); ++i)
            lowest = std::min(lowest, s.batch.vertices[i].pos[1]);
    }
    std::printf("[world-scene] own_steed mounts=%d seen=%d saddle_x=%d saddle_y=%d feet_x=%d feet_y=%d eye_back_cm=%d "
                "rider_lift_cm=%d\n",
                s.creatures.mounts_drawn, seen ? 1 : 0, sx, sy, fx, fy,
                static_cast<int>(std::lround(std::hypot(s.matrices.eye.x - steed.position.x,
                                                        s.matrices.eye.z - steed.position.z) * 100.0f)),
                static_cast<int>(std::lround((lowest - steed.position.y) * 100.0f)));
}

// Reads a viewer snapshot the server wrote (--snapshot) as the session takes
// one off the wire: its header, then the client's own decoder into a fresh
// record. False, with the reason printed, when the file is missing, longer
// than kMaxSnapshotFileBytes, not a snapshot of this protocol, or refused.
bool load_server_snapshot(const char* path, tw::WorldSnapshotMsg& out) {
    std::string bytes;
    bool truncated = false;
    if (!tw::platform_io::read_file_bounded(path, kMaxSnapshotFileBytes, bytes, &truncated)) {
        std::fprintf(stderr, "[world-scene] snapshot %s cannot be read\n", path);
        return false;
    }
    if (truncated) {
        std::fprintf(stderr, "[world-scene] snapshot %s is longer than %zu bytes\n", path, kMaxSnapshotFileBytes);
        return false;
    }
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    tw::MsgType kind{};
    uint16_t version = 0;
    if (!tw::peek_msg_header(data, bytes.size(), kind, version) || kind != tw::MsgType::WorldSnapshot ||
        version != tw::kProtocolVersion) {
        std::fprintf(stderr, "[world-scene] snapshot %s is not a world snapshot of protocol %u\n", path,
                     static_cast<unsigned>(tw::kProtocolVersion));
        return false;
    }
    if (!tw::deserialize_snapshot(data, bytes.size(), out)) {
        std::fprintf(stderr, "[world-scene] snapshot %s was refused by the decoder\n", path);
        return false;
    }
    return true;
}

// The records a variant leaves out of the drawn snapshot.
void leave_out(const Variant& v, tw::WorldSnapshotMsg& snap) {
    if (v.no_props) snap.loose_props.clear();
    if (v.no_combatants) snap.combatants.clear();
    if (v.no_projectiles) snap.projectiles.clear();
    if (v.no_fires) {
        for (tw::DestructibleBuildingNet& b : snap.destructible_buildings) {
            b.burning_parts = 0;
            b.flags = static_cast<uint8_t>(b.flags & ~tw::hud::kBuildingBurningFlag);
        }
    }
    if (v.no_char) {
        for (tw::DestructibleBuildingNet& b : snap.destructible_buildings) {
            b.layout_fraction = 0;
            b.fire_heat = 0;
        }
    }
    if (v.no_barriers) snap.barriers.clear();
    if (v.no_whirl) {
        for (tw::CombatantState& c : snap.combatants) tw::cf::grapple_whirl(c) = tw::martial::kGrappleStowed;
        snap.grapples.clear();
    }
}

// The server's snapshot in place of the scene's records, as the session
// hands its playout pair to the frame: both ends of the pair are that
// snapshot, its ships blended by the session's own step.
void hand_in_server_snapshot(tw::hub_scene::HubScene& scene, const Variant& v) {
    const Run& r = g_run;
    for (tw::TimedSnapshot* ts : {&scene.previous, &scene.drawn}) {
        ts->snapshot = *r.server_snapshot;
        leave_out(v, ts->snapshot);
    }
    tw::interpolate_ships(scene.playout, scene.playout.ships, scene.arena);
}

// The screen pixel of each --mark (top-left origin).
void print_marks(const tw::Mat4& view_proj, int w, int h) {
    for (size_t i = 0; i < g_run.marks.size(); ++i) {
        int x = 0, y = 0;
        const bool seen = screen_pixel(view_proj, g_run.marks[i], w, h, x, y);
        std::printf("[world-scene] mark%zu seen=%d x=%d y=%d\n", i, seen ? 1 : 0, x, y);
    }
}

void draw(const Variant& v, double t) {
    Run& r = g_run;
    r.scene.records = v.records;
    // Each variant's records start afresh: what a staging set on a warrior
    // or listed as a ship stays in its own variant.
    for (tw::TimedSnapshot* ts : {&r.scene.previous, &r.scene.drawn}) {
        ts->snapshot.combatants.clear();
        ts->snapshot.ships.clear();
        ts->snapshot.mounts.clear();
    }
    tw::hub_scene::place(r.scene, t);
    g_marked = {};
    if (v.chest != 0) stage_chest_warrior(r.scene, v.chest == kStaged);
    if (v.torch != 0) stage_torch_pair(r.scene, v.torch == kTorchLit);
    if (v.mends != 0) stage_mends_row(r.scene, v.mends == kStaged);
    if (v.head != 0) stage_mends_head(r.scene, v.head == kStaged);
    if (v.skull != 0) stage_mends_skull(r.scene, v.skull == kStaged);
    if (v.big_bot != 0) stage_mends_big_bot(r.scene, v.big_bot == kStaged);
    if (v.vr_gauge != 0) stage_vr_gauge(r.scene);
    if (v.shield != 0) stage_mends_shield(r.scene, v.shield == kStaged);
    if (v.carried_pot) stage_mends_pot(r.scene);
    if (v.familiar != 0) stage_mends_familiar(r.scene, v.familiar == kStaged);
    if (v.altar != 0) stage_altar(r.scene, v.altar == kStaged);
    // Every variant's weather is its own snapshot's: the bytes, and the
    // weather the frame before would have settled from them (the warriors
    // read the last settled weather).
    stage_mends_dust(r.scene, v.dust, v.on_road);
    r.world.weather.now.wetness = static_cast<float>(r.scene.drawn.snapshot.weather_wetness) * kWeatherByteScale;
    if (v.dust == kDustDrip) stage_mends_drips(r.scene, r.world.fx.ripples, t);
    r.scene.playout.ships.clear();
    if (v.leak != 0) stage_leak_brigs(r.scene, v.leak == kStaged);
    if (r.server_snapshot) {
        hand_in_server_snapshot(r.scene, v);
    } else {
        for (tw::TimedSnapshot* ts : {&r.scene.previous, &r.scene.drawn}) leave_out(v, ts->snapshot);
    }
    stage_ground_fire(r.scene, v.ground_fire ? &r.probes : nullptr);
    if (v.deck_fire) stage_deck_fire(r.scene);
    tw::WorldFrameInputs in = tw::hub_scene::inputs(r.scene, r.tier, t, tw::app::width(), tw::app::height(),
                                                    r.rp.dynamic_capacity, r.rp.sample_count);
    if (r.server_snapshot) in.local_entity = r.server_viewer;
    in.camera_yaw = r.yaw;
    in.camera_pitch = r.pitch;
    if (v.own_steed != 0) stage_own_steed(r.scene, v.own_steed == kStaged, in);
    in.technicolor = v.technicolor;
    in.hide_other_cosmetics = v.hide_others;
    in.still_pieces = r.libraries;
    // With the libraries loaded, kit meshes go in as instances, as in the
    // client (the scatter's trees and rocks would otherwise be millions of
    // triangles). The bones stay triangles (the showcases check the warriors
    // against their own) but for the grown bot's, instanced as the client's.
    in.kit_instancing = r.libraries;
    in.bone_instancing = r.libraries && v.big_bot != 0;
    if (v.vr_gauge != 0) {
        in.vr = true;
        in.max_health = v.vr_gauge == kStaged ? kVrGaugeFullHealth : kVrGaugePlainHealth;
    }
    if (r.free_camera) {
        r.view_eye = r.eye, r.view_look = r.look;
        if (v.deck_eye) {
            const SeaViews& sea = sea_views();
            r.view_eye = sea.eye, r.view_look = sea.look;
        }
        if (v.combat_eye) {
            const CombatViews c = combat_views();
            r.view_eye = c.eye, r.view_look = c.look;
        }
        if (v.raid) {
            const tw::Vec3 boss = raid_sanctum_level().boss_spawn_pos;
            r.view_eye = boss + raid_portal_out() * kRaidEyeOut_m + tw::Vec3{0.0f, kRaidEyeUp_m, 0.0f};
            r.view_look = boss + tw::Vec3{0.0f, kRaidLookUp_m, 0.0f};
        }
        if (v.flora != 0) {
            r.view_eye = flora_eye_ground() + tw::Vec3{0.0f, kMendsEyeHeight_m, 0.0f};
            r.view_look = {kFloraEyeX, tw::hub_scene::floor_at(r.scene, kFloraEyeX, kFloraLookZ) + kFloraLookHeight_m,
                           kFloraLookZ};
        }
        if (v.mends != 0) {
            r.view_eye = mends_eye_ground() + tw::Vec3{0.0f, kMendsEyeHeight_m, 0.0f};
            const tw::Vec3 row = mends_warrior_at(kMendsWarriorCount / 2);
            r.view_look = {kMendsEyeX, row.y + kMendsLookHeight_m, row.z};
        }
        if (v.vr_gauge != 0) r.view_look = vr_gauge_warrior_at() + tw::Vec3{0.0f, kVrGaugeLookHeight_m, 0.0f};
        if (v.on_road) {
            const tw::Vec3 at = road_dust_ground();
            r.view_eye = tw::Vec3{at.x, tw::hub_scene::floor_at(r.scene, at.x, at.z + kMendsRowAhead_m), at.z + kMendsRowAhead_m} +
                         tw::Vec3{0.0f, kMendsEyeHeight_m, 0.0f};
            r.view_look = at + tw::Vec3{0.0f, kMendsLookHeight_m, 0.0f};
        }
        if (v.altar != 0) {
            const tw::Vec3 at = altar_stand_ground();
            const float ex = at.x + kMendsRowAhead_m;
            r.view_eye = tw::Vec3{ex, tw::hub_scene::floor_at(r.scene, ex, at.z) + kMendsEyeHeight_m, at.z};
            r.view_look = at + tw::Vec3{0.0f, kMendsLookHeight_m, 0.0f};
        }
        if (v.leak != 0) {
            r.view_eye = kLeakEye;
            r.view_look = {kLeakEye.x - kLeakBrigsAhead_m, kHubWater_m, kLeakEye.z};
        }
        if (v.chest != 0) {
            r.view_eye = tw::kMidHillVaultChestPos + kChestEyeFrom;
            r.view_look = tw::kMidHillVaultChestPos + kChestLookAt;
        }
        if (v.studio != 0) r.view_eye = kStudioEye, r.view_look = kStudioLook;
        if (v.stairwell != 0)
            r.view_look = building_row(kTowerAhead_m, kTowerBelow_m).foot + tw::Vec3{0.0f, kTowerLookUp_m, 0.0f};
        if (v.account == kAccountStage) tw::account_panel_stage_view(in.arena, r.view_eye, r.view_look);
        // The run's own eye does not follow the warrior: no camera focus.
        in.camera_blend = [](tw::Vec3& eye, tw::Vec3& target, bool& focus_valid) {
            eye = g_run.view_eye;
            target = g_run.view_look;
            focus_valid = false;
        };
        // With no own warrior in the drawn snapshot the camera stack does not
        // run: the same eye stands in for the frame's default pose.
        in.harness_camera = [](tw::CameraPose& pose) {
            pose.eye = g_run.view_eye;
            pose.target = g_run.view_look;
            pose.focus_valid = false;
        };
    }
    if (v.flora != 0) in.flora = &hub_flora(v.flora == kStaged);
    if (v.studio != 0) in.studio = &studio_preview();
    if (v.studio == kStaged) in.add_after_warriors = [](tw::MeshBatch& b) { add_studio_board(b); };
    if (v.account == kStaged) in.account_blend = kAccountPanelInView;
    if (v.raid) {
        // The client in the sanctum: its arena, its level's description and layout.
        const tw::ProcgenLayout& level = raid_sanctum_level();
        in.arena = tw::ArenaId::RaidSanctum;
        in.region_desc = level.desc;
        in.region_seed = level.desc.seed;
        in.layout = &level;
        in.layout_kind = level.desc.kind;
        in.in_generated_level = true;
    }
    if (v.bare_level) {
        // Welcomed into the sanctum, its descriptor naming no layout yet.
        in.arena = tw::ArenaId::RaidSanctum;
        in.region_desc = tw::ProcgenDesc{};
        in.layout = nullptr;
        in.layout_kind = 0;
        in.in_generated_level = false;
    }
    in.debug.layer_mask = tw::render_diag::kAllRenderLayers & ~v.layers_off;
    in.dynamic_lights = v.lights;
    // Limbs posed every frame, so that the variants of one moment match.
    in.tuning.cadence_fps = 0.0f;
    static std::unordered_map<uint64_t, float> struck;
    struck.clear();
    if (v.hit_flash > 0.0f)
        for (const tw::CombatantState& c : r.scene.drawn.snapshot.combatants) struck[c.entity_id] = v.hit_flash;
    in.hit_flash = &struck;
    if (v.studio_burn) in.studio_levels = {true, kStudioBurnLevel, kStudioAshGrowth};
    if (v.swatch != 0) {
        const bool reference = v.swatch == kSwatchReference;
        in.studio_levels = {true, 0.0f,
                            reference ? kSwatchFullGrowth : r.swatches[static_cast<size_t>(v.swatch - 1)].growth};
        in.add_after_warriors = [reference](tw::MeshBatch& b) { add_swatch_board(b, reference); };
    }
    // The library meshes stand 4 m before the eye, a metre either side of
    // the view's centre line, each kept as a span of its own.
    static std::vector<tw::DrawnSpan> library_spans;
    library_spans.clear();
    if (v.library_meshes) {
        in.add_after_warriors = [](tw::MeshBatch& b) {
            const Run& run = g_run;
            const tw::Vec3 ahead = tw::normalize_or_zero(run.look - run.eye);
            const tw::Vec3 side = tw::normalize_or_zero(tw::cross(ahead, tw::Vec3{0.0f, 1.0f, 0.0f}));
            const tw::Vec3 centre = run.eye + ahead * 4.0f;
            uint32_t piece_first = piece_count(b);
            const auto span = [&b, &piece_first](tw::DrawnSpanKind kind, size_t first) {
                library_spans.push_back(span_since(b, kind, first, piece_first));
                piece_first = piece_count(b);
            };
            size_t first = b.vertices.size();
            b.add_sculpted_kit_mesh(tw::WorldKitId::TombstoneGothic, tw::Transform{centre - side * 1.0f - tw::Vec3{0, 0.4f, 0}, {}},
                                    {0.8f, 0.8f, 0.8f}, {1.0f, 1.0f, 1.0f}, false);
            span(tw::DrawnSpanKind::KitMesh, first);
            first = b.vertices.size();
            constexpr tw::BoneArmorKind kIronPlate = 2;
            b.add_sculpted_armor_template(
                tw::procgen::ArmorSculptLibrary::instance().bone_armor(tw::BoneId::Skull, kIronPlate, false),
                tw::Transform{centre + side * 1.0f, {}}, 3.0f);
            span(tw::DrawnSpanKind::ArmorSculpt, first);
            b.flush_shadow_range(false, false);
        };
    }
    if (v.showcase != 0) {
        in.add_after_warriors = [which = v.showcase](tw::MeshBatch& b) {
            add_showcase(b, which, library_spans);
            b.flush_shadow_range(false, false);
        };
    }
    if (v.ruin != 0)
        in.add_after_warriors = [burnt = v.ruin == kStaged](tw::MeshBatch& b) { add_ruin_view(b, burnt, library_spans); };
    if (v.stairwell != 0)
        in.add_after_warriors = [stair = v.stairwell == kStaged](tw::MeshBatch& b) {
            add_tower_view(b, stair, library_spans);
        };
    if (v.buildings) {
        in.add_after_warriors = [](tw::MeshBatch& b) {
            constexpr uint8_t kSiteProgress = 120, kSiteFireHeat = 60;
            constexpr uint16_t kSiteBurningParts = (1u << 0) | (1u << 4);
            constexpr size_t kTownhouse = 2;  // of the port town's fixed buildings
            const BuildingRow row = building_row(22.0f, 2.0f);
            const tw::Vec3 &side = row.side, &foot = row.foot;
            const float yaw = row.yaw;
            const size_t first = b.vertices.size();
            tw::procgen::BuildingSpec tavern = tw::procgen::make_starter_tavern_spec(foot - side * 9.0f, 0.0f);
            tavern.yaw = yaw;
            tw::procgen::BuildingSpec site = tw::procgen::make_starter_townhouse_spec(foot, 0.0f);
            site.yaw = yaw;
            site.damage.build_progress = kSiteProgress;
            // The site from a record as the server sends it: under construction, its
            // doorway and a ground-floor side on fire.
            tw::DestructibleBuildingNet site_record = tw::whole_hub_port_record(tw::kHubPortBuildings[kTownhouse]);
            site_record.position = foot;
            site_record.yaw = yaw;
            site_record.destructible_byte = kSiteProgress;
            site_record.burning_parts = kSiteBurningParts;
            site_record.fire_heat = kSiteFireHeat;
            tw::procgen::BuildingSpec burning = tw::procgen::make_starter_townhouse_spec(foot + side * 9.0f, 0.0f);
            burning.yaw = yaw;
            burning.damage.part_levels = 0x5A6B9E76u;
            burning.damage.burning_mask = 0x0C21;
            burning.damage.weathering_byte = 150;
            for (const tw::procgen::BuildingSpec* s : {&tavern, &site, &burning})
                b.emit_destructible_building_with_vfx(*s, s == &site ? &site_record : nullptr, tw::ArenaId::GraveyardHub,
                                                      tw::IslandBiome::HomeFjord, 0, 0.0f);
            library_spans.push_back(
                {tw::DrawnSpanKind::Building, static_cast<uint32_t>(first), static_cast<uint32_t>(b.vertices.size() - first)});
            b.flush_shadow_range(false, false);
        };
    }
    if (v.smithy_tavern) {
        in.add_after_warriors = [](tw::MeshBatch& b) {
            constexpr size_t kTavern = 0, kSmithy = 1;  // of the port town's fixed buildings
            const BuildingRow row = building_row(19.0f, 5.0f);
            const tw::Vec3 &side = row.side, &foot = row.foot;
            const float yaw = row.yaw;
            const size_t first = b.vertices.size();
            for (const auto& [index, at] : {std::pair{kSmithy, foot - side * 4.6f}, std::pair{kTavern, foot + side * 4.6f}}) {
                tw::DestructibleBuildingNet record = tw::whole_hub_port_record(tw::kHubPortBuildings[index]);
                record.position = at;
                record.yaw = yaw;
                const tw::procgen::BuildingSpec spec = tw::make_destructible_building_spec(
                    record, tw::ArenaId::GraveyardHub, tw::IslandBiome::HomeFjord, tw::kHomeFjordSeed, 0.0f);
                std::printf("[world-scene] smithy_tavern_%s dormers=%d chimneys=%d\n", index == kSmithy ? "smithy" : "tavern",
                            spec.dormers, spec.chimneys);
                b.emit_destructible_building_with_vfx(spec, nullptr, tw::ArenaId::GraveyardHub, tw::IslandBiome::HomeFjord,
                                                      tw::kHomeFjordSeed, 0.0f);
            }
            library_spans.push_back(
                {tw::DrawnSpanKind::Building, static_cast<uint32_t>(first), static_cast<uint32_t>(b.vertices.size() - first)});
            b.flush_shadow_range(false, false);
        };
    }
    if (v.dungeon) {
        in.add_after_warriors = [](tw::MeshBatch& b) {
            const size_t first = b.vertices.size();
            static const tw::ProcgenLayout chamber = showcase_chamber();
            b.add_procgen_dungeon(chamber, tw::ArenaId::DungeonEarth, 0.0f, true, false);
            library_spans.push_back(
                {tw::DrawnSpanKind::Dungeon, static_cast<uint32_t>(first), static_cast<uint32_t>(b.vertices.size() - first)});
            b.flush_shadow_range(false, false);
        };
    }
    if (v.river) {
        in.add_after_warriors = [](tw::MeshBatch& b) {
            const Run& run = g_run;
            const size_t first = b.vertices.size();
            // The pool's centre 11 m ahead and 2 m below the eye (nearer than
            // the home island's trees on the slope beyond); the river
            // runs off across the view from it.
            const float radius = tw::island_biome_config(tw::IslandBiome::Earth).radius;
            const tw::Vec3 pool = run.eye + tw::Vec3{6.0f, -2.0f, -11.0f};
            const tw::Vec3 offset = pool - tw::Vec3{17.5f - 0.6f * radius, 20.0f, 26.0f};
            b.emit_biome_spring_and_river_water(1, tw::IslandBiome::Earth, offset);
            library_spans.push_back(
                {tw::DrawnSpanKind::Water, static_cast<uint32_t>(first), static_cast<uint32_t>(b.vertices.size() - first)});
            b.flush_shadow_range(false, false);
        };
    }
    if (v.cave) {
        in.add_after_warriors = [](tw::MeshBatch& b) {
            const Run& run = g_run;
            const size_t first = b.vertices.size();
            // The mouth 16 m ahead of the eye and 5 m below it.
            const tw::Vec3 mouth = run.eye + tw::Vec3{-2.0f, -5.0f, -16.0f};
            const tw::CaveMesh& mine = tw::cached_starter_mine_breach_mesh(tw::kPersonalIslandMineMouthPos, 0, 0);
            tw::MeshBatch::convert_subterranean_cave_verts(mine, b.vertices, mouth - tw::kPersonalIslandMineMouthPos);
            library_spans.push_back(
                {tw::DrawnSpanKind::Cave, static_cast<uint32_t>(first), static_cast<uint32_t>(b.vertices.size() - first)});
            b.flush_shadow_range(false, false);
        };
    }
    if (v.traps) {
        in.add_after_warriors = [](tw::MeshBatch& b) {
            const Run& run = g_run;
            const size_t first = b.vertices.size();
            // A row 12 m ahead and 4 m below the eye, turned toward it.
            struct Shown {
                uint8_t kind, state;
                float timer, x;
            };
            constexpr Shown kShown[] = {{4, 1, 0.5f, -6.0f}, {1, 1, 0.8f, -2.0f}, {2, 1, 1.2f, 2.0f}, {0, 0, 0.0f, 6.0f}};
            for (const Shown& s : kShown) {
                tw::TrapNet t;
                t.id = static_cast<uint16_t>(40 + s.kind);
                t.kind = s.kind;
                t.state = s.state;
                t.pos = run.eye + tw::Vec3{s.x, -4.0f, -12.0f};
                t.yaw = 0.0f;
                t.trap_values[3] = s.timer;
                tw::add_trap(b, t, 1.0f);
            }
            library_spans.push_back(
                {tw::DrawnSpanKind::Trap, static_cast<uint32_t>(first), static_cast<uint32_t>(b.vertices.size() - first)});
            b.flush_shadow_range(false, false);
        };
    }
    if (v.hall) {
        in.add_after_warriors = [](tw::MeshBatch& b) {
            const Run& run = g_run;
            tw::ProcgenLayout layout;
            layout.torch_points = {{-6.0f, 4.5f, 10.0f}, {6.0f, 4.5f, 10.0f}};
            tw::WhaleBellyStateNet state;
            state.breath_phase = 0.5f;
            tw::MeshBatch hall;
            hall.add_whale_belly_cathedral(layout, &state, 2.0f);
            // The eye inside the hall by the fangs, 9 m over the floor, looking down its length.
            const tw::Vec3 shift = run.eye - tw::Vec3{0.0f, 9.0f, 27.0f};
            for (tw::GpuVertex& g : hall.vertices) {
                g.pos[0] += shift.x, g.pos[1] += shift.y, g.pos[2] += shift.z;
            }
            const size_t first = b.vertices.size();
            b.vertices.insert(b.vertices.end(), hall.vertices.begin(), hall.vertices.end());
            library_spans.push_back(
                {tw::DrawnSpanKind::Cave, static_cast<uint32_t>(first), static_cast<uint32_t>(b.vertices.size() - first)});
            b.flush_shadow_range(false, false);
        };
    }
    if (v.refuge) {
        in.add_after_warriors = [](tw::MeshBatch& b) {
            const Run& run = g_run;
            const size_t first = b.vertices.size();
            // A row 7 m ahead of the eye and 2.2 m below it.
            const tw::Vec3 row = run.eye + tw::Vec3{0.0f, -2.2f, -7.0f};
            b.add_merchant_armory_stall(row + tw::Vec3{-2.2f, 0.55f, 0.0f}, {0.6f, 0.55f, 1.65f}, true,
                                        {0.42f, 0.14f, 0.16f}, 2.0f, 188);
            b.add_argonaut_summon_plate(row + tw::Vec3{0.8f, 0.0f, 0.0f}, true, 2.0f);
            const tw::procgen::BuildingMatCodes codes;
            tw::procgen::emit_tavern_chair(b, row + tw::Vec3{2.6f, 0.0f, 0.4f}, 0.0f, {0.35f, 0.23f, 0.14f}, codes);
            tw::procgen::emit_tavern_chair(b, row + tw::Vec3{3.6f, 0.0f, 0.4f}, 2.4f, {0.35f, 0.23f, 0.14f}, codes);
            library_spans.push_back(
                {tw::DrawnSpanKind::Building, static_cast<uint32_t>(first), static_cast<uint32_t>(b.vertices.size() - first)});
            b.flush_shadow_range(false, false);
        };
    }
    if (v.port) {
        in.add_after_warriors = [](tw::MeshBatch& b) {
            const Run& run = g_run;
            const size_t first = b.vertices.size(), first_range = b.shadow_ranges.size();
            // The street's middle (-2, 0.8, 62) goes 30 m ahead of the eye
            // and 6 m below it; the section is drawn from its own records.
            static const std::vector<tw::DestructibleBuildingNet> records = port_records();
            const std::vector<tw::DestructibleBuildingNet>* keep = b.destructible_buildings;
            b.destructible_buildings = &records;
            tw::add_hub_port_town(b, 0.75f);
            b.destructible_buildings = keep;
            move_built_since(b, first, first_range, run.eye + tw::Vec3{0.0f, -6.0f, -30.0f} - tw::Vec3{-2.0f, 0.8f, 62.0f});
            library_spans.push_back(
                {tw::DrawnSpanKind::Building, static_cast<uint32_t>(first), static_cast<uint32_t>(b.vertices.size() - first)});
            b.flush_shadow_range(false, false);
        };
    }
    if (v.fortress) {
        in.add_after_warriors = [](tw::MeshBatch& b) {
            const Run& run = g_run;
            const size_t first = b.vertices.size(), first_range = b.shadow_ranges.size();
            // The yard's middle (0, 0, -3) goes 30 m ahead of the eye and
            // 5 m below it, the gatehouse nearest; no records, so every
            // building stands whole.
            const std::vector<tw::DestructibleBuildingNet>* keep = b.destructible_buildings;
            b.destructible_buildings = nullptr;
            tw::add_fortress_gatehouse(b, 0.0f, 0x88u, 0.5f);
            tw::add_fortress_slot_and_live_buildings(b, 0.0f, 0x88u, 0.5f);
            b.add_rts_war_table_prop(tw::kFortressWarTable, 0.5f);
            b.destructible_buildings = keep;
            move_built_since(b, first, first_range, run.eye + tw::Vec3{0.0f, -5.0f, -30.0f} - tw::Vec3{0.0f, 0.0f, -3.0f});
            library_spans.push_back(
                {tw::DrawnSpanKind::Building, static_cast<uint32_t>(first), static_cast<uint32_t>(b.vertices.size() - first)});
            b.flush_shadow_range(false, false);
        };
    }
    if (v.sanctum) {
        in.add_after_warriors = [](tw::MeshBatch& b) {
            const size_t first = b.vertices.size(), first_range = b.shadow_ranges.size();
            // The sanctum's own level (its fixed plan); the boss's place goes
            // 20 m ahead of the eye and 2 m below it, the pillars either side.
            static const tw::ProcgenLayout sanctum = [] {
                tw::ProcgenDesc desc{};
                desc.kind = static_cast<uint8_t>(tw::ProcgenKind::RaidSanctum);
                desc.palette = 3;  // the aether palette: violet glow
                return tw::generate_procgen_layout(desc);
            }();
            tw::add_dungeon_arena_tail(b, sanctum, tw::ArenaId::RaidSanctum, 0.5f, false);
            keep_moved_view(b, library_spans, tw::DrawnSpanKind::Dungeon, first, first_range,
                            before_eye(20.0f, 2.0f) - sanctum.boss_spawn_pos);
        };
    }
    if (v.karst) {
        in.add_after_warriors = [](tw::MeshBatch& b) {
            const size_t first = b.vertices.size(), first_range = b.shadow_ranges.size();
            // The cavern's doline pool, its opening brought down to 14 m over
            // the water so that its strands hang in the picture, and the
            // cavern's three geode clusters set on the pool's near side.
            static tw::procgen::KarstMetadataCache cache;
            tw::ProcgenDesc desc{};
            desc.kind = static_cast<uint8_t>(tw::ProcgenKind::KarstCavern);
            desc.seed = 0x6E0DEull;
            const tw::procgen::KarstCavernMetadata& meta = tw::procgen::cached_karst_cavern_metadata(cache, desc);
            if (meta.skylights.empty()) return;
            tw::procgen::DolineSkylightDef pool = meta.skylights.front();
            pool.ceiling_y = pool.floor_y + 14.0f;
            const tw::Vec3 water{pool.center.x, pool.floor_y, pool.center.z};
            tw::add_karst_pool_ring(b, pool);
            const tw::Vec3 ahead = run_ahead(), side = tw::normalize_or_zero(tw::cross(ahead, tw::Vec3{0.0f, 1.0f, 0.0f}));
            for (size_t i = 0; i < meta.marker_points.size(); ++i)
                tw::add_karst_geode_cluster(
                    b, water - ahead * 7.0f + side * (2.6f * (static_cast<float>(i) - 1.0f)), static_cast<int>(i));
            keep_moved_view(b, library_spans, tw::DrawnSpanKind::Dungeon, first, first_range,
                            before_eye(16.0f, 1.2f) - water);
            // A crypt chamber open to the sky, overgrown: its six roots hang
            // from the rim of the opening 4 m ahead and 2.5 m to the right,
            // their tips below the eye; its cave throat is left 200 m behind.
            const size_t roots_first = b.vertices.size(), roots_range = b.shadow_ranges.size();
            tw::ProcgenLayout crypt;
            crypt.desc.kind = tw::kDungeonLayoutCrypt;
            tw::ChamberNode hall;
            hall.id = 1;
            hall.kind = 2;  // a bridge: no props, no water
            hall.has_skylight = tw::kChamberOpenToSky;
            hall.center = tw::kCaveThroatMouth + ahead * 200.0f;
            hall.half_extents = {2.0f, 2.0f, 2.0f};
            hall.floor_y = hall.center.y;
            hall.ceiling_y = hall.floor_y + 4.0f;
            crypt.chambers = {hall};
            tw::add_dungeon_dressing(b, crypt, 0.5f);
            const tw::Vec3 rim{hall.center.x, hall.ceiling_y, hall.center.z};
            keep_moved_view(b, library_spans, tw::DrawnSpanKind::Dungeon, roots_first, roots_range,
                            before_eye(4.0f, -0.8f) + side * 2.5f - rim);
        };
    }
    if (v.midhill) {
        in.add_after_warriors = [](tw::MeshBatch& b) {
            const size_t first = b.vertices.size(), first_range = b.shadow_ranges.size();
            // The mid-hill's pieces round (18.8, 9.5, 1.5) go 12 m ahead of
            // the eye and 1.2 m below it; the tourney banner is up.
            tw::FxBatch* fx = b.fx_batch;
            b.fx_batch = nullptr;  // the stall's flame as triangles of its own
            const uint8_t keep = b.tourney_station_flag;
            b.tourney_station_flag = 1;
            tw::add_hub_midhill_pieces(b, 0.75f);
            b.tourney_station_flag = keep;
            b.fx_batch = fx;
            keep_moved_view(b, library_spans, tw::DrawnSpanKind::HubProp, first, first_range,
                            before_eye(12.0f, 1.2f) - tw::Vec3{18.8f, 9.5f, 1.5f});
        };
    }
    if (v.throat) {
        in.add_after_warriors = [](tw::MeshBatch& b) {
            const size_t first = b.vertices.size(), first_range = b.shadow_ranges.size();
            // The mouth is built where it stands (its walls depend on its
            // place) and moved 14 m ahead of the eye and 3 m below it.
            tw::FxBatch* fx = b.fx_batch;
            b.fx_batch = nullptr;  // the sconces' flames as triangles of their own
            const bool keep = b.cave_surface_active;
            b.cave_surface_active = false;
            b.add_hillside_cave_mouth(tw::kPiratesCoveCaveMouthPos, tw::IslandBiome::Earth, 0.75f);
            b.cave_surface_active = keep;
            b.fx_batch = fx;
            keep_moved_view(b, library_spans, tw::DrawnSpanKind::Cave, first, first_range,
                            before_eye(14.0f, 3.0f) - tw::kPiratesCoveCaveMouthPos);
        };
    }
    if (v.fire_pot) in.add_after_warriors = [](tw::MeshBatch& b) { add_fire_pot_view(b, library_spans); };
    if (v.karst_tube != 0)
        in.add_after_warriors = [crystal = v.karst_tube == kStaged](tw::MeshBatch& b) {
            add_karst_tube_view(b, crystal, library_spans);
        };
    if (v.hub_props) {
        in.add_after_warriors = [](tw::MeshBatch& b) {
            const Run& run = g_run;
            const size_t first = b.vertices.size();
            tw::FxBatch* fx = b.fx_batch;
            b.fx_batch = nullptr;  // the fire as triangles of its own
            const tw::Vec3 row = run.eye + tw::Vec3{0.0f, -4.5f, -12.0f};
            b.add_soul_fire_lighthouse(row + tw::Vec3{-6.0f, 0.0f, -2.0f}, 0.5f, 0.35f);
            b.add_armory_stand_prop(row + tw::Vec3{-1.5f, 0.0f, 0.0f}, 0.4f, 4);
            b.add_rts_war_table_prop(row + tw::Vec3{1.8f, 0.0f, 0.0f}, 0.5f);
            tw::procgen::emit_tavern_chair(b, row + tw::Vec3{4.6f, 0.0f, 0.0f}, 0.6f, {0.36f, 0.24f, 0.14f},
                                           tw::procgen::BuildingMatCodes{});
            b.fx_batch = fx;
            library_spans.push_back(
                {tw::DrawnSpanKind::HubProp, static_cast<uint32_t>(first), static_cast<uint32_t>(b.vertices.size() - first)});
            b.flush_shadow_range(false, false);
        };
    }
    if (v.lift) {
        in.add_after_warriors = [](tw::MeshBatch& b) {
            const size_t first = b.vertices.size();
            tw::FxBatch* fx = b.fx_batch;
            b.fx_batch = nullptr;  // the braziers' flames as triangles of their own
            b.add_procgen_dungeon(lift_level(), tw::ArenaId::DungeonEarth, 0.0f, false, false);
            b.fx_batch = fx;
            library_spans.push_back(
                {tw::DrawnSpanKind::Dungeon, static_cast<uint32_t>(first), static_cast<uint32_t>(b.vertices.size() - first)});
            b.flush_shadow_range(false, false);
        };
    }
    if (v.sea) {
        in.add_after_warriors = [](tw::MeshBatch& b) {
            add_sea_views(b, library_spans);
            b.flush_shadow_range(false, false);
        };
    }
    if (v.wreck) in.add_after_warriors = [](tw::MeshBatch& b) { add_wreck_view(b, library_spans); };
    if (v.whale != 0)
        in.add_after_warriors = [open = v.whale == kStaged](tw::MeshBatch& b) { add_whale_view(b, open, library_spans); };
    if (v.combat_eye) stage_combat(v, in, t);
    if (v.server_events)
        for (const auto& [kind, at] : r.server_events) present_event(kind, at, t, r.server_viewer);
    if (v.see_through) in.add_after_warriors = [](tw::MeshBatch& b) { add_see_through_board(b, library_spans); };
    tw::PipelineMeshSink sink(r.rp);
    r.profiler.begin_frame_counters();
    tw::build_world_frame(r.world, in, sink);
    if (v.in_step) {
        // The phase rides in each instance's fourth tint value.
        tw::UnderwaterInstanceBatch& uw = r.world.streaming.underwater;
        const auto one_phase = [&uw](uint32_t first, uint32_t count) {
            const uint32_t end = std::min<uint32_t>(first + count, static_cast<uint32_t>(uw.instances.size()));
            for (uint32_t i = first; i < end; ++i) uw.instances[i].tint[3] = uw.instances[first].tint[3];
        };
        one_phase(uw.kelp_first, uw.kelp_count);
        one_phase(uw.fish_first, uw.fish_count);
    }
    r.world.fx.drawn_spans.insert(r.world.fx.drawn_spans.end(), library_spans.begin(), library_spans.end());
    if (v.bare_isles && r.world.ocean_islands.mesh != nullptr) {
        const std::vector<tw::OceanIslandSpan>& spans = r.world.ocean_islands.mesh->spans;
        std::vector<tw::ShadowDrawRange>& ranges = r.world.ocean_islands.ranges;
        for (size_t i = 0; i < ranges.size() && i < spans.size(); ++i)
            ranges[i].vertex_count = static_cast<int32_t>(spans[i].ground);
    }
    tw::upload_world_frame(r.world, r.rp);
    tw::submit_world_frame(r.world, in, r.rp, r.profiler, r.log);
}

// The arrival chamber of the lift's level: its index, the arrival point's
// heading, and where its floor's centre and each of its braziers' flames
// fall on the screen.
void print_lift_chamber(const tw::Mat4& view_proj, int w, int h) {
    const tw::ProcgenLayout& l = lift_level();
    const int chamber = l.find_chamber_at(l.spawn_pos);
    std::printf("[world-scene] lift_chamber index=%d torches=%zu spawn_yaw_mrad=%ld\n", chamber, l.torch_points.size(),
                std::lround(l.spawn_yaw * 1000.0f));
    int px_x = 0, px_y = 0;
    if (chamber >= 0 && screen_pixel(view_proj, l.chambers[static_cast<size_t>(chamber)].center, w, h, px_x, px_y))
        std::printf("[world-scene] lift_floor x=%d y=%d\n", px_x, px_y);
    for (size_t i = 0; i < l.torch_points.size(); ++i) {
        const tw::Vec3 flame = l.torch_points[i] + tw::Vec3{0.0f, kLiftFlameUp_m, 0.0f};
        if (l.find_chamber_at(l.torch_points[i]) != chamber || !screen_pixel(view_proj, flame, w, h, px_x, px_y)) continue;
        std::printf("[world-scene] lift_flame%zu x=%d y=%d distance_cm=%ld\n", i, px_x, px_y,
                    std::lround(tw::length(flame - g_run.eye) * 100.0f));
    }
}

void write_variant(const Variant& v) {
    Run& r = g_run;
    const int w = tw::app::width(), h = tw::app::height();
    std::vector<uint8_t> px, png;
    std::string err;
    const std::string path = r.out + "_" + v.name + ".png";
    if (!tw::gfx::read_pixels_rgba8(w, h, px) || !tw::qa::encode_rgba8_png_bytes(px.data(), w, h, png) ||
        !tw::platform_io::write_file_atomic(path, png.data(), png.size(), tw::platform_io::kPlainFileMode, &err)) {
        std::fprintf(stderr, "[world-scene] %s was not written %s\n", path.c_str(), err.c_str());
        r.failed = true;
    }
    r.world.capture_effects = v.combat_eye;
    const tw::WorldFrameState& s = r.world;
    if (v.meshes) {
        const std::vector<uint8_t> bytes = tw::capture_mesh_bytes(s, w, h);
        const std::string mesh_path = r.out + "_" + v.name + "_mesh.bin";
        if (!tw::platform_io::write_file_atomic(mesh_path, bytes.data(), bytes.size(), tw::platform_io::kPlainFileMode,
                                                &err)) {
            std::fprintf(stderr, "[world-scene] %s was not written %s\n", mesh_path.c_str(), err.c_str());
            r.failed = true;
        }
    }
    const tw::InstanceStreaming& st = s.streaming;
    std::printf("[world-scene] %s lights=%zu slots=%d stamps=%zu fx_quads=%zu grass=%d pavers=%zu kelp=%u fish=%u "
                "ripples=%d warriors=%d\n",
                v.name, s.fx.lights.lights().size(), s.fx.lights.active_slot_count(), s.fx.stamps.size(),
                s.fx.fx.quad_count(), st.grass_blade_count, st.pavers.packed().size(), st.underwater_draw.kelp,
                st.underwater_draw.fish, s.fx.ripple_count, s.warriors_drawn);
    if (v.lift) print_lift_chamber(s.matrices.view_proj, w, h);
    if (v.showcase == kShowcaseCreatures || v.showcase == kShowcaseCreaturesLeap)
        print_steed_jaw(v.name, s.matrices.view_proj, w, h);
    if (v.mends != 0 && !v.on_road) print_mends_row(s.matrices.view_proj, w, h);  // the row as the row's eye sees it
    if (v.shield != 0) print_mends_shield(s.matrices.view_proj, w, h);
    if (v.big_bot != 0) print_mends_big_skull(s.matrices.view_proj, w, h);
    if (v.mends != 0 && v.lights) print_thrall_ground(v.name, s.fx.lights, s.matrices.view_proj, w, h);
    if (v.dust != 0) print_mends_dust(v.name, s.fx.ripples, s.matrices.view_proj, w, h);
    if (v.leak != 0) print_leak_brigs(s.matrices.view_proj, w, h);
    if (v.flora != 0) print_felled(s.matrices.view_proj, w, h);
    if (v.raid) print_raid_torches(v.name, s.fx.lights, s.matrices.view_proj, w, h);
    if (v.fire_pot) print_fire_pot(s.matrices.view_proj, w, h);
    if (v.karst_tube != 0) print_karst_tube(v.name, s.matrices.view_proj, w, h);
    if (v.torch != 0) write_torch_capture(v, w, h);
    print_marked(s.matrices.view_proj, w, h);
    if (r.scene.arena == tw::ArenaId::OpenOcean && v.studio == 0) print_charted_isles(s.matrices.view_proj, w, h);
    if (v.own_steed == kStaged) print_own_steed(s, w, h);
    // Where each swatch's centre falls on the screen.
    if (v.swatch == kSwatchReference)
        for (size_t i = 0; i < r.swatches.size(); ++i) {
            int x = 0, y = 0;
            const bool seen = screen_pixel(s.matrices.view_proj, swatch_frame(i).centre, w, h, x, y);
            std::printf("[world-scene] swatch_at%zu seen=%d x=%d y=%d\n", i + 1, seen ? 1 : 0, x, y);
        }
    if (&v != &kVariants[r.variants.front()]) return;
    print_marks(s.matrices.view_proj, w, h);
    if (!st.pavers.packed().empty()) {
        const tw::GpuInstanceData& p = st.pavers.packed().front();
        std::printf("[world-scene] paver %.1f %.1f %.1f\n", p.m0[3], p.m1[3], p.m2[3]);
    }
    // Where the lights fall on the screen (top-left origin), nearest first.
    int printed = 0, px_x = 0, px_y = 0;
    for (const tw::DynamicLight& l : s.fx.lights.lights()) {
        if (printed >= kMaxLightsPrinted || !screen_pixel(s.matrices.view_proj, l.position, w, h, px_x, px_y)) continue;
        std::printf("[world-scene] light %d %d %.2f %.2f\n", px_x, px_y, l.radius, l.intensity);
        ++printed;
    }
    // The ground under each probe point.
    for (size_t i = 0; i < r.probes.size(); ++i) {
        const auto [x, z] = r.probes[i];
        const tw::Vec3 p{x, tw::hub_scene::floor_at(r.scene, x, z), z};
        const bool seen = screen_pixel(s.matrices.view_proj, p, w, h, px_x, px_y);
        std::printf("[world-scene] probe%zu seen=%d x=%d y=%d ground_cm=%d\n", i, seen ? 1 : 0, px_x, px_y,
                    static_cast<int>(std::lround(p.y * 100.0f)));
    }
    // The kelp stalk nearest the eye.
    const tw::UnderwaterInstanceBatch& uw = st.underwater;
    float best = 1e30f;
    tw::Vec3 kelp{};
    for (uint32_t i = uw.kelp_first; i < uw.kelp_first + uw.kelp_count && i < uw.instances.size(); ++i) {
        const tw::GpuInstanceData& k = uw.instances[i];
        const tw::Vec3 p{k.m0[3], k.m1[3], k.m2[3]};
        if (tw::length_sq(p - s.matrices.eye) < best) best = tw::length_sq(p - s.matrices.eye), kelp = p;
    }
    if (uw.kelp_count > 0) std::printf("[world-scene] kelp x=%.1f y=%.1f z=%.1f\n", kelp.x, kelp.y, kelp.z);
}

// The client streams a few grass tiles a frame; a scene program has no use
// for the frames that takes: once a frame has set the patch round the
// warrior, its remaining tiles are built at once.
void finish_grass_patch() {
    tw::InstanceStreaming& s = g_run.world.streaming;
    const tw::GrassPatchKey& k = s.grass_key;
    if (k.valid || !tw::streamed_ground_arena(k.arena)) return;
    while (!s.grass_cache.update_patch(k.arena, k.seed, k.biome, s.grass_centre, k.tier, k.vr, s.grass_anchors,
                                       tw::kGrassTilesPerCall, &s.grass_meta)) {
    }
    s.grass_key.valid = true;
    s.grass_dirty = true;
}

void frame() {
    Run& r = g_run;
    // A cave shell building off the frame (the hub's cavern) is waited for,
    // so that every shot of a run shows the same world.
    if (const std::shared_ptr<tw::CaveBuildJob> job = r.world.caches.cave_job)
        while (!job->done.load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Warm up until the grass patch is whole, then draw every variant at one moment.
    const bool warming = r.variant < 0 && (r.frame < r.frames || (!r.world.streaming.grass_key.valid && r.frame < kMaxWarmup));
    if (warming) {
        draw(kVariants[0], 1.0 + static_cast<double>(r.frame) / 60.0);
        finish_grass_patch();
    } else {
        if (r.variant < 0) {
            std::printf("[world-scene] warm-up frames=%d\n", r.frame);
            r.moment = 1.0 + static_cast<double>(r.frame) / 60.0;
            r.camera = r.world.camera;
            r.combatants = r.world.combatants;
            r.particles = r.world.fx.particles;
            r.ripples = r.world.fx.ripples;
        }
        const int at = ++r.variant;
        const Variant& v = kVariants[r.variants[static_cast<size_t>(at)]];
        // A variant seen from another eye first draws unwritten frames
        // there until the grass patch round it is whole again.
        if (eye_of(v) != r.settled_eye) {
            r.settle_frames = 0;
            r.settled_eye = eye_of(v);
        }
        if (r.settle_frames < kSettleFrames ||
            (!r.world.streaming.grass_key.valid && r.settle_frames < kMaxWarmup)) {
            ++r.settle_frames;
            --r.variant;
            r.world.camera = r.camera;
            r.world.combatants = r.combatants;
            r.world.fx.particles = r.particles;
            r.world.fx.ripples = r.ripples;
            draw(v, r.moment);
            finish_grass_patch();
            tw::gfx::end_pass();
            tw::gfx::commit();
            ++r.frame;
            return;
        }
        // The eased camera, the warriors' footwork (the locomotion library
        // steps its own state each frame), the particles (its footfalls
        // raise dust) and the ripples start each variant from the same state.
        r.world.camera = r.camera;
        r.world.combatants = r.combatants;
        r.world.fx.particles = r.particles;
        r.world.fx.ripples = r.ripples;
        draw(v, r.moment);
        if (v.familiar != 0 || v.altar != 0 || v.siege != 0) draw_prompt_overlay(v, tw::app::width(), tw::app::height());
        if (v.vitals) draw_vitals_overlay(tw::app::width(), tw::app::height());
        write_variant(v);
        if (at + 1 >= static_cast<int>(r.variants.size())) tw::app::request_quit();
    }
    tw::gfx::end_pass();
    tw::gfx::commit();
    ++r.frame;
}

void cleanup() {
    tw::wait_for_cave_builds();
    g_run.rp.shutdown();
    tw::gfx::shutdown();
}

int usage() {
    std::fprintf(stderr, "usage: tw_world_scene --out PREFIX [--tier 0-3] [--at X,Z] [--yaw R] [--pitch R] "
                         "[--warriors N] [--frames N] [--extras 0|1] [--size WxH] [--bakes 0|1] [--libraries 0|1] [--biome 0-4] "
                         "[--eye X,Y,Z --look X,Y,Z] [--probe X,Z]... [--swatch G,R,G,B,R,G,B]... "
                         "[--snapshot FILE [--viewer ENTITY] [--arena N] [--event KIND,X,Y,Z]...] [--mark X,Y,Z]... [--variants A,B,...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Run& r = g_run;
    for (int i = 1; i + 1 < argc; i += 2) {
        long v = 0;
        const char* a = argv[i];
        const char* b = argv[i + 1];
        if (std::strcmp(a, "--tier") == 0 && parse_int(b, 0, 3, v)) r.tier = static_cast<int>(v);
        else if (std::strcmp(a, "--frames") == 0 && parse_int(b, 1, 600, v)) r.frames = static_cast<int>(v);
        else if (std::strcmp(a, "--warriors") == 0 && parse_int(b, 1, 128, v)) r.scene.warriors = static_cast<int>(v);
        else if (std::strcmp(a, "--extras") == 0 && parse_int(b, 0, 1, v)) r.scene.extras = v != 0;
        else if (std::strcmp(a, "--bakes") == 0 && parse_int(b, 0, 1, v)) r.bakes = v != 0;
        else if (std::strcmp(a, "--libraries") == 0 && parse_int(b, 0, 1, v)) r.libraries = v != 0;
        else if (std::strcmp(a, "--biome") == 0 && parse_int(b, 0, 4, v)) {
            r.scene.arena = tw::ArenaId::BiomeIsland;
            r.scene.biome = static_cast<tw::IslandBiome>(v);
        } else if (std::strcmp(a, "--arena") == 0 && parse_int(b, 0, kLastArena, v)) {
            r.scene.arena = static_cast<tw::ArenaId>(v);
        } else if (std::strcmp(a, "--ocean") == 0 && parse_int(b, 0, 1, v)) {
            if (v != 0) r.scene.arena = tw::ArenaId::OpenOcean;
        } else if (std::strcmp(a, "--eye") == 0 && parse_triple(b, r.eye)) {
            r.free_camera = true;
        } else if (std::strcmp(a, "--look") == 0 && parse_triple(b, r.look)) {
        } else if (std::strcmp(a, "--variants") == 0 && parse_variants(b, r.variants)) {
        } else if (std::strcmp(a, "--swatch") == 0 && r.swatches.size() < kMaxSwatches) {
            Swatch sw;
            if (!parse_swatch(b, sw)) return usage();
            r.swatches.push_back(sw);
        } else if (std::strcmp(a, "--probe") == 0 && r.probes.size() < kMaxProbes) {
            float x = 0, z = 0;
            if (!parse_pair(b, ',', x, z)) return usage();
            r.probes.emplace_back(x, z);
        }
        else if (std::strcmp(a, "--snapshot") == 0) {
            r.server_snapshot = std::make_unique<tw::WorldSnapshotMsg>();
            if (!load_server_snapshot(b, *r.server_snapshot)) return 1;
        } else if (std::strcmp(a, "--viewer") == 0 && parse_int(b, 1, std::numeric_limits<long>::max(), v)) {
            r.server_viewer = static_cast<uint64_t>(v);
        } else if (std::strcmp(a, "--event") == 0 && r.server_events.size() < kMaxServerEvents) {
            const char* comma = std::strchr(b, ',');
            long kind = 0;
            tw::Vec3 at{};
            if (comma == nullptr || !parse_int(std::string(b, comma).c_str(), 0, 255, kind) || !parse_triple(comma + 1, at))
                return usage();
            r.server_events.emplace_back(static_cast<tw::CombatEventKind>(kind), at);
        } else if (std::strcmp(a, "--mark") == 0 && r.marks.size() < kMaxMarks) {
            tw::Vec3 m{};
            if (!parse_triple(b, m)) return usage();
            r.marks.push_back(m);
        }
        else if (std::strcmp(a, "--at") == 0 && parse_pair(b, ',', r.scene.spawn.x, r.scene.spawn.z)) {
        } else if (std::strcmp(a, "--yaw") == 0 && parse_float(b, -7.0f, 7.0f, r.yaw)) {
        } else if (std::strcmp(a, "--pitch") == 0 && parse_float(b, -1.5f, 1.5f, r.pitch)) {
        } else if (std::strcmp(a, "--size") == 0) {
            float w = 0, h = 0;
            if (!parse_pair(b, 'x', w, h) || w < 16 || h < 16 || w > 1920 || h > 1080) return usage();
            r.width = static_cast<int>(w);
            r.height = static_cast<int>(h);
        } else if (std::strcmp(a, "--out") == 0) r.out = b;
        else return usage();
    }
    if (r.out.empty() || (r.free_camera && tw::length_sq(r.look - r.eye) < 1e-4f)) return usage();
    // A swatch variant needs its swatch and the run's own eye; so do the combat views.
    for (const int i : r.variants) {
        if ((kVariants[i].combat_eye || kVariants[i].mends != 0 || kVariants[i].leak != 0 || kVariants[i].flora != 0 ||
             kVariants[i].raid || kVariants[i].account != 0 || kVariants[i].chest != 0 || kVariants[i].studio != 0 ||
             kVariants[i].stairwell != 0) &&
            !r.free_camera)
            return usage();
        if (kVariants[i].mends != 0 && r.scene.warriors < static_cast<int>(kMendsCombatants)) return usage();
        const int sw = kVariants[i].swatch;
        if (sw != 0 && (!r.free_camera || r.swatches.empty() ||
                        (sw != kSwatchReference && sw > static_cast<int>(r.swatches.size()))))
            return usage();
    }
    if (r.variants.empty())
        for (int i = 0; i < kDefaultVariants; ++i) r.variants.push_back(i);
    tw::app::Desc d;
    d.init_cb = init;
    d.frame_cb = frame;
    d.cleanup_cb = cleanup;
    d.width = r.width;
    d.height = r.height;
    d.swap_interval = 0;
    d.window_title = "world scene";
    const int rc = tw::app::run(d);
    for (const std::string& e : r.log.errors) std::fprintf(stderr, "[world-scene] GL error after %s\n", e.c_str());
    std::printf("[world-scene] tier %d: %zu GL errors\n", r.tier, r.log.errors.size());
    return (rc != 0 || r.failed || !r.log.errors.empty()) ? 1 : 0;
}
