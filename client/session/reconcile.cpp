/*
 * Corrects the prediction of the own warrior from each server snapshot. reconcile_prediction
 * copies the server's record, replays on it the inputs not yet acknowledged, and compares the
 * result with the old prediction; a small difference is shown partly now and partly later, a large
 * one at once. What it keeps lies in the session: the input ring, the driver states, the mount and
 * the correction bookkeeping. It reads s.current as the snapshot held before the new one, so it
 * has to run before that is replaced. The smaller helpers supply the context, tuning and window
 * for the replay.
 */
#include "client/session/reconcile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "client/session/session_report.h"
#include "shared/character/mount_rig.h"
#include "shared/character/locomotion.h"
#include "shared/character/ship_frames.h"
#include "shared/martial/aim.h"
#include "shared/martial/bow_driver.h"
#include "shared/martial/conduit_rod.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/snapshot_set_pieces.h"
#include "shared/scene/ship_decks.h"

namespace tw {

namespace {

static_assert(kBagSlots == kEquippedSlotCount, "the equipped items are the prediction's bag");

const CombatantState* find_own(const WorldSnapshotMsg& snap, uint64_t entity_id) {
    if (entity_id == 0) return nullptr;
    for (const CombatantState& c : snap.combatants) {
        if (c.entity_id == entity_id) return &c;
    }
    return nullptr;
}

const SkeletalMountNet* find_mount(const WorldSnapshotMsg& snap, uint64_t id) {
    for (const SkeletalMountNet& m : snap.mounts) {
        if (m.mount_id == id) return &m;
    }
    return nullptr;
}

// The driver bytes' scales and the margins beyond one step of each.
constexpr float kByteScale = 255.0f;
// A byte tells its value only to within a step, so a margin is one step plus some slack. For the
// whirl that is 1.6 / 255 = 0.0063 s plus 0.015 s, about 0.021 s; a smaller difference says
// nothing against the prediction.
constexpr float kBowDrawMarginS = martial::kDrawGaugeFullS / kByteScale + 0.012f;
constexpr float kBowFullDrawS = martial::kWarbowSweetStartS;
constexpr float kSlingWhirlFullS = 1.6f;
constexpr float kSlingWhirlMarginS = kSlingWhirlFullS / kByteScale + 0.015f;
constexpr float kSlingAngleMarginRad = 0.14f;
constexpr float kTurnRad = 6.28318531f;
constexpr float kConduitChargeMarginS = martial::kConduitBackfireS / kByteScale + 0.010f;
constexpr float kConduitCadenceIdleS = 99.0f;
constexpr uint8_t kSlingBusy = cf::kDriverDrawnOrLoaded | cf::kDriverSlingSpinB;

float byte_value(uint8_t b, float full) { return static_cast<float>(b) / kByteScale * full; }

uint8_t ring_law_of(const WorldSnapshotMsg& snap) { return static_cast<uint8_t>((snap.region_flags >> 1) & 1u); }

// Step 2: the pending "--crew" invite, tried until the player is in a crew.
void pump_crew_invite(ClientSession& s, const WorldSnapshotMsg& snap) {
    CrewInvite& c = s.crew;
    if (!s.welcomed || !c.pending || c.code.empty()) return;
    if (!snap.crew.empty()) {
        c.pending = false;
        c.attempts = 0;
        return;
    }
    const CombatantState* own = find_own(snap, s.entity_id);
    if (own == nullptr) return;
    if (own->phase == CombatPhase::Shattered || own->phase == CombatPhase::RisingFromGrave) return;
    // The wait runs on server ticks at 60 a second, not on the client's clock. The test for the
    // last attempt comes after the wait, so the final invite also gets its kCrewRetryS to be
    // answered before the code gives up.
    const double t = static_cast<double>(snap.tick) / 60.0;
    if (c.attempts != 0 && t < c.next_attempt_s) return;
    if (c.attempts >= kCrewJoinAttempts) {
        c.pending = false;
        return;
    }
    ++c.attempts;
    c.next_attempt_s = t + kCrewRetryS;
    send_crew_action(s, CrewActionKind::JoinByCode, c.code.c_str());
}

// Step 3: the own warrior stands on the preview island, a little way out
// from its centre, at rest. A snapshot without the warrior leaves the
// request for the next one.
void place_on_studio_island(ClientSession& s, const WorldSnapshotMsg& snap) {
    const CombatantState* own = find_own(snap, s.entity_id);
    if (own == nullptr) return;
    PredictionState& p = s.pred;
    p.state = *own;
    const float r = std::max(s.studio.half_extent, kStudioPlaceMinExtentM) * kStudioPlaceRadiusShare;
    const float h = s.studio.sample_height(0.0f, r);
    p.state.pos = Vec3{0.0f, std::isfinite(h) ? std::max(h, kStudioPlaceMinHeightM) : kStudioPlaceMinHeightM, r};
    p.state.vel = Vec3{};
    p.state.flags = static_cast<uint8_t>(p.state.flags | cf::kStatusGrounded);
    p.valid = true;
    s.studio_place_request = false;
}

}  // namespace

// Takes the server's driver bytes into the client's finer clocks. A clock within its margin of the
// byte is kept, since writing the coarse value over it at each snapshot would make it jump;
// outside the margin the byte wins. The on/off states follow the server's flags or the corrected
// clock. The one charge byte is read for bow, sling and rod alike, each on its own scale.
void apply_driver_corrections(PredictedDriverState& d, const CombatantState& server) {
    const uint8_t c = cf::driver_charge(server);
    const uint8_t f = cf::driver_flags(server);
    martial::BowRuntimeState& bow = d.bow;
    if ((f & cf::kDriverDrawnOrLoaded) != 0 && c != 0) {
        const float draw = byte_value(c, martial::kDrawGaugeFullS);
        if (std::fabs(bow.draw_time - draw) > kBowDrawMarginS) bow.draw_time = draw;
        bow.drawing = 1;
        bow.sweet_latch = bow.draw_time >= kBowFullDrawS ? 1 : 0;
    } else {
        bow.draw_time = 0.0f;
        bow.drawing = 0;
        bow.sweet_latch = 0;
    }
    martial::SlingRuntimeState& sling = d.sling;
    if ((f & kSlingBusy) != 0) {
        const float whirl = byte_value(c, kSlingWhirlFullS);
        if (std::fabs(sling.whirl_time - whirl) > kSlingWhirlMarginS) sling.whirl_time = whirl;
        const float angle = byte_value(cf::sling_whirl(server), kTurnRad);
        // The difference is wrapped so that angles on either side of a full turn count as near:
        // 6.27 against 0.01 differs by 0.023 rad, not 6.26, and stays inside the margin.
        if (std::fabs(wrap_angle(sling.whirl_angle - angle)) > kSlingAngleMarginRad) sling.whirl_angle = angle;
        sling.releasing = (f & cf::kDriverSlingSpinB) != 0 ? 1 : 0;
        sling.whirling = (f & kSlingBusy) == cf::kDriverDrawnOrLoaded ? 1 : 0;
        sling.curve_sense = (f & cf::kDriverSlingCurve) != 0 ? 1 : 0;
    } else {
        sling.whirl_time = 0.0f;
        sling.whirl_angle = 0.0f;
        sling.releasing = 0;
        sling.whirling = 0;
        sling.curve_sense = 0;
    }
    martial::ConduitRuntimeState& rod = d.conduit;
    if (c != 0) {
        const float charge = byte_value(c, martial::kConduitBackfireS);
        if (std::fabs(rod.overcharge_s - charge) > kConduitChargeMarginS) rod.overcharge_s = charge;
        rod.overcharging = rod.overcharge_s >= martial::kConduitOverchargeStartS ? 1 : 0;
    } else {
        rod.overcharge_s = 0.0f;
        rod.overcharging = 0;
    }
    if (server.conduit_charge == 0) rod.since_cast_s = kConduitCadenceIdleS;
}

namespace {

// One replayed input on the working state.
void replay_one(ClientSession& s, const WorldSnapshotMsg& snap, const InputHistoryEntry& e, uint32_t i,
                CombatantState& st, uint8_t& queued, PredictedDriverState& drivers, bool helmsman,
                SkeletalMountNet* mount, const ClientLocomotionContext& ctx, const ReraTuning& tuning,
                const CombatantBag* bag) {
    const uint8_t law = ring_law_of(snap);
    float yaw = e.raw_yaw;
    // The history holds the raw yaw, while a warrior on a ship is kept in the ship's frame, so the
    // ship's yaw comes off. If the snapshot lacks the ship, the yaw stays as it is.
    if (const ShipState* ship = cf::ship_id(st) != 0 ? find_ship(&snap.ships, cf::ship_id(st)) : nullptr) {
        yaw = wrap_angle(yaw - ship->yaw);
    }
    apply_rera_aim_delta(st, yaw, e.input.pitch, kPredictDt, tuning, law);
    predict_combat_phase_step(st, queued, drivers, combat_input_from_message(e.input), kPredictDt, tuning, bag, law);
    if (helmsman) {
        integrate_character_velocity(st, 0.0f, 0.0f, 0, kPredictDt, tuning, bag, law);
    } else {
        // Each input counts as one tick past the snapshot's: at tick 1000 with ack 50, input 53
        // runs at (1000 + 3) / 60 = 16.72 s.
        const float time = static_cast<float>(static_cast<double>(snap.tick + (i - snap.ack_input_seq)) / 60.0);
        predict_step_self_locomotion(ctx, s.pred.memory, tuning, st, e.input.move_right, e.input.move_forward,
                                     e.input.buttons, time, &snap.ships, bag, law, mount);
    }
    const ArenaId arena = session_current_arena(s);
    // Boarding is tried after the movement, from the place this input reached, and only for a
    // warrior on no ship. The first ship that takes him ends the search.
    if (!s.pocket_mode && arena_has_ships(arena) && cf::ship_id(st) == 0) {
        const bool want = (e.input.buttons & kButtonBoardShip) != 0;
        const float effort = std::hypot(e.input.move_right, e.input.move_forward);
        for (const ShipState& ship : snap.ships) {
            float fall = 0.0f;
            if (try_physical_ship_board(st, ship, want, effort, fall)) {
                cf::stance_flags(st) = static_cast<uint16_t>(cf::stance_flags(st) & ~kBoardClearedStance);
                break;
            }
        }
    }
}

// The incident classification after a reconciled snapshot, from the
// telemetry's own figures and the peer's.
void classify_reconciled(ClientSession& s, uint32_t tick, bool first, float error_mm, bool replayed,
                         bool state_changed) {
    const telemetry::ClientTransportKind kind = session_transport(s);
    const telemetry::ClientNetTelemetrySnapshot ts = session_telemetry_snapshot(s);
    telemetry::IncidentInputs in;
    in.now = s.clock;
    in.tick = tick;
    in.server_tick_us = s.telemetry.server_tick_us;
    in.health = s.telemetry.server_health;
    in.transport = kind;
    in.last_jitter_ms = s.telemetry.last_jitter_ms;
    in.extrapolating = s.telemetry.extrapolating;
    in.wire_bytes = s.telemetry.last_wire_bytes;
    in.frame_ms = s.frame_ms;
    in.cmd_lead = s.telemetry.cmd_lead_ticks;
    in.error_mm = error_mm;
    in.replayed = replayed;
    in.state_changed = state_changed;
    in.rtt_variance_ms = ts.rtt_variance_ms;
    in.packet_loss_pct = ts.packet_loss_pct;
    in.first_prediction = first;
    telemetry::classify_and_record(s.correlator, in);
}

}  // namespace

namespace {

// What the walker step meets that only the snapshot shows: the temporary
// barriers, the weak struts and the quest site's sealed portcullis (whose
// point the goal block gives while no captive takes its marker).
void view_snapshot_obstacles(ClientLocomotionContext& c, const WorldSnapshotMsg& snap) {
    c.barriers = &snap.barriers;
    c.weak_struts = &snap.weak_struts;
    const uint8_t f = snap.goal_flags;
    c.portcullis_standing = (f & kQuestFlagContraption) != 0 && (f & kQuestFlagUnsealed) == 0 &&
                            (f & kQuestFlagCaptive) == 0;
    c.portcullis_point = snap.marker_b;
}

}  // namespace

void view_snapshot_hub_bytes(ClientLocomotionContext& c, const WorldSnapshotMsg& snap, uint8_t lift_before) {
    const ColosseumSnapshotView v = unpack_colosseum_view(snap.structure_values);
    c.mausoleum_lift = v.lift_level;
    c.mausoleum_lift_prev = lift_before;
    c.colosseum_pit = v.floor_doors;
    c.colosseum_flood = v.water_level;
}

bool arena_has_ships(ArenaId a) {
    return a == ArenaId::GraveyardHub || a == ArenaId::OpenOcean || a == ArenaId::BiomeIsland ||
           a == ArenaId::GuildFortress || a == ArenaId::PersonalIsland;
}

// The context borrows: ships, obstacles, buildings, flora, layout and studio are pointers into the
// session, so it must be built again once the held snapshot changes. Without a held snapshot the
// ship and obstacle fields keep their defaults.
ClientLocomotionContext build_locomotion_context(const ClientSession& s) {
    ClientLocomotionContext c;
    c.pocket_crypt = s.pocket_mode;
    c.welcomed = s.welcomed;
    c.welcome_arena = s.tuning.arena;
    c.welcome_biome = s.level.desc.palette;
    c.offline_arena = s.preferred_arena;
    const ArenaId arena = session_current_arena(s);
    // world_seed is a derived seed: on the biome island it is worked out from the level's seed and
    // the palette's biome (0 to 4), elsewhere kHubSeed stands in for a seed of 0. region_seed
    // below keeps the raw value, even 0.
    if (arena == ArenaId::BiomeIsland) {
        c.world_seed = flora_effective_seed(s.level.desc.seed, static_cast<uint8_t>(s.level.desc.palette % 5));
    } else {
        c.world_seed = s.level.desc.seed != 0 ? s.level.desc.seed : kHubSeed;
    }
    c.region_seed = s.level.desc.seed;
    c.have_snapshot = s.current.held;
    if (s.current.held) {
        c.snapshot_tick = s.current.snapshot.tick;
        c.snapshot_ships = &s.current.snapshot.ships;
        view_snapshot_obstacles(c, s.current.snapshot);
        view_snapshot_hub_bytes(c, s.current.snapshot, s.current.lift_before);
    }
    c.layout_gates_open = s.layout_gates_open;
    c.buildings = &s.buildings;
    c.layout = s.level.layout_present ? &s.level.layout : nullptr;
    c.flora = &s.flora.sim;
    c.studio = &s.studio;
    c.studio_island_radius_m = s.studio.half_extent;
    return c;
}

// Works on a copy, so the session's tuning keeps its own biome. Only a welcomed player on the
// biome island, outside pocket mode, gets that island's biome; a palette of 7 gives 7 % 5 = 2.
ReraTuning replay_tuning(const ClientSession& s) {
    ReraTuning t = s.tuning;
    t.biome = (!s.pocket_mode && s.welcomed && session_current_arena(s) == ArenaId::BiomeIsland)
                  ? static_cast<IslandBiome>(s.level.desc.palette % 5)
                  : IslandBiome::HomeFjord;
    return t;
}

ReplayWindow replay_window(uint32_t ack_seq, uint32_t next_seq) {
    // The acknowledgement at or ahead of the next sequence (a server that
    // names inputs never sent): nothing is unacknowledged. Sequences start
    // at 1 and do not wrap within a session.
    if (ack_seq >= next_seq) return ReplayWindow{next_seq, next_seq};
    // The window is half open: an ack of 10 with 14 as the next sequence gives 11 to 14, so inputs
    // 11, 12 and 13 are replayed.
    const uint32_t first = ack_seq + 1;
    // Slots older than the ring's reach hold newer sequences; the newest
    // kInputHistorySize are the ones still there.
    constexpr uint32_t kRing = static_cast<uint32_t>(kInputHistorySize);
    if (next_seq - first > kRing) return ReplayWindow{next_seq - kRing, next_seq};
    return ReplayWindow{first, next_seq};
}

void reconcile_prediction(ClientSession& s, const WorldSnapshotMsg& snap) {
    // 1. Destructible buildings, unless this is an older snapshot of the buffered region.
    if (!(s.current.held && snap.tick < s.current.snapshot.tick && snap.region_id == s.jitter.region_id)) {
        // Comes first, even when the warrior is missing from the snapshot: the replay's context
        // points at s.buildings and must meet their new state.
        s.buildings = snap.destructible_buildings;
    }
    // 2. The pending crew invite.
    pump_crew_invite(s, snap);
    // 3. The island studio preview runs its own placement and no reconciliation.
    if (s.studio.active) {
        if (s.studio_place_request) {
            place_on_studio_island(s, snap);
            return;
        }
        // A valid prediction is left to the preview alone. Without one, and with no placement
        // asked for, control goes on below and adopts the server's warrior.
        if (s.pred.valid) return;
    }
    // 4.-5. The own warrior; the aim is seeded once per region.
    const CombatantState* own = find_own(snap, s.entity_id);
    if (own == nullptr) return;
    PredictionState& p = s.pred;
    // Later snapshots do not set the aim back to the server's; only a change of ship touches the
    // yaw, further down.
    if (!p.aim_initialised) {
        p.aim_yaw = own->yaw;
        p.aim_pitch = own->pitch;
        p.aim_initialised = true;
    }
    // 6. Working state.
    CombatantState st = *own;
    SkeletalMountNet mount_rec;
    bool mounted = false;
    if (st.mount_id != 0) {
        if (const SkeletalMountNet* m = find_mount(snap, st.mount_id)) {
            mount_rec = *m;
            mounted = true;
        }
    }
    bool helmsman = false;
    if (cf::ship_id(st) != 0) {
        const ShipState* ship = find_ship(&snap.ships, cf::ship_id(st));
        helmsman = ship != nullptr && ship->helmsman_id == s.entity_id;
    }
    PredictedDriverState drivers = p.drivers;
    uint8_t queued = p.queued_attack;

    // 7. Replay of every unacknowledged input whose ring slot still holds it.
    // The replay meets the obstacles this snapshot shows.
    ClientLocomotionContext ctx = build_locomotion_context(s);
    view_snapshot_obstacles(ctx, snap);
    const WorldSnapshotMsg& held_before = s.current.held ? s.current.snapshot : snap;
    view_snapshot_hub_bytes(ctx, snap, unpack_colosseum_view(held_before.structure_values).lift_level);
    const ReraTuning tuning = replay_tuning(s);
    const CombatantBag* bag = s.current.held ? &s.current.snapshot.equipped_items : nullptr;
    bool replayed = false;
    bool history_missing = false;
    const ReplayWindow window = replay_window(snap.ack_input_seq, s.next_input_seq);
    if (window.first != snap.ack_input_seq + 1) history_missing = true;  // older inputs left the ring
    for (uint32_t i = window.first; i != window.end; ++i) {
        // A slot is used again every kInputHistorySize inputs, so its own seq must confirm that it
        // still holds input i. A mismatch is skipped and noted as missing history, and the replay
        // goes on with the next input.
        const InputHistoryEntry& e = s.history[i % kInputHistorySize];
        if (e.seq != i) {
            history_missing = true;
            continue;
        }
        // Only the first input found restores these, from the values its entry saved. Starting
        // from the current driver states would run the same inputs through the clocks twice, and
        // restoring at later inputs would throw away what the replay itself had changed.
        if (!replayed) {
            drivers = e.drivers;  // the driver states the first unacknowledged input started from
            apply_driver_corrections(drivers, *own);
            queued = e.queued_attack;
            p.memory.fall_peak_y = e.fall_peak_y;
        }
        replayed = true;
        replay_one(s, snap, e, i, st, queued, drivers, helmsman, mounted ? &mount_rec : nullptr, ctx, tuning, bag);
    }

    // 8. Without a replay the corrections go to the current driver states.
    if (!replayed) apply_driver_corrections(drivers, *own);

    // 9. Driver states and the predicted attack back to the client.
    p.drivers = drivers;
    p.queued_attack = queued;
    // Saved before the snapshot's mount overwrites p.mount; the smoothing at the end starts from
    // this old place. On dismounting only p.mounted is cleared.
    const Vec3 old_mount_pos = p.mount.position;
    const float old_mount_yaw = p.mount.yaw;
    const bool was_mounted = p.mounted;
    const uint64_t old_mount_id = p.mount.mount_id;
    if (mounted) p.mount = mount_rec;
    p.mounted = mounted;

    const telemetry::ClientTransportKind kind = session_transport(s);

    // 10. The first prediction adopts the server's state.
    if (!p.valid) {
        // There is nothing to compare with yet, so the results of the next two calls are dropped.
        // They run to store this snapshot's tick, ack and server state for the next one to be
        // measured against, and so must follow the reset.
        reset_correction_tracking(s.corrections);
        server_authority_acted(s.corrections, st, 0, snap.combatants);
        judge_correction(s.corrections, ReconcileOutcome{snap.tick, snap.ack_input_seq, Vec3{}, false, false});
        p.state = st;
        p.valid = true;
        p.anchor_valid = mounted;
        if (mounted) p.anchor = mount_rec;
        s.telemetry.on_snapshot_reconciled(kind, s.clock, snap.region_id, snap.tick, snap.ack_input_seq,
                                           s.next_input_seq, true, false, 0.0f,
                                           telemetry::pack_reconcile_flags(cf::phase_u8(st), cf::phase_u8(st), 0, 0));
        classify_reconciled(s, snap.tick, true, 0.0f, false, false);
        return;
    }
    if (!mounted) p.anchor_valid = false;

    // 11. Against the previous prediction, in the new frame.
    const std::vector<ShipState>& old_ships = s.current.held ? s.current.snapshot.ships : snap.ships;
    const uint64_t old_ship = cf::ship_id(p.state);
    const uint64_t new_ship = cf::ship_id(st);
    if (old_ship != new_ship) sync_raw_yaw_across_ship_change(p.aim_yaw, old_ship, new_ship, &old_ships, &snap.ships);
    // The old position is converted on a copy, while p.state keeps the old phase and mount id for
    // the tests below. Without the conversion a step from deck to shore would set deck coordinates
    // against world ones and read as a huge error.
    CombatantState old = p.state;
    convert_combatant_ship_frame(old, old_ship, new_ship, &old_ships, &snap.ships);
    const Vec3 d = st.pos - old.pos;
    const float error = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const bool frame_changed = old_ship != new_ship || p.state.mount_id != st.mount_id;
    const uint8_t prev_code = cf::phase_u8(p.state);
    const uint8_t new_code = cf::phase_u8(st);
    s.telemetry.on_snapshot_reconciled(kind, s.clock, snap.region_id, snap.tick, snap.ack_input_seq,
                                       s.next_input_seq, frame_changed, replayed, error,
                                       telemetry::pack_reconcile_flags(new_code, prev_code, 0, 0));
    classify_reconciled(s, snap.tick, false, frame_changed || !std::isfinite(error) ? 0.0f : error * 1000.0f,
                        replayed, prev_code != new_code);

    // This test and the next must come before judge_correction and note_correction_residual, which
    // replace the last tick and the shown place they compare with. The shown place belongs to the
    // old frame, so set_down is not asked after a change of frame.
    const bool authority = server_authority_acted(s.corrections, st, snap.tick - s.corrections.last_tick, snap.combatants);
    const bool set_down = !frame_changed && prediction_was_set(s.corrections, old.pos, s.next_input_seq);
    const CorrectionFinding finding = judge_correction(
        s.corrections, ReconcileOutcome{snap.tick, snap.ack_input_seq, d, frame_changed, history_missing, authority,
                                        unseen_obstacle_near(session_current_arena(s), snap, *own), set_down});

    // Every other field comes from the replay at once; only the position is eased, and beyond
    // kSnapDistanceM or after a change of mount it jumps too. With 72 % left for later, an error
    // of 100 mm moves the warrior 28 mm now.
    p.state = st;
    if (error < kSnapDistanceM && st.mount_id == old.mount_id) {
        p.state.pos = old.pos + (st.pos - old.pos) * kSmoothFactor;
    }
    if (mounted && was_mounted && old_mount_id == mount_rec.mount_id) {
        const Vec3 md = mount_rec.position - old_mount_pos;
        if (std::sqrt(md.x * md.x + md.y * md.y + md.z * md.z) <= kSnapDistanceM) {
            p.mount.position = old_mount_pos + md * kSmoothFactor;
            p.mount.yaw = lerp_angle(old_mount_yaw, mount_rec.yaw, kSmoothFactor);
            const SkeletalMountRigAnchors rig =
                evaluate_skeletal_mount_rig(p.mount, ArenaId::TempleCourtyard, IslandBiome::HomeFjord,
                                                     kHubSeed);
            // Replaces the position eased above: the rider is set from the eased mount's saddle,
            // since easing the two apart could let him drift off it.
            p.state.pos = rig.saddle_position - Vec3{0.0f, kRiderBelowSaddle_m, 0.0f};
        }
    }
    if (mounted && !(p.anchor_valid && p.anchor.mount_id == mount_rec.mount_id)) {
        p.anchor = p.mount;
        p.anchor_valid = true;
    }
    // Has to follow the saddle placement, so that the residual is taken from the position really
    // shown. Otherwise the next snapshot would take part of this correction for a new one.
    note_correction_residual(s.corrections, st.pos, p.state.pos, s.next_input_seq);
    const std::string line =
        correction_log_line(s.corrections, finding, snap.tick, snap.ack_input_seq, own->pos, s.clock);
    if (!line.empty()) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
}

bool is_self_helmsman(const ClientSession& s) {
    const ShipState* ship = find_curr_self_ship(s);
    return ship != nullptr && ship->helmsman_id == s.entity_id;
}

// The ship id comes from the prediction but the ship from the held snapshot, so a caller must
// expect null. The pointer is good only until that snapshot is replaced.
const ShipState* find_curr_self_ship(const ClientSession& s) {
    if (!s.current.held || !s.pred.valid || cf::ship_id(s.pred.state) == 0) return nullptr;
    return find_ship(&s.current.snapshot.ships, cf::ship_id(s.pred.state));
}

}  // namespace tw
