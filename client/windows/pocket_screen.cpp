// The pocket crypt screen's clicks and replies (see pocket_screen.h).
#include "client/windows/pocket_screen.h"

#include "shared/protocol/pet_mood_lines.h"

#include <algorithm>
#include <cstdlib>

namespace tw::pocket {
namespace {

namespace pj = detail_pocket_json;

constexpr int32_t kPsHttpOkLow = 200, kHttpOkHigh = 299;
// For "/cat hello" the message starts at index 5.
constexpr size_t kCatLinePrefix = 5;  // "/cat" and the character after it
constexpr uint8_t kLastChirpVerdict = 1;  // verdicts 0 and 1 chirp; above that the mood line
constexpr const char* kCatChannel = "cat";
constexpr const char* kDefaultSpokespet = "Familiar";
// Joins channel and message in a relay request's context, and apply_relay splits at the first one.
// The message may hold further line feeds, but a channel name must not.
constexpr char kContextSeparator = '\n';

bool reply_ok(const platform::UpdateHttpResponse& r) {
    return r.ok && r.status >= kPsHttpOkLow && r.status <= kHttpOkHigh;
}

// Passes status 0 when the transport failed, whatever r.status holds, because
// pocket_extract_error_msg uses the transport's text only for status 0.
std::string reply_error(const platform::UpdateHttpResponse& r) {
    return pocket_extract_error_msg(r.body, r.ok ? r.status : 0, r.error);
}

std::string json_string(const std::string& text) { return "\"" + pocket_json_escape(text) + "\""; }

// The context travels with the request and is handed to the reply's handler, so it carries what
// that handler needs to know about the moment of sending. False means the worker did not take the
// request; the callers then show a busy text.
bool submit(PocketScreenRefs& r, PocketBackendTag tag, const char* path, std::string body, std::string context) {
    return r.sync.worker.submit({tag, std::move(context), pocket_vesk_request(r.sync, "POST", path, std::move(body))});
}

// Drops from the front after adding, so the newest lines stay: the 401st line pushes out the
// oldest one.
void append_line(PocketScreenRefs& r, std::string line) {
    std::vector<std::string>& lines = r.room.chat_lines;
    lines.push_back(std::move(line));
    if (lines.size() > kPocketMaxChatLines)
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(lines.size() - kPocketMaxChatLines));
}

// The governor's counts follow the companions index for index; a new pet
// starts with the default caps, and species and feeding come from the room.
PocketFamiliarChatState& first_familiar(PocketScreenRefs& r) {
    // The caller must make sure there is a companion, since front() on an empty list is undefined;
    // offline_relay_line checks this first.
    std::vector<PocketFamiliarChatState>& f = r.ui.familiars;
    const std::vector<PocketCompanionEntry>& pets = r.room.companions;
    while (f.size() < pets.size()) {
        PocketFamiliarChatState s;
        s.chat_window_limit = kDefaultWindowChats;
        s.hourly_chat_limit = kDefaultHourlyChats;
        s.chat_window_s = kDefaultChatWindow_s;
        f.push_back(s);
    }
    // The loop above has already grown the list as far as needed, so this can only cut entries
    // left over from pets that are gone.
    f.resize(pets.size());
    // Refreshed on every call because the room can change between lines. The counts and window
    // starts are left alone, so the limits carry over.
    for (size_t i = 0; i < pets.size(); ++i) {
        f[i].species = pets[i].species;
        f[i].fed = pets[i].prime_food_active;
        f[i].pet_id = pets[i].pet_id;
    }
    return f.front();
}

void offline_relay_line(PocketScreenRefs& r, const std::string& text) {
    // rfind with position 0 tests for the prefix only and does not search further. Without a
    // companion there is nobody to answer, so even a "/cat" line is shown as guild talk.
    if (text.rfind("/cat", 0) != 0 || r.room.companions.empty()) {
        append_line(r, "[Guild] You: " + text);
        return;
    }
    // Must stay a reference: the verdict updates the pet's counts in place, and a copy would lose
    // them after this line.
    PocketFamiliarChatState& pet = first_familiar(r);
    const int64_t now_s = crypt_ms(r.client_time_s) / 1000;
    const uint8_t verdict = familiar_verdict(pet, now_s);
    // The player's line is shown whether or not the pet answers. The length test is needed because
    // substr(5) on the four characters of "/cat" would throw.
    append_line(r, "[You -> Marrow] " + (text.size() > kCatLinePrefix ? text.substr(kCatLinePrefix) : std::string()));
    if (verdict > kLastChirpVerdict)
        append_line(r, std::string("[Cat] ") + diegetic_pet_mood_line(pet.species, verdict));
    else
        append_line(r, kMarrowChirpLine);
}

void apply_refeed(PocketScreenRefs& r, const platform::UpdateHttpResponse& resp) {
    if (!reply_ok(resp)) {
        r.sync.pocket_status = reply_error(resp);
        return;
    }
    // Unlike the offline branch of crack_tin, this changes neither the tin count nor the pets' fed
    // flags; it asks for a fresh snapshot instead.
    pocket_queue_snapshot(r.sync);
    r.room.grate_reunion_progress = 0.0f;
    r.sync.pocket_status = kCrackedText;
    append_line(r, kFamiliarBackLine);
}

// The context is the channel, a line feed and the message, as submit_relay_line built it:
// "cat\nhello" is cut at 3 into "cat" and "hello". A failed send shows the error and does not echo
// the player's line.
void apply_relay(PocketScreenRefs& r, const std::string& context, const platform::UpdateHttpResponse& resp) {
    if (!reply_ok(resp)) {
        append_line(r, "[Relay Error] " + reply_error(resp));
        return;
    }
    const size_t cut = context.find(kContextSeparator);
    const std::string channel = context.substr(0, cut);
    // Guild and whisper lines are not added here; a chat poll is queued to fetch them, so adding
    // them as well could show them twice.
    if (channel != kCatChannel) {
        pocket_queue_chat_poll(r.sync);
        return;
    }
    append_line(r, "[You -> Familiar] " + (cut == std::string::npos ? std::string() : context.substr(cut + 1)));
    // Only a sound reply is read; its strings carry no control bytes.
    if (!pj::is_sound_reply(resp.body)) return;
    const std::string_view reply = pj::value_block(resp.body, "familiarReply", '{', '}');
    std::string utterance, spokespet;
    // A missing or empty utterance ends quietly, with the player's own line already shown. The
    // view points into resp.body, which outlives this call.
    if (reply.empty() || !pj::read_string(reply, "utterance", utterance) || utterance.empty()) return;
    if (!pj::read_string(reply, "spokespet", spokespet) || spokespet.empty()) spokespet = kDefaultSpokespet;
    append_line(r, "[Cat] " + spokespet + ": " + utterance);
}

// Succeeds only with the exact created status, a sound body and both session strings. On any
// failure the cart is untouched, so the player can try again.
void apply_checkout(PocketScreenRefs& r, const std::string& context, const platform::UpdateHttpResponse& resp) {
    std::string id, url;
    const std::string_view session =
        resp.ok && resp.status == kCheckoutCreated && pj::is_sound_reply(resp.body)
            ? pj::value_block(resp.body, "session", '{', '}')
            : std::string_view();
    if (session.empty() || !pj::read_string(session, "checkoutSessionId", id) ||
        !pj::read_string(session, "checkoutUrl", url)) {
        r.ui.shop_status = reply_error(resp);  // another 2xx, or a 201 without its session, fails too
        return;
    }
    // The lines sent leave the cart; lines added while the request was out stay.
    const size_t sent = std::min<size_t>(static_cast<size_t>(std::strtoull(context.c_str(), nullptr, 10)),
                                         r.ui.cart.size());
    r.ui.cart.erase(r.ui.cart.begin(), r.ui.cart.begin() + static_cast<std::ptrdiff_t>(sent));
    r.ui.shop_status = "Direct USD Checkout Session ready (" + id + "): " + url;
}

}  // namespace

bool pocket_online(const PocketScreenRefs& r) { return pocket_sync_enabled(r.sync); }

// Reduces the room's toys to id and kind, in placing order, because skull_toy_id picks the first
// match. With no hanging skull the fallback id is tapped.
void tap_skull_toy(PocketScreenRefs& r) {
    std::vector<ToyRef> toys;
    toys.reserve(r.room.toys.size());
    for (const PlacedPocketToy& t : r.room.toys) toys.push_back({t.toy_id, static_cast<uint8_t>(t.kind)});
    pocket_tap_toy_by_id(r.room.jiggles, skull_toy_id(toys));
}

// Online it asks the backend to feed one pet and changes nothing in the room until the reply.
// Offline it is a switch: one tap pauses feeding and makes the pets hungry, the next spends a tin
// and feeds them.
void crack_tin(PocketScreenRefs& r) {
    std::vector<PocketCompanionEntry>& pets = r.room.companions;
    if (pocket_online(r)) {
        // The first pet is the fallback; the loop prefers the first one that has an id and needs
        // feeding. The id can still be empty afterwards, which the check below the loop catches.
        std::string pet_id = pets.empty() ? std::string() : pets.front().pet_id;
        for (const PocketCompanionEntry& p : pets) {
            if (!p.pet_id.empty() && species_needs_feeding(p.species)) {
                pet_id = p.pet_id;
                break;
            }
        }
        if (pet_id.empty()) {
            r.sync.pocket_status = kAdoptFirstText;
            return;
        }
        // The in-flight test comes first, so a second tap while a refeed is out does not send
        // another request.
        if (r.sync.worker.in_flight(kPocketTagRefeed) > 0 ||
            !submit(r, kPocketTagRefeed, kRefeedPath, refeed_body(pet_id), pet_id))
            r.sync.pocket_status = kBackendBusyText;
        return;
    }
    if (r.sync.feed_paused) {
        r.sync.feed_paused = false;
        // With no tins left the count stays at 0, and feeding resumes all the same.
        if (r.sync.sealed_sardine_tins > 0) --r.sync.sealed_sardine_tins;
        r.room.grate_reunion_progress = 0.0f;
        for (PocketCompanionEntry& p : pets) p.prime_food_active = true;
        append_line(r, kMarrowBackLine);
        return;
    }
    r.sync.feed_paused = true;
    // Pets that need no feeding keep their flag. first_familiar copies it into the governor's fed
    // field at the next offline "/cat" line.
    for (PocketCompanionEntry& p : pets)
        if (species_needs_feeding(p.species)) p.prime_food_active = false;
}

// Online nothing is added to the chat at once, apart from the busy text when the worker refuses;
// apply_relay deals with the line when the reply arrives. Unlike refeeds and checkouts, several
// sends may be out together.
void submit_relay_line(PocketScreenRefs& r, const std::string& text) {
    if (text.empty()) return;
    if (!pocket_online(r)) {
        offline_relay_line(r, text);
        return;
    }
    const RelayLine line = parse_relay_line(text);
    if (!submit(r, kPocketTagChatSend, kChatSendPath, relay_body(line), line.channel + kContextSeparator + line.message))
        append_line(r, kRelayBusyText);
}

void add_to_cart(PocketScreenRefs& r, const char* sku) {
    const std::vector<PocketCompanionEntry>& pets = r.room.companions;
    // The null test is needed because building a std::string from a null pointer is undefined. The
    // item is aimed at the first companion, or at no pet when there is none.
    r.ui.cart.push_back({sku != nullptr ? sku : "", 1, pets.empty() ? std::string() : pets.front().pet_id});
    // The line stays in the cart even when validation fails; checkout_cart validates again and
    // refuses to send.
    r.ui.shop_status = validate_pocket_shop_cart(r.ui.cart).message;
}

void checkout_cart(PocketScreenRefs& r) {
    if (!validate_pocket_shop_cart(r.ui.cart).ok) return;
    if (!pocket_online(r)) {
        r.ui.shop_status = kCheckoutOfflineText;
        return;
    }
    // One checkout at a time: the reply removes as many lines from the front as were sent, so two
    // overlapping requests would remove lines twice. The cart is kept until that reply.
    if (r.sync.worker.in_flight(kPocketTagCheckout) > 0 ||
        !submit(r, kPocketTagCheckout, kCheckoutPath, checkout_body(r.ui.cart), std::to_string(r.ui.cart.size())))
        r.ui.shop_status = kBackendBusyText;
}

void clear_cart(PocketScreenRefs& r) {
    r.ui.cart.clear();
    r.ui.shop_status.clear();
}

// Returns true only on the call that leaves pocket mode; a repeated call changes nothing and
// returns false.
bool rise_from_grave(PocketScreenRefs& r) {
    if (!r.pocket_mode) return false;
    r.pocket_mode = false;
    r.target_fps = kPlayTargetFps;
    r.zero_enet_cpu = false;
    r.ui.shop_open = false;
    return true;
}

std::string refeed_body(const std::string& pet_id) { return "{\"petId\":" + json_string(pet_id) + "}"; }

// The target is written only when there is one, so a guild line gives
// {"channel":"guild","text":"hi"} with no targetName.
std::string relay_body(const RelayLine& line) {
    std::string b = "{\"channel\":" + json_string(line.channel) + ",\"text\":" + json_string(line.message);
    if (!line.target.empty()) b += ",\"targetName\":" + json_string(line.target);
    return b + "}";
}

// An empty cart would give {"items":[]}. The target pet is left out when its id is empty.
std::string checkout_body(const std::vector<PocketCartLine>& cart) {
    std::string b = "{\"items\":[";
    for (size_t i = 0; i < cart.size(); ++i) {
        const PocketCartLine& l = cart[i];
        if (i > 0) b += ",";
        b += "{\"skuId\":" + json_string(l.sku) + ",\"quantity\":" + std::to_string(l.quantity);
        if (!l.target_pet_id.empty()) b += ",\"targetPetId\":" + json_string(l.target_pet_id);
        b += "}";
    }
    return b + "]}";
}

void pocket_screen_replies(PocketScreenRefs& r) {
    std::vector<BackendReply> replies;
    // Takes the whole queue before handling it, so a reply queued by a handler cannot disturb the
    // loop; it waits for the next call.
    replies.swap(r.sync.screen_replies);
    for (const BackendReply& reply : replies) apply_pocket_screen_reply(r, reply);
}

// Tags other than these three are ignored without a message.
void apply_pocket_screen_reply(PocketScreenRefs& r, const BackendReply& reply) {
    switch (reply.tag) {
        case kPocketTagRefeed: apply_refeed(r, reply.response); break;
        case kPocketTagChatSend: apply_relay(r, reply.context, reply.response); break;
        case kPocketTagCheckout: apply_checkout(r, reply.context, reply.response); break;
        default: break;
    }
}

}  // namespace tw::pocket
