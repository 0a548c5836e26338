// The language-model planning of veteran mercenaries in a running server.
// When the server program has configured a planner, the hub asks it for one
// mercenary's plan at a time, round the regions in id order and round each
// region's veteran mercenaries in entity order, at most once a second. The
// planner works on its own thread; the tick only hands a context over and
// takes a finished plan back, so a slow or silent endpoint never holds the
// tick up. A returned plan goes into the mercenary's intent if it is still
// there; in between, mercenaries plan with the deterministic planner as before.
#include "server/hub/speech/npc_ai_planner.h"
#include "server/hub/travel/region_manager.h"

namespace tw {

namespace {

constexpr float kNpcPlanSpacingS = 1.0f;

}  // namespace

void RegionManager::step_npc_planner() {
    if (npc_ai_planner == nullptr) return;
    if (npc_plan_in_flight_) {
        agent::NpcAiPlanOutput plan;
        if (!npc_ai_planner->poll_result(plan)) return;
        npc_plan_in_flight_ = false;
        ++npc_plans_returned;
        if (plan.from_model) ++npc_model_plans;
        if (ArenaSim* region = region_sim(npc_plan_region_)) region->apply_mercenary_plan(npc_plan_entity_, plan);
    }
    npc_plan_wait_s_ -= kRegionDt;
    if (npc_plan_wait_s_ > 0.0f) return;
    // The next veteran mercenary after the last one asked for: further on in
    // its region, else the first one of the next region that has one (wrapping).
    uint64_t region_id = npc_plan_region_;
    uint64_t entity = 0;
    if (const ArenaSim* here = region_sim(region_id)) entity = here->next_planned_mercenary(npc_plan_entity_);
    for (int pass = 0; entity == 0 && pass < 2; ++pass) {
        uint64_t best = 0;
        for (const auto& [id, sim] : regions) {
            if ((pass == 0 && id <= npc_plan_region_) || sim->next_planned_mercenary(0) == 0) continue;
            if (best == 0 || id < best) best = id;
        }
        if (best != 0) {
            region_id = best;
            entity = region_sim(best)->next_planned_mercenary(0);
        }
    }
    npc_plan_wait_s_ = kNpcPlanSpacingS;
    if (entity == 0) return;
    agent::NpcAiContext ctx;
    if (!region_sim(region_id)->planned_mercenary_context(entity, ctx)) return;
    npc_ai_planner->submit(ctx);
    npc_plan_in_flight_ = true;
    npc_plan_region_ = region_id;
    npc_plan_entity_ = entity;
}

}  // namespace tw
