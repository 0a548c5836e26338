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

struct StartingValue {
    const char* member;
    double got;
    double want;
};

void expect_starting_values(const std::vector<StartingValue>& rows) {
    for (const StartingValue& r : rows) EXPECT_DOUBLE_EQ(r.got, r.want) << r.member;
}

class ClientAppStart : public ::testing::Test {
protected:
    std::unique_ptr<ClientApp> app = std::make_unique<ClientApp>();
};

TEST_F(ClientAppStart, TheAuctionHouseOpensOnTheHarbourExchangeWithABidOf500) {
    const market_ui::AuctionHouseUiState& ah = app->auction_house;
    EXPECT_FALSE(ah.open);
    EXPECT_EQ(ah.station_id, "graveyard");
    EXPECT_EQ(ah.title, "Home Fjord Harbor Exchange");
    expect_starting_values({{"bid_gold", double(ah.bid_gold), 500.0},
                            {"viewer_q", double(ah.viewer_q), 0.0},
                            {"viewer_r", double(ah.viewer_r), 0.0}});
}

TEST_F(ClientAppStart, EveryWaterRippleSlotStartsLongDeadWithItsShape) {
    const auto& slots = app->world.fx.ripples.ripples();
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
    std::array<float, 128> a{}, b{};
    EXPECT_EQ(app->world.fx.ripples.pack_gpu_arrays(0.0f, a, b), 0) << "no slot is live before a ripple is written";
}

TEST_F(ClientAppStart, TheJitterEstimatesStartAsPlainValuesBeforeTheFirstSnapshot) {
    const ClientSession& s = app->session;
    expect_starting_values({{"jitter estimate", s.jitter.jitter_s, 0.008},
                            {"playout delay", s.jitter.delay_s, 0.048},
                            {"pair interval", s.playout.pair_interval_s, kTickS}});
    EXPECT_FALSE(s.jitter.seeded);
    EXPECT_TRUE(s.jitter.entries.empty());
}

}  // namespace
}  // namespace tw
