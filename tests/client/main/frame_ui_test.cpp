// The frame's UI pass: the command view's overlay belongs to the guild
// fortress and the deed island, and to the hub only with a server of the
// client's own (started by it or a sandbox).
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "client/hud/hud_frame.h"
#include "client/main/client_app.h"
#include "client/main/frame_ui.h"

namespace tw {
namespace {

TEST(FrameUiGates, TheCommandOverlaysArenas) {
    struct Case { ArenaId arena; bool auto_server, sandbox, want; };
    for (const Case& c : std::initializer_list<Case>{{ArenaId::GuildFortress, false, false, true},
                                                    {ArenaId::PersonalIsland, false, false, true},
                                                    {ArenaId::GraveyardHub, true, false, true},
                                                    {ArenaId::GraveyardHub, false, true, true},
                                                    {ArenaId::GraveyardHub, false, false, false},
                                                    {ArenaId::OpenOcean, true, true, false},
                                                    {ArenaId::TempleCourtyard, true, true, false}}) {
        auto a = std::make_unique<ClientApp>();
        a->auto_server = c.auto_server;
        a->session.sandbox = c.sandbox;
        hud::HudFrame f;
        f.arena = c.arena;
        EXPECT_EQ(hud_gates_of(*a, f).rts_overlay_arena, c.want)
            << int(c.arena) << " auto " << c.auto_server << " sandbox " << c.sandbox;
    }
}

}  // namespace
}  // namespace tw
