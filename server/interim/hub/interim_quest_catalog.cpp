/*
 * Answers quest lookups by linear search over one process-wide table, built on first use. Returned
 * pointers and spans point into that table. Replacing it therefore leaves earlier results
 * dangling.
 */
#include "server/interim/hub/interim_quest_catalog.h"

namespace tw {

namespace {

struct Tables {
    std::vector<QuestDef> quests;
    std::vector<interim::QuestNpcRow> npcs;
};

Tables built_in() {
    Tables t;
    QuestDef starter;
    starter.id = 1;
    starter.step_count = 1;
    // One default step keeps the vector's size equal to step_count.
    starter.steps = {QuestStepDef{}};
    t.quests.push_back(starter);
    return t;
}

// Written only by the test hook, before any hub runs; read-only otherwise.
Tables& tables() {
    static Tables t = built_in();
    return t;
}

const interim::QuestNpcRow* npc_row(std::string_view name) {
    for (const interim::QuestNpcRow& r : tables().npcs) {
        // The first match wins, so a later row with a duplicate name is never reached.
        if (r.npc == name) return &r;
    }
    return nullptr;
}

}  // namespace

const QuestDef* QuestCatalog::find(uint32_t quest_id) {
    for (const QuestDef& q : tables().quests) {
        if (q.id == quest_id) return &q;
    }
    return nullptr;
}

std::span<const uint32_t> quest_offers_for_npc(std::string_view name) {
    const interim::QuestNpcRow* r = npc_row(name);
    return r ? std::span<const uint32_t>(r->offers) : std::span<const uint32_t>{};
}

std::span<const uint32_t> quest_turnins_for_npc(std::string_view name) {
    const interim::QuestNpcRow* r = npc_row(name);
    return r ? std::span<const uint32_t>(r->turnins) : std::span<const uint32_t>{};
}

namespace interim {

void set_quest_catalog_for_test(std::vector<QuestDef> quests, std::vector<QuestNpcRow> npcs) {
    // Only two empty lists restore the built-in table; if just one is empty, it still replaces its
    // half with nothing.
    if (quests.empty() && npcs.empty()) {
        tables() = built_in();
        return;
    }
    tables() = Tables{std::move(quests), std::move(npcs)};
}

}  // namespace interim
}  // namespace tw
