#pragma once
// A session and the pieces of the application the panel rows keep, with a
// headless UI to draw one row in.
#include <cstdint>
#include <memory>
#include <set>

#include "client/hud/support/hud_harness.h"
#include "client/input/keymap.h"
#include "client/session/session.h"
#include "client/windows/panel_rows.h"

namespace tw::test {

struct PanelRowsRun {
    using RowDraw = void (*)(const PanelRowsRefs&, const hud::HudFrame&, hud::HudRow);

    hud::test::HudHarness h;
    std::unique_ptr<ClientSession> s = std::make_unique<ClientSession>();
    input::Keymap keys;
    std::set<uint32_t> dismissed;
    bool quest_log_open = false, quest_dialog_open = false;
    trade::TradeUiState trade_ui;

    PanelRowsRun() { s->welcomed = true; }

    // Two frames of `row` drawn by `draw` (an auto-sizing window shows from
    // its second frame); every list of the last.
    hud::test::DrawRecord frames(RowDraw draw, hud::HudRow row) {
        const PanelRowsRefs refs{*s, keys, dismissed, quest_log_open, quest_dialog_open, trade_ui, false, nullptr, nullptr,
                                 [] {}};
        hud::test::DrawRecord d;
        for (int n = 0; n < 2; ++n) {
            h.new_frame();
            draw(refs, hud::begin_hud_frame(ImVec2(h.width(), h.height()), false, ArenaId::GraveyardHub, 0.0), row);
            h.end_frame();
            d = h.rendered();
        }
        return d;
    }
};

}  // namespace tw::test
