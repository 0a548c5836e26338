// Mercenaries hired by a player, their export to another region and the four
// tactical callouts by which the employer orders all of them at once.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"

namespace tw {

namespace {

constexpr float kMercRing_m = 1.6f;          // distance of a new hire from its employer
constexpr float kMercRingStep_rad = 1.4f;    // angle between successive hires
constexpr float kCalloutCooldown_s = 0.45f;
constexpr float kFocusKeep_m = 48.0f;        // a named focus target is kept within this range
constexpr float kFocusPick_m = 28.0f;        // an automatic focus target lies within this range

constexpr const char* kConscriptNames[5] = {"Conscript-Skm", "Conscript-Van", "Conscript-Exe", "Conscript-Mag",
                                            "Conscript-Mnd"};
constexpr const char* kVeteranNames[5] = {"Kaelith-Vet", "Vaelen-Vet", "Orin-Marrow", "Seraphina-Vet",
                                          "Draven-Mender"};
constexpr const char* kCalloutLabels[5] = {"", "Follow Me!", "Hold the Choke!", "Focus Target!",
                                           "Mend & Graft Me!"};
// Reflex-brain role by loadout: skirmisher, vanguard, executioner, battlemage, bone mender.
// The fighting role of each stock loadout; any other loadout fights as a vanguard.
constexpr agent::AgentRole kRoleByLoadout[5] = {agent::AgentRole::Skirmisher, agent::AgentRole::Vanguard,
                                                agent::AgentRole::Executioner, agent::AgentRole::Battlemage,
                                                agent::AgentRole::BoneMender};

float dist3(const Vec3& a, const Vec3& b) {
    const Vec3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// The employer: the first active slot of all 97 with that player id that is
// not AI-controlled; -1 when there is none.
template <class Slots>
int employer_slot(const Slots& slots, uint64_t player_id) {
    for (int i = 0; i < kRegionSlotCount; ++i) {
        const auto& s = slots[static_cast<size_t>(i)];
        if (s.active == 1 && s.state.player_id == player_id && !sf::is_ai(s.state)) return i;
    }
    return -1;
}

}  // namespace

int ArenaSim::count_player_mercenaries(uint64_t owner) const {
    if (owner == 0) return 0;
    int n = 0;
    for (const CombatantSlot& s : slots) n += s.active == 1 && sf::owner_player_id(s.state) == owner ? 1 : 0;
    return n;
}

uint64_t ArenaSim::hire_mercenary(uint64_t owner, uint8_t merc_class, LoadoutId loadout, const char* name,
                                  int32_t veteran_value, uint8_t relic_tier, std::string contract_id,
                                  const MercenarySpec* spec) {
    // 1. Refusals, before anything changes.
    if (owner == 0 || merc_class == 0) return 0;
    if (max_mercs_per_human > 0 && count_player_mercenaries(owner) >= max_mercs_per_human) return 0;
    const int employer = employer_slot(slots, owner);
    if (employer < 0) return 0;
    const int i = alloc_slot();
    if (i < 0) return 0;
    const CombatantState boss = slots[static_cast<size_t>(employer)].state;

    // 2-4. A fresh slot with the class preset and the contract.
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    s = CombatantSlot{};
    s.active = 1;
    CombatantState& st = s.state;
    st.entity_id = next_id++;
    st.player_id = 0;
    sf::owner_player_id(st) = owner;
    sf::merc_class(st) = merc_class;
    sf::merc_callout(st) = spec != nullptr && spec->callout >= 2 ? spec->callout : 1;
    st.team = boss.team;
    st.parent_ship_id = boss.parent_ship_id;
    apply_preset_to_state(st, loadout, true);
    cf::status_flags(st) = 0x81;
    s.relic_tier = merc_class == 2 ? std::max<uint8_t>(relic_tier, 1) : 0;
    s.veteran_value = std::max(veteran_value, 0);
    s.contract_id = std::move(contract_id);
    s.hire_serial = next_hire_serial++;
    if (merc_class == 2) {
        s.max_hp = anatomy.anatomy_scalar_a + 8.0f * static_cast<float>(s.relic_tier);
        cf::mend_charges(st) = std::max<uint8_t>(cf::mend_charges(st), 6);
    }
    const char* const* table = merc_class == 2 ? kVeteranNames : kConscriptNames;
    const char* shown = name != nullptr && name[0] != '\0' ? name : table[loadout % 5];
    std::memset(st.name, 0, sizeof st.name);
    std::snprintf(st.name, sizeof st.name, "%s", shown);

    // 5. Its own reflex brain.
    agent::AgentReflexConfig cfg{};
    cfg.role = loadout < 5 ? kRoleByLoadout[loadout] : agent::AgentRole::Vanguard;
    cfg.reaction_min_s = 0.18f;
    cfg.reaction_max_s = 0.26f;
    cfg.seed = static_cast<uint32_t>(st.entity_id & 0xFFFFFFFFu) * 0x9E3779B1u;
    s.reflex_brain = std::make_unique<agent::AgentReflexBrain>(cfg);

    // 6. Orders: follow the employer.
    s.merc_intent.goal = agent::AgentGoal::EscortParty;
    s.merc_intent.position = boss.pos;
    s.merc_intent.has_position = true;
    s.disposition = 0;
    save_slot_base_build(i);

    // 7. Placement on a ring around the employer, one step of angle per hire.
    const float n = static_cast<float>(count_player_mercenaries(owner));
    Vec3 at{boss.pos.x + std::cos(kMercRingStep_rad * n) * kMercRing_m, boss.pos.y,
            boss.pos.z + std::sin(kMercRingStep_rad * n) * kMercRing_m};
    if (boss.parent_ship_id == 0) at.y = eval_support_floor_y(at.x, boss.pos.y, at.z) + 0.05f;

    // 8. Bodies and reset at the point, then the employer's frame and facing.
    create_bone_bodies(i);
    reset_combatant(i, at);
    st.parent_ship_id = boss.parent_ship_id;
    st.yaw = boss.yaw;

    // 9. A mercenary carried from another region keeps its wounds and orders.
    if (spec != nullptr) {
        const float max_hp = s.max_hp > 0.0f ? s.max_hp : anatomy.anatomy_scalar_a;
        if (spec->hp > 0.0f) st.hp = std::min(spec->hp, max_hp);
        if (spec->mend_charges >= 0) cf::mend_charges(st) = static_cast<uint8_t>(std::min(spec->mend_charges, 25));
        st.missing_bones = spec->missing_bones;
        if ((spec->missing_bones & 0x0F00u) != 0) cf::status_flags(st) |= cf::kStatusCrawling;
        if (spec->has_condition == 1) std::copy(spec->bone_condition.begin(), spec->bone_condition.end(), st.armor_condition);
        if (spec->hold == 1) {
            s.merc_hold = 1;
            s.merc_hold_pos = spec->hold_pos;
            s.merc_intent.goal = agent::AgentGoal::HoldChoke;
            s.merc_intent.position = spec->hold_pos;
            s.merc_intent.has_position = true;
        }
    }
    // 10. Re-pose.
    repose_slot(i);
    return st.entity_id;
}

bool ArenaSim::dismiss_mercenaries(uint64_t owner, bool all, std::vector<std::string>* contracts_out) {
    if (owner == 0) return false;
    auto dismiss = [&](int i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (contracts_out != nullptr && !s.contract_id.empty()) contracts_out->push_back(s.contract_id);
        destroy_bone_bodies(i);
        s.active = 0;
    };
    if (all) {
        bool any = false;
        for (int i = kCombatantSlotCount - 1; i >= 0; --i) {
            const CombatantSlot& s = slots[static_cast<size_t>(i)];
            if (s.active != 1 || sf::owner_player_id(s.state) != owner) continue;
            dismiss(i);
            any = true;
        }
        return any;
    }
    // One: the most recent hire (the later slot on equal serials).
    int pick = -1;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1 || sf::owner_player_id(s.state) != owner) continue;
        if (pick < 0 || s.hire_serial >= slots[static_cast<size_t>(pick)].hire_serial) pick = i;
    }
    if (pick < 0) return false;
    dismiss(pick);
    return true;
}

std::vector<ArenaSim::MercenarySpec> ArenaSim::export_player_mercenaries(uint64_t owner, bool include_fallen) const {
    std::vector<MercenarySpec> out;
    if (owner == 0) return out;
    for (const CombatantSlot& s : slots) {
        if (s.active != 1 || sf::owner_player_id(s.state) != owner) continue;
        const bool fallen = sf::phase(s.state) == sf::kPhaseDead;
        if (fallen && !include_fallen) continue;
        MercenarySpec m;
        m.merc_class = sf::merc_class(s.state);
        m.loadout = s.state.loadout;
        m.name = std::string(s.state.name, strnlen(s.state.name, sizeof s.state.name));
        m.contract_id = s.contract_id;
        m.relic_tier = s.relic_tier;
        m.veteran_value = s.veteran_value;
        m.hp = s.state.hp;
        m.mend_charges = cf::mend_charges(s.state);
        m.missing_bones = s.state.missing_bones;
        m.has_condition = 1;
        std::copy(std::begin(s.state.armor_condition), std::end(s.state.armor_condition), m.bone_condition.begin());
        m.callout = sf::merc_callout(s.state);
        m.hold = s.merc_hold;
        m.hold_pos = s.merc_hold_pos;
        m.fallen = fallen ? 1 : 0;
        out.push_back(std::move(m));
    }
    return out;
}

bool ArenaSim::issue_tactical_callout(uint64_t player_id, uint8_t callout, uint64_t target_id) {
    // 1. Codes above the last defined callout name no order and are refused.
    if (player_id == 0 || callout == 0 || callout > kLastTacticalCallout) return false;
    if (count_player_mercenaries(player_id) == 0) return false;
    // 2. The employer: alive and off cooldown.
    const int e = employer_slot(slots, player_id);
    if (e < 0) return false;
    CombatantSlot& es = slots[static_cast<size_t>(e)];
    if (sf::phase(es.state) == sf::kPhaseDead || es.callout_cooldown_s > 0.0f) return false;
    const CombatantState& E = es.state;
    const Vec3 X = combatant_world_pos(E);

    // 3. Point and target. The hold point is the employer's position: a
    // level's navigation node holds an index, a chamber and a position and
    // marks no choke, so there is no choke marker to snap to.
    Vec3 point = X;
    uint64_t target = 0;
    if (callout == 3) {
        auto living = [](const CombatantState& c) {
            const uint8_t ph = sf::phase(c);
            return ph != sf::kPhaseDead && ph != sf::kPhaseRising;
        };
        if (target_id != 0) {
            for (const CombatantSlot& c : slots) {
                if (c.active != 1 || c.state.entity_id != target_id) continue;
                if (living(c.state) && !is_allied_combatant(E, c.state) &&
                    dist3(combatant_world_pos(c.state), X) <= kFocusKeep_m)
                    target = target_id;
                break;
            }
        }
        if (target == 0) {
            const Vec3 face = combatant_world_dir(E, Vec3{-std::sin(E.yaw), 0.0f, -std::cos(E.yaw)});
            float best = 1e30f;
            for (const CombatantSlot& c : slots) {
                if (c.active != 1 || &c == &es || !living(c.state) || is_allied_combatant(E, c.state)) continue;
                const Vec3 p = combatant_world_pos(c.state);
                const float d = dist3(p, X);
                if (d < 0.05f || d > kFocusPick_m) continue;
                const Vec3 u = (p - X) * (1.0f / d);
                const float cosv = std::clamp(face.x * u.x + face.y * u.y + face.z * u.z, -1.0f, 1.0f);
                const float score = d * (1.6f - cosv);
                if (score < best) {
                    best = score;
                    target = c.state.entity_id;
                }
            }
        }
    }
    // 4. Every mercenary of the employer, alive or not, takes the order.
    for (CombatantSlot& m : slots) {
        if (m.active != 1 || sf::owner_player_id(m.state) != player_id) continue;
        sf::merc_callout(m.state) = callout;
        switch (callout) {
            case 1:
                m.merc_hold = 0;
                m.merc_focus_id = 0;
                m.mend_target_id = 0;
                m.merc_intent.goal = agent::AgentGoal::EscortParty;
                break;
            case 2:
                m.merc_hold = 1;
                m.merc_hold_pos = point;
                m.merc_focus_id = 0;
                m.mend_target_id = 0;
                m.merc_intent.goal = agent::AgentGoal::HoldChoke;
                m.merc_intent.position = point;
                m.merc_intent.has_position = true;
                break;
            case 3:
                m.merc_hold = 0;
                m.merc_focus_id = target;
                m.mend_target_id = 0;
                m.merc_intent.goal = agent::AgentGoal::HuntNemesis;
                m.merc_intent.target_id = target;
                break;
            default:
                m.merc_hold = 0;
                m.mend_target_id = E.entity_id;
                m.merc_intent.goal = agent::AgentGoal::MendAndGraft;
                m.merc_intent.target_id = E.entity_id;
                m.merc_intent.position = X;
                m.merc_intent.has_position = true;
                break;
        }
    }
    // 5. Cooldown and the event.
    es.callout_cooldown_s = kCalloutCooldown_s;
    emit(CombatEventKind::SquadCallout, E.entity_id, target, X + Vec3{0.0f, 1.55f, 0.0f}, callout, 1.0f,
         kCalloutLabels[callout % 5]);
    return true;
}

}  // namespace tw
