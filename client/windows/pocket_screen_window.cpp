// The pocket crypt screen's five windows (see pocket_screen.h).
#include "client/windows/pocket_screen.h"

#include "client/platform/imgui_compat.h"
#include "shared/protocol/pet_mood_lines.h"

#include <cfloat>

namespace tw::pocket {
namespace {

// Draws the companion screen afresh each frame as ImGui windows, with no state of its own beyond
// fixed colours and sizes. Each window function reads the sync, room and screen state through
// PocketScreenRefs and calls the matching button function in the same frame as the click. Windows
// are drawn one after another, so a click in an earlier one can already change what a later one
// shows. Only the rise window hands a result back, which the entry point returns to its caller.
const ImVec4 kMint{0.33f, 0.92f, 0.63f, 1.0f};
const ImVec4 kPale{0.86f, 0.89f, 0.93f, 1.0f};
const ImVec4 kAmber{0.92f, 0.75f, 0.38f, 1.0f};
const ImVec4 kPswGold{0.86f, 0.72f, 0.42f, 1.0f};
const ImVec4 kPostcard{0.85f, 0.78f, 0.58f, 1.0f};
const ImVec4 kPrestige{0.78f, 0.62f, 0.96f, 1.0f};
const ImVec4 kRiseButton{0.15f, 0.44f, 0.30f, 0.98f};
const ImVec4 kRiseHovered{0.20f, 0.56f, 0.38f, 1.0f};
const ImVec4 kRiseActive{0.25f, 0.68f, 0.46f, 1.0f};

// The pet cam, rise and ticker windows are pinned panels. The relay has its own set below, which
// differs only in leaving the scrollbar allowed.
constexpr ImGuiWindowFlags kFixedFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                         ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                         ImGuiWindowFlags_NoCollapse;
constexpr ImGuiWindowFlags kRelayFlags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse;

// The pet cam's numbers.
constexpr float kMargin_px = 18.0f, kTop_px = 16.0f;
// The unfed panel is 50 px taller (168 against 118) to make room for the wrapped postcard that the
// fed panel does not show.
constexpr float kPanelW = 474.0f, kPetCamUnfedH = 168.0f, kPetCamFedH = 118.0f, kPanelAlpha = 0.9f;
constexpr float kTapButtonW = 112.0f, kCrackButtonW = 138.0f, kShopButtonW = 162.0f, kRowButtonH = 30.0f;
// A position inside the window, not a width: 474 less the 18 px margin gives 456.
constexpr float kPostcardWrapX = 456.0f;
// The rise window's.
constexpr float kRiseInset = 332.0f, kRiseW = 314.0f, kRiseH = 96.0f, kRiseAlpha = 0.92f, kRiseButtonH = 42.0f;
constexpr uint64_t kLayoutHashShown = 0xFFFF;
// The relay's and the ticker's.
constexpr float kBottomInset = 196.0f, kBottomH = 180.0f, kRelayScrollH = 102.0f;
// The insets are measured from the far screen edge and already include panel size plus margin: 314
// + 18 = 332 for the rise window, 474 + 18 = 492 for the ticker, 180 + 16 = 196 at the bottom.
// Change a panel's size and its inset must change too.
constexpr float kChatInputW = 366.0f, kSendW = 76.0f;
constexpr float kTickerInset = 492.0f;
constexpr size_t kTickerLines = 3;
// The shop's.
constexpr float kShopW = 660.0f, kShopH = 440.0f, kShopListH = 255.0f, kAddToCartX = 490.0f;
constexpr float kCheckoutW = 184.0f, kClearW = 96.0f, kFooterButtonH = 28.0f;
constexpr uint32_t kPswCentsPerDollar = 100;

// Must run directly before the Begin it is meant for, since ImGui applies these settings to the
// next window opened. ImGuiCond_Always repeats them every frame, so the panels follow W and H when
// the application window is resized.
void place(float x, float y, float w, float h, float alpha) {
    ImGui::SetNextWindowPos(ImVec2(x, y), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(w, h), ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(alpha);
}

void pet_cam_window(PocketScreenRefs& r) {
    // Taken once, because crack_tin below runs in the middle of the window. The copy keeps height,
    // pantry line and postcard in agreement for this whole frame; a change shows on the next one.
    const bool unfed = r.sync.feed_paused;
    place(kMargin_px, kTop_px, kPanelW, unfed ? kPetCamUnfedH : kPetCamFedH, kPanelAlpha);
    if (ImGui::Begin("##pocket_scrying_top_left", nullptr, kFixedFlags)) {
        ImGui::TextColored(kMint, "POCKET CRYPT  |  3D SCRYING BOWL PET-CAM");
        ImGui::SameLine();
        ImGui::TextDisabled("(%u FPS Cap | 0 Server CPU)", static_cast<unsigned>(r.target_fps));
        if (unfed)
            ImGui::TextColored(kAmber, "Pantry: Prime Spirit-Feed Paused  |  %u Sealed Sardine Tins",
                               r.sync.sealed_sardine_tins);
        else
            ImGui::TextColored(kPale, "Pantry: Prime Spirit-Feed ACTIVE  |  %u Sealed 72h Tins", r.sync.sealed_sardine_tins);
        if (ImGui::Button("Tap Skull Toy", ImVec2(kTapButtonW, kRowButtonH))) tap_skull_toy(r);
        ImGui::SameLine();
        // Only an offline, fed pantry shows the simulate label. Both labels lead to the same
        // crack_tin call, so that function has to tell the cases apart itself.
        const char* crack = pocket_online(r) || unfed ? "Crack Tin (Refeed)" : "Simulate Unfed";
        if (ImGui::Button(crack, ImVec2(kCrackButtonW, kRowButtonH))) crack_tin(r);
        ImGui::SameLine();
        if (ImGui::Button("Direct Pet Shop ($)", ImVec2(kShopButtonW, kRowButtonH))) r.ui.shop_open = !r.ui.shop_open;
        if (unfed) {
            std::string card;
            // Postcards from the backend win, and only the first is shown. With none, a local card
            // is built from the clock.
            if (!r.sync.stray_postcards.empty()) {
                card = r.sync.stray_postcards.front();
            } else {
                // Integer division holds the bucket steady for five minutes, so the card can be
                // rebuilt every frame without its input changing: 650000 ms / 300000 gives bucket
                // 2 until 900000 ms.
                const int64_t bucket = crypt_ms(r.client_time_s) / kPostcardBucket_ms;
                card = generate_stray_sighting_postcard(kPostcardPetId, kSpeciesRibcageCat, "Marrow", bucket).text;
            }
            ImGui::PushTextWrapPos(kPostcardWrapX);
            // The text goes through "%s" so that a percent sign inside it is not read as a format.
            ImGui::TextColored(kPostcard, "%s", card.c_str());
            ImGui::PopTextWrapPos();
        } else if (!r.sync.pocket_status.empty()) {
            ImGui::TextDisabled("%s", r.sync.pocket_status.c_str());
        }
    }
    // ImGui requires End after every Begin, even when Begin returns false, so it stays outside the
    // if.
    ImGui::End();
}

bool rise_window(PocketScreenRefs& r, float W) {
    bool rose = false;
    place(W - kRiseInset, kTop_px, kRiseW, kRiseH, kRiseAlpha);
    if (ImGui::Begin("##pocket_rise_top_right", nullptr, kFixedFlags)) {
        ImGui::PushStyleColor(ImGuiCol_Button, kRiseButton);
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, kRiseHovered);
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, kRiseActive);
        // A width of -FLT_MIN stretches the button to the right edge of the content area.
        if (ImGui::Button("RISE FROM GRAVE  (60 HZ)", ImVec2(-FLT_MIN, kRiseButtonH))) rose = rise_from_grave(r);
        // The count must equal the three pushes above, or the rise colours leak into later windows
        // or the style stack underflows.
        ImGui::PopStyleColor(3);
        // Every companion the room shows is an active one.
        const uint64_t hash = compute_pocket_layout_hash(r.room.toys) & kLayoutHashShown;
        ImGui::TextDisabled("%zu Pets Active | %zu Parkour Toys | #%04X", r.room.companions.size(), r.room.toys.size(),
                            static_cast<unsigned>(hash));
    }
    ImGui::End();
    return rose;
}

void relay_window(PocketScreenRefs& r, float H) {
    place(kMargin_px, H - kBottomInset, kPanelW, kBottomH, kPanelAlpha);
    if (ImGui::Begin("##pocket_chat_relay", nullptr, kRelayFlags)) {
        ImGui::TextColored(kPswGold, "GUILD, WHISPER & /CAT FAMILIAR RELAY");
        ImGui::Separator();
        ImGui::BeginChild("##pocket_chat_scroll", ImVec2(0, kRelayScrollH), false);
        const std::vector<std::string>& lines = r.room.chat_lines;
        // Starts at the last six lines: with 10 lines it begins at index 4. The size test comes
        // first because the unsigned subtraction would wrap for a shorter list.
        for (size_t i = lines.size() > kRelayLinesShown ? lines.size() - kRelayLinesShown : 0; i < lines.size(); ++i)
            ImGui::TextWrapped("%s", lines[i].c_str());
        ImGui::EndChild();
        ImGui::SetNextItemWidth(kChatInputW);
        char* buf = r.ui.chat_input.data();
        const bool enter = ImGui::InputTextWithHint("##pocket_chat_in", "/g Guild, /w Name, or /cat Marrow...", buf,
                                                    kChatInputBytes, ImGuiInputTextFlags_EnterReturnsTrue);
        ImGui::SameLine();
        const bool send = ImGui::Button("Send", ImVec2(kSendW, 0));
        // Enter and the Send button take the same path, and an empty box sends nothing.
        if ((enter || send) && buf[0] != '\0') {
            // Copied before the buffer is cleared, as the text would otherwise be wiped before it
            // is submitted.
            const std::string text(buf);
            r.ui.chat_input.fill('\0');
            submit_relay_line(r, text);
        }
    }
    ImGui::End();
}

void ticker_window(PocketScreenRefs& r, float W, float H) {
    place(W - kTickerInset, H - kBottomInset, kPanelW, kBottomH, kPanelAlpha);
    if (ImGui::Begin("##pocket_market_ticker", nullptr, kFixedFlags)) {
        ImGui::TextColored(kPswGold, "ISLAND COMMODITY TICKER & WORMHOLE VAULT");
        ImGui::Separator();
        const std::vector<PocketVeskTickerEntry>& t = r.sync.ticker;
        // At most three entries, in the order they were received; the first is highlighted.
        for (size_t i = 0; i < t.size() && i < kTickerLines; ++i)
            ImGui::TextColored(i == 0 ? kMint : kPale, "%-11s | %-12s : %d Gold (%+d%%)", t[i].region_market_id.c_str(),
                               t[i].commodity.c_str(), t[i].best_bid_gold, t[i].spike_pct);
        // Fixed rows stand in while the ticker has no entries. The doubled percent signs print as
        // one, since these strings are formats.
        if (t.empty()) {
            ImGui::TextColored(kMint, "Fire Isle  | Linen : 42 Gold (+38%% Buy Spike)");
            ImGui::TextColored(kPale, "Wind Isle  | Iron   : 31 Gold (+24%% Port Order)");
            ImGui::TextColored(kPale, "Aether Isle| Bone-Dust    : 19 Gold (+18%% Shortage)");
        }
        ImGui::Spacing();
        ImGui::TextDisabled("Vault Auctions: %u Active Lots | %u Settled Gold Ready", r.sync.vault_active_lots,
                            r.sync.vault_gold);
        ImGui::TextDisabled("Read-only sea ticker: Rise From Grave to sail TradeCrates!");
    }
    ImGui::End();
}

void shop_rows(PocketScreenRefs& r) {
    ImGui::BeginChild("##pocket_shop_list", ImVec2(0, kShopListH), true);
    for (const PocketShopCatalogRow& row : kPocketShopCatalog) {
        // Every "Add to Cart" button has the same label, which ImGui uses as its id. Pushing the
        // SKU keeps the ids distinct, so SKUs must be unique.
        ImGui::PushID(row.sku);
        if (row.cash_purchasable) {
            // Whole dollars and a two-digit remainder in integer arithmetic: 949 cents prints as
            // $9.49.
            ImGui::Text("%-38s  $%u.%02u", row.display_name, row.price_cents / kPswCentsPerDollar,
                        row.price_cents % kPswCentsPerDollar);
            ImGui::SameLine(kAddToCartX);
            if (ImGui::SmallButton("Add to Cart")) add_to_cart(r, row.sku);
        } else {
            ImGui::TextColored(kPrestige, "[PRESTIGE RAID DROP] %-26s (Trophy: %s)", row.display_name,
                               row.prestige_source);
        }
        ImGui::PopID();
    }
    ImGui::EndChild();
}

void shop_window(PocketScreenRefs& r, float W, float H) {
    if (!r.ui.shop_open) return;
    // The pivot of 0.5, 0.5 puts the window's centre, not its corner, at the middle of the screen.
    ImGui::SetNextWindowPos(ImVec2(W / 2.0f, H / 2.0f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(kShopW, kShopH), ImGuiCond_Always);
    // The title bar's close button clears shop_open through this pointer; the early return above
    // then skips the window from the next frame.
    if (ImGui::Begin("Direct Pet Shop ($ USD Only - Zero Virtual Tokens, Zero Combat Gear)", &r.ui.shop_open,
                     ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse)) {
        ImGui::TextDisabled("100%% Pet-Only Direct USD Checkout ($4.99 min cart floor). Prestige Raid Toys are earned "
                            "in-game only!");
        ImGui::Separator();
        shop_rows(r);
        // Checked after the rows are drawn, so an item added this frame already counts. The total
        // reads $0.00 when a line is refused, but a cart that is merely below the minimum still
        // shows its real sum.
        const PocketCartValidation v = validate_pocket_shop_cart(r.ui.cart);
        ImGui::Text("Cart Lines: %zu  |  Direct Total: $%u.%02u USD", r.ui.cart.size(), v.total_cents / kPswCentsPerDollar,
                    v.total_cents % kPswCentsPerDollar);
        if (v.ok) {
            if (ImGui::Button("Checkout Direct USD ($)", ImVec2(kCheckoutW, kFooterButtonH))) checkout_cart(r);
            // Belongs to the checkout button: without that button, Clear Cart starts the row
            // itself.
            ImGui::SameLine();
        }
        if (ImGui::Button("Clear Cart", ImVec2(kClearW, kFooterButtonH))) clear_cart(r);
        if (!r.ui.shop_status.empty()) ImGui::TextWrapped("%s", r.ui.shop_status.c_str());
    }
    ImGui::End();
}

}  // namespace

bool draw_pocket_crypt_hud(PocketScreenRefs& r, float W, float H) {
    pet_cam_window(r);
    // The result is held until the remaining windows have been handled, so leaving the mode does
    // not cut the frame short.
    const bool rose = rise_window(r, W);
    relay_window(r, H);
    ticker_window(r, W, H);
    shop_window(r, W, H);
    return rose;
}

}  // namespace tw::pocket
