#pragma once
// The session's seam to the application shell, the HUD and the pointer
// lock, which it calls but does not own (they live above it): the on-screen
// feed, the preference save, the protocol-mismatch notice and the
// per-message presentation of the kinds whose handlers belong to the
// presentation layers. The shell sets the callbacks it has; an unset one
// does nothing.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shared/base/math.h"
#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/social_messages.h"

namespace tw {

struct FeedColour {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
};

struct SessionShellHooks {
    // push_feed(text, colour): the on-screen feed line.
    std::function<void(const std::string&, const FeedColour&)> push_feed;
    // save_player_prefs(): called at every connection attempt.
    std::function<void()> save_player_prefs;
    // player_identity(name, loadout, race): the player's name, chosen
    // loadout and race as the shell holds them now. Every Hello is built
    // from them, so a rename at the account altar or a loadout taken from
    // the crypt rack since the connection started goes out with it.
    std::function<void(std::string& name, int& loadout, int& race)> player_identity;
    // A packet of another protocol version: the shell opens the command tome
    // with its notice, clears its mouse-locked flag and frees the pointer.
    std::function<void(uint16_t server_version)> on_protocol_mismatch;
    // A decoded combat event, for the presentation layers.
    std::function<void(const CombatEventMsg&)> on_combat_event;
    // A decoded chat relay, for the chat log.
    std::function<void(const ChatRelayMsg&)> on_chat_relay;
    // Every region reset: the shell forgets what it keeps of the region.
    std::function<void()> on_region_reset;
    // trigger_haptic(profile, code, a, b): the platform's haptic pulse of the
    // own warrior's controls (a blade clash: profile 6, code 22). The desktop
    // platform has none, so the shell leaves it unset there.
    std::function<void(int, int, float, float)> trigger_haptic;
    // trigger_headset_haptic(hand, event, strength): a headset controller's
    // pulse (hand 2 both, event 6 the grapple line's friction). The shell
    // leaves it unset: the frame pulses the headset with the hiss's sound cue.
    std::function<void(int, int, float)> trigger_headset_haptic;
    // The server handlers' seams to the shell's input and panels: lock or
    // free the pointer, release every held input, re-lock after a panel
    // closes, whether a gameplay modal is open, whether mobile touch mode
    // is on.
    std::function<void(bool)> set_mouse_lock;
    std::function<void()> release_all_input;
    std::function<void()> unlock_pointer;
    std::function<void()> relock;
    std::function<bool()> any_gameplay_modal_open;
    std::function<bool()> mobile_touch_mode;
    // The first Welcome made the region's arena the client's preferred one:
    // the shell keeps the copy its HUD and the next connection read.
    std::function<void(uint8_t arena)> set_preferred_arena;
    // One update check against the updater's own manifest.
    std::function<void()> request_update_check;
    // The command tome's open flag is cleared on every new region.
    std::function<void()> close_command_tome;
    // Remote voice: the gain a mouth at this point has for the listener,
    // then the decoded samples handed to the mixer.
    std::function<float(const Vec3& mouth)> voice_gain_at;
    std::function<void(uint64_t speaker, const std::vector<float>& samples, const Vec3& mouth)> push_remote_voice;
};

}  // namespace tw
