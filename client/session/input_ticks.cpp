#include "client/session/input_ticks.h"

#include <algorithm>
#include <cmath>

#include "client/session/reconcile.h"
#include "shared/character/locomotion.h"
#include "shared/martial/aim.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/ship_decks.h"

namespace tw {

namespace {

constexpr float kStickDeadZone = 1e-4f;

float axis(bool plus, bool minus) { return (plus ? 1.0f : 0.0f) - (minus ? 1.0f : 0.0f); }

void build_message(const ClientSession& s, const HeldControls& h, ClientInputMsg& m) {
    m = ClientInputMsg{};
    m.region_id = s.region_id;
    m.arrival_count = s.arrival_count;
    m.seq = s.next_input_seq;
    if (!h.input_blocked) {
        m.move_forward = axis(h.forward, h.back);
        m.move_right = axis(h.right, h.left);
        if (std::fabs(h.stick_x) > kStickDeadZone || std::fabs(h.stick_y) > kStickDeadZone) {
            m.move_right = std::clamp(m.move_right + (std::isfinite(h.stick_x) ? h.stick_x : 0.0f), -1.0f, 1.0f);
            m.move_forward = std::clamp(m.move_forward + (std::isfinite(h.stick_y) ? h.stick_y : 0.0f), -1.0f, 1.0f);
        }
        m.attack = h.attack_request;
        m.parry = h.parry_press;
        m.feint = h.feint;
        m.kick = h.kick;
        m.interact = h.interact_press;
        uint16_t b = 0;
        if (h.sprint) b |= kButtonSprint;
        if (h.crouch) b |= kButtonCrouch;
        if (h.jump) b |= kButtonJump;
        if (h.parry) b |= kButtonGuard;
        if (h.interact_held) b |= kButtonInteractHeld;
        if (h.attack_held) b |= kButtonPrimaryHeld;
        if (h.alt_attack) b |= kButtonAltModifier;
        m.buttons = b;
    }
    if (h.typing) m.buttons = static_cast<uint16_t>(m.buttons | kButtonTyping);
}

void clear_one_shots(HeldControls& h) {
    h.attack_request = 0;
    h.parry_press = h.feint = h.kick = h.interact_press = 0;
}

// The world-frame yaw of the tick: the aim plus the heading of the ship stood on.
float world_yaw(const ClientSession& s) {
    if (s.pred.valid && s.current.held && cf::ship_id(s.pred.state) != 0) {
        if (const ShipState* ship = find_ship(&s.current.snapshot.ships, cf::ship_id(s.pred.state))) {
            return wrap_angle(s.pred.aim_yaw + ship->yaw);
        }
    }
    return s.pred.aim_yaw;
}

void predict_tick(ClientSession& s, ClientInputMsg& m) {
    PredictionState& p = s.pred;
    const CombatantBag* bag = s.current.held ? &s.current.snapshot.equipped_items : nullptr;
    const uint8_t law = s.current.held ? static_cast<uint8_t>((s.current.snapshot.region_flags >> 1) & 1u) : 0;
    const ReraTuning tuning = replay_tuning(s);
    apply_rera_aim_delta(p.state, p.aim_yaw, p.aim_pitch, kPredictDt, tuning, law);
    p.aim_yaw = p.state.yaw;
    p.aim_pitch = p.state.pitch;
    predict_combat_phase_step(p.state, p.queued_attack, p.drivers, combat_input_from_message(m), kPredictDt, tuning,
                              bag, law);
    m.yaw = p.aim_yaw;
    const std::vector<ShipState>* ships = s.current.held ? &s.current.snapshot.ships : nullptr;
    const uint64_t ship_before = cf::ship_id(p.state);
    if (is_self_helmsman(s)) {
        integrate_character_velocity(p.state, 0.0f, 0.0f, 0, kPredictDt, tuning, bag, law);
        return;
    }
    const ClientLocomotionContext ctx = build_locomotion_context(s);
    const float time = s.current.held ? static_cast<float>(static_cast<double>(s.current.snapshot.tick + 1) / 60.0)
                                      : static_cast<float>(s.clock);
    predict_step_self_locomotion(ctx, p.memory, tuning, p.state, m.move_right, m.move_forward, m.buttons, time, ships,
                                 bag, law, p.mounted ? &p.mount : nullptr);
    if (!s.pocket_mode && s.current.held && arena_has_ships(session_current_arena(s)) && cf::ship_id(p.state) == 0) {
        const float effort = std::hypot(m.move_right, m.move_forward);
        for (const ShipState& ship : *ships) {
            float fall = 0.0f;
            if (try_physical_ship_board(p.state, ship, (m.buttons & kButtonBoardShip) != 0, effort, fall)) {
                cf::stance_flags(p.state) = static_cast<uint16_t>(cf::stance_flags(p.state) & ~kBoardClearedStance);
                break;
            }
        }
    }
    if (cf::ship_id(p.state) != ship_before) {
        sync_raw_yaw_across_ship_change(p.aim_yaw, ship_before, cf::ship_id(p.state), ships, ships);
    }
}

}  // namespace

void run_one_input_tick(ClientSession& s, HeldControls& held) {
    ClientInputMsg m;
    build_message(s, held, m);
    ++s.next_input_seq;
    clear_one_shots(held);
    InputHistoryEntry& e = s.history[m.seq % kInputHistorySize];
    e.drivers = s.pred.drivers;
    e.queued_attack = s.pred.queued_attack;
    e.raw_yaw = world_yaw(s);
    if (s.pred.valid) predict_tick(s, m);
    m.yaw = s.pred.aim_yaw;
    m.pitch = s.pred.aim_pitch;
    e.seq = m.seq;
    e.input = m;
    const std::vector<uint8_t> bytes = serialize_input(m);
    s.telemetry.on_packet_sent(s.clock, bytes.size());
    if (send_message(s, bytes, false)) flush_session_host(s);
}

int run_input_ticks(ClientSession& s, HeldControls& held, double frame_dt) {
    const double step = std::clamp(std::isfinite(frame_dt) ? frame_dt : 0.0, kFrameDtMinS, kFrameDtMaxS);
    s.input_accumulator_s = std::min(s.input_accumulator_s + step, kInputAccumulatorCapS);
    int built = 0;
    for (int pass = 0; pass < kMaxInputTicksPerFrame && s.input_accumulator_s >= kTickS; ++pass) {
        s.input_accumulator_s -= kTickS;
        if (!s.connected || !s.welcomed || s.peer == nullptr) continue;
        run_one_input_tick(s, held);
        ++built;
    }
    return built;
}

}  // namespace tw
