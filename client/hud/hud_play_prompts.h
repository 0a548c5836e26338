#pragma once
// Row 11's prompt and death read-outs, fed from the application: the facts
// the interaction prompt chooses from (asked of the same place queries the
// interact key's chain asks), the two flags it publishes, and the death and
// respawn panel with the skull-fire glow.
#include "client/hud/hud_feed.h"
#include "client/hud/interaction_prompts.h"

namespace tw {

// What the place queries find where the own warrior stands.
hud::PromptFacts gather_prompt_facts(const HudFeedApp& a);

// The interaction prompt (publishing its two flags); and, after the weapon
// tip and the carried materials, the death panel and the skull fire glow.
// Only with a local warrior, the tome closed and outside the stereo views;
// the caller checks those. `icon_atlas` is the item icon atlas, null while
// it is not ready: a loose item's prompt then shows without its icon box.
void draw_play_prompts(const HudFeedApp& a, float width, float height, ImTextureID icon_atlas = nullptr);
void draw_death_and_glow(const HudFeedApp& a, float width, float height);

}  // namespace tw
