// The application object's starting values, a table per group of members:
// what a client started with no options, no preference files and no server
// holds before its first frame.
#include "client/main/client_app.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tw {
namespace {

// One row of a comparison table: a label for the failure message, the value the app holds and the
// value expected. Both numbers are doubles so that floats, integers and flags can share a table;
// brace initialisation refuses to narrow an integer variable to double, which is why such members
// are passed as double(...).
struct StartingValue {
    const char* member;
    double got;
    double want;
};

void expect_starting_values(const std::vector<StartingValue>& rows) {
    // The check allows only a few last-digit steps of double precision, so a float member needs
    // its expected value widened from a float as well: 2.4f becomes about 2.400000095, and a plain
    // 2.4 would fail. EXPECT lets the remaining rows run after a failure, and the label tells
    // which row it was.
    for (const StartingValue& r : rows) EXPECT_DOUBLE_EQ(r.got, r.want) << r.member;
}

class AppObjectStart : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so a test that changes its app, as the
    // last one here does, cannot disturb the values another test reads.
    std::unique_ptr<ClientApp> app = std::make_unique<ClientApp>();
};

TEST_F(AppObjectStart, TheAuctionHouseOpensOnTheHarbourExchangeWithABidOf500) {
    const market_ui::AuctionHouseUiState& ah = app->auction_house;
    EXPECT_FALSE(ah.open);
    EXPECT_EQ(ah.station_id, "graveyard");
    EXPECT_EQ(ah.title, "Home Fjord Harbor Exchange");
    expect_starting_values({{"bid_gold", double(ah.bid_gold), 500.0},
                            {"viewer_q", double(ah.viewer_q), 0.0},
                            {"viewer_r", double(ah.viewer_r), 0.0}});
}

TEST_F(AppObjectStart, TheRippleSlotsAndTheThunderSlotStartUnused) {
    const auto& slots = app->world.fx.ripples.ripples();
    // The labels repeat for each slot, so the trace adds the slot's index to a failure.
    for (size_t i = 0; i < slots.size(); ++i) {
        SCOPED_TRACE(i);
        const WaterRipple& r = slots[i];
        expect_starting_values({{"x", r.x, 0.0},
                                {"z", r.z, 0.0},
                                {"birth", r.birth, -100.0},
                                {"duration", r.duration, double(2.4f)},
                                {"max_radius", r.max_radius, double(2.8f)},
                                {"amplitude", r.amplitude, double(0.14f)},
                                {"wave_number", r.wave_number, 11.5},
                                {"foam", r.foam, double(0.75f)},
                                {"active", double(r.active), 0.0}});
    }
    EXPECT_EQ(app->world.weather.tracker.last_thunder_slot, kNoThunderSlotAnnounced)
        << "no thunder slot announced yet, so a clap in the first slot still sounds";
    // No ripple has been written, so the returned count must be 0; the contents of the two arrays
    // are not looked at.
    std::array<float, 128> a{}, b{};
    EXPECT_EQ(app->world.fx.ripples.pack_gpu_arrays(0.0f, a, b), 0) << "no slot is live before a ripple is written";
}

TEST_F(AppObjectStart, TheJitterEstimatesStartAsPlainValuesBeforeTheFirstSnapshot) {
    const ClientSession& s = app->session;
    // 0.008 and 0.048 are compared as plain doubles, without a float cast. Turning these members
    // into floats would fail the rows, since 0.008f widens to a slightly different number.
    expect_starting_values({{"jitter estimate", s.jitter.jitter_s, 0.008},
                            {"playout delay", s.jitter.delay_s, 0.048},
                            {"pair interval", s.playout.pair_interval_s, kTickS}});
    EXPECT_FALSE(s.jitter.seeded);
    EXPECT_TRUE(s.jitter.entries.empty());
}

TEST_F(AppObjectStart, TheCameraAndTheNoticeBannerBeforeTheFirstWorldFrame) {
    const WorldFrameState& w = app->world;
    const LootBanner& banner = app->session.panels.banner;
    const Mat4 identity = Mat4::identity();
    // The pose and the matrices each hold their own eye and target, and both start at the same
    // place: the eye at height 4 and depth 9, the target at height 1.2 and depth -1. A change to
    // one set of defaults has to be made in the other too.
    std::vector<StartingValue> rows = {
        {"third-person distance", w.camera.distance, double(3.35f)},
        {"pose eye x", w.pose.eye.x, 0.0},       {"pose eye y", w.pose.eye.y, 4.0},
        {"pose eye z", w.pose.eye.z, 9.0},       {"pose target x", w.pose.target.x, 0.0},
        {"pose target y", w.pose.target.y, double(1.2f)}, {"pose target z", w.pose.target.z, -1.0},
        {"matrices eye y", w.matrices.eye.y, 4.0},  {"matrices eye z", w.matrices.eye.z, 9.0},
        {"matrices target y", w.matrices.target.y, double(1.2f)}, {"matrices target z", w.matrices.target.z, -1.0},
        {"banner red", banner.colour.r, double(0.96f)}, {"banner green", banner.colour.g, double(0.8f)},
        {"banner blue", banner.colour.b, double(0.42f)}, {"banner alpha", banner.colour.a, 1.0},
        {"banner icon", double(banner.icon), 69.0},  {"banner seconds", banner.seconds, 0.0},
        {"chat history index", double(app->chat_history_cursor), -1.0},
    };
    // The view starts as the identity although the eye and target above already differ from the
    // origin: a view built from them would not be the identity, so this pins that none has been
    // computed yet.
    for (size_t i = 0; i < 16; ++i) rows.push_back({"view matrix", w.matrices.view.m[i], identity.m[i]});
    expect_starting_values(rows);
}

// The interface's starting values: the weapon banner has shown no weapon
// yet, so the warrior's first weapon after the welcome raises no banner.
TEST_F(AppObjectStart, TheInterfaceStartsWithNoWeaponShownAndItsVolumes) {
    expect_starting_values({{"last weapon shown", double(app->weapon_hint.last_weapon), 24.0},
                            {"banner seconds", app->weapon_hint.timer_s, 0.0},
                            {"sfx volume", app->sfx_volume, double(0.7f)},
                            {"music volume", app->music_volume, double(0.52f)},
                            {"voice volume", app->session.voice.volume, double(0.85f)},
                            {"minimap radius", app->minimap.minimap_radius, 68.0},
                            {"minimap alpha", app->minimap.minimap_alpha, double(0.72f)},
                            {"applied tier", double(app->applied_gfx_tier), 2.0},
                            {"render scale", app->render_scale, 1.0},
                            {"frame ms", app->frame_ms, double(16.67f)}});
    // This has to follow the table above, because the step overwrites last_weapon: the starting 24
    // becomes 1, while the banner text stays empty.
    step_weapon_hint(app->weapon_hint, true, 1, 1.0f / 60.0f);  // loadout 1 comes in with the Zweihander
    EXPECT_TRUE(app->weapon_hint.text.empty()) << "the first weapon after the welcome raises no banner";
    EXPECT_EQ(app->weapon_hint.last_weapon, 1);
}

}  // namespace
}  // namespace tw
