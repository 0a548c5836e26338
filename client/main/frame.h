// The frame: its head (timing, background polls, the updater, the governor
// and the tier profile) and the fixed order of its phases.
#pragma once

#include "client/main/client_app.h"
#include "client/tome/settings_tab.h"
#include "client/tome/tome_host.h"
#include "client/windows/hud_station_windows.h"

#include <cstdint>

namespace tw {

constexpr double kMinFrameStep_s = 0.0005;
constexpr double kMaxFrameStep_s = 0.1;
constexpr double kMinProfiledFrame_s = 0.0001;
constexpr double kMaxProfiledFrame_s = 5.0;
constexpr float kHitchThreshold_ms = 25.0f;
constexpr double kUpdaterCheckAt_s = 1.5;
constexpr double kAssetSyncInterval_s = 45.0;

// The tier profile row of a tier; any tier other than 0, 1 and 2 is Ultra.
TierProfile tier_profile_for(int tier);

// The frame cap's sleep when elapsed_s have passed since the end of the
// last capped frame: what is left of 1 / target_fps, but only a wait of more
// than 0.8 ms and less than 250 ms (nothing without a cap or past it), so a
// late frame never sleeps and a clock jump never stalls the client.
constexpr double kFrameCapMinSleep_s = 0.0008;
constexpr double kFrameCapMaxSleep_s = 0.25;
double frame_cap_sleep_s(int target_fps, double elapsed_s);

// One frame's CPU timing breakdown, milliseconds: the whole frame; the
// simulation and prediction; the build, from the frame's start to its
// uploads less the simulation; the uploads to the interface's end; and the
// submission, from there to the capture replies and the commit. Marks that
// come out of order give 0, never a negative time.
struct FrameTimingBreakdown {
    float total_ms = 0.0f, sim_ms = 0.0f, build_ms = 0.0f, uploads_to_hud_ms = 0.0f, submit_ms = 0.0f;
};
// The marks are milliseconds since the frame's start.
FrameTimingBreakdown frame_timing_breakdown(float sim_ms, float uploads_at_ms, float hud_end_at_ms, float end_at_ms);
void store_frame_timing(ClientApp& a, const FrameTimingBreakdown& t);
// The input phase's timer: milliseconds from this frame head's clock reading
// to `now_ns` (0 for a reading before it).
float input_phase_ms(const ClientApp& a, int64_t now_ns);

// The pocket companion's pacing at `rate` frames a second (1..59), on
// its own deadline: a frame ending within 1/rate of the last deadline
// sleeps the rest (when above 0.5 ms) and the deadline moves to the end of
// that sleep; a later one starts the deadline afresh at now. Each paced
// frame is counted; a rate outside 1..59 only keeps the deadline at now.
// A negative deadline is none yet (PocketPacing, client_app.h). Returns the
// sleep.
constexpr int kPocketMinRate = 1, kPocketMaxRate = 59;
constexpr double kPocketMinSleep_s = 0.0005;
double pocket_frame_sleep_s(PocketPacing& p, int rate, double now_s);

// The frame step: the platform's frame duration clamped to 0.0005..0.1 s.
double clamp_frame_step(double duration_s);

// The frame time shown to the player (the status line, the settings tab)
// and the agent: the profiler's presented frame time once a frame has
// closed, the governor's smoothed step before.
float shown_frame_ms(const render_diag::FrameRenderProfiler& profiler, float governor_ms);

// The safe-area insets after their limits (see the frame head).
SafeAreaInsets limit_safe_area(float left, float top, float right, float bottom, float width_pt, float height_pt,
                               bool touch_ui);

// Whether the QA render views may stay as chosen: in pocket crypt mode; in a
// solo session on "127.0.0.1" or "localhost" before the welcome or on a
// local-sandbox server; with the override flag; or welcomed with the
// observe capability. Otherwise the frame head resets them every frame.
bool geometry_inspection_allowed(const ClientApp& a);

// A UI-only frame: the tome or the world map covers a welcomed, mono frame
// (no stereo preview, no headset) and no support picture is waiting to be
// read back. The world behind the full-screen modal is neither built nor
// drawn; the frame only clears and draws the interface.
struct UiOnlyInputs {
    bool tome_open = false, map_open = false, welcomed = false;
    bool stereo_preview = false, openxr = false, support_shot_pending = false;
};
bool ui_only_frame(const UiOnlyInputs& in);

// Phase 1 of the frame, on `a`; now_ns is the steady clock's reading and
// duration_s the platform's frame duration. Returns the frame step.
double run_frame_head(ClientApp& a, int64_t now_ns, double duration_s);

// Seconds of real time (the steady clock at the frame heads) since the first
// welcome; -1 before it. The scripted controls and the world captures of
// automated runs follow it, not the client clock: the server moves the
// warrior by its latest input for as long as it really holds, while a frame
// longer than 0.1 s advances the client clock by 0.1 s only, so a script on
// the client clock would hold each of its keys several times as long on a
// slow, loaded machine.
double automation_seconds(const ClientApp& a);

// Whether this frame writes the next world capture: its time after the
// welcome (automation_seconds) has come. Under a control script the picture
// must also show the scripted walk and not its start-up, however slowly the
// frames come: the world has been drawn kCaptureReadyFrames frames in a row
// with the own warrior out of its rising shot (the camera settled behind
// it) and at least one other warrior, and a later capture shows a drawn
// snapshot at least kCaptureSpacing_ticks of server time after the newest
// one known at the capture before.
constexpr int kCaptureReadyFrames = 2;
constexpr uint32_t kCaptureSpacing_ticks = 60;
bool world_capture_due(const ClientApp& a);

// Whether the world frame draws the third-person camera (the player's
// toggle; never in VR). The agent state reports this same value.
bool camera_third_person(const ClientApp& a);

// The world frame's inputs from the application object.
WorldFrameInputs world_frame_inputs(ClientApp& a, double step);

// After a world frame was drawn: counts the ready frames in a row (see
// world_capture_due) from whether the own warrior was drawn, its phase and
// the number of warriors drawn.
void note_capture_readiness(ClientApp& a, bool own_drawn, CombatPhase own_phase, int warriors_drawn);

// A world capture was written this frame: counts it, starts the control
// script at the first and keeps the newest server tick known.
void note_world_capture(ClientApp& a);

// The time the control script runs at (seconds, -1 while it waits): real
// time since the welcome; when world captures are asked, real time since the
// first capture, and -1 before it. The captured walk then starts where the
// warrior rose, after a picture of the hub from there, whatever the frame
// rate: on a loaded machine, frames seconds apart sample the script's keys
// and heading too seldom for the path walked before a capture to be known.
double script_seconds_now(const ClientApp& a);

// The own warrior's sounds that the input ticks queued go to the sound
// engine, each with the centred spatial setting (both ears at the cue's
// gain, no delay, ahead, the cue's low-pass, no reverb); the queue empties.
void play_own_sound_cues(ClientApp& a);

// The pocket crypt tick: toy swings and the pocket animation's progress.
// The room members the backend's snapshot and chat poll write.
PocketRoomRefs pocket_room_refs(ClientApp& a);
pocket::PocketScreenRefs pocket_screen_refs(ClientApp& a);
// The settings tab's members of the application and the shell's steps its
// buttons take: the preference files, the connection, the tome and the
// pairing pad.
SettingsTabRefs settings_tab_refs(ClientApp& a);
// The tome's and the combat manual's members of the application and the
// shell's steps their controls take; the two draws on the application.
TomeHostRefs tome_host_refs(ClientApp& a);
void draw_command_tome_for_app(ClientApp& a);
void draw_combat_manual_overlay_for_app(ClientApp& a);
void run_pocket_tick(ClientApp& a, double step_s);

// The chat line's members of the application and the shell's steps its
// sending takes (the mouse lock, the key map's held controls, the chat log,
// the session's sends); the callout request's members and the enemy in
// front. The three chat steps on the application.
ChatInputRefs chat_input_refs(ClientApp& a);
CalloutRefs callout_refs(ClientApp& a);
void set_chat_focus(bool focus, const char* prefill);
void submit_chat_input();
void trigger_tactical_callout(ClientApp& a, uint8_t kind);
// The station windows' members of the application and the shell's steps
// they take; the station windows on the application.
StationHostRefs station_host_refs(ClientApp& a);
void draw_stratum_lift_for_app(ClientApp& a, const hud::HudFrame& f);
void draw_testing_armory_for_app(ClientApp& a, const hud::HudFrame& f);
void draw_account_altar_for_app(ClientApp& a, const hud::HudFrame& f);
void return_input_after_station(ClientApp& a);
void plot_registrar_course(ClientApp& a, int q, int r);
// The marks over the world's members of the application; the item
// tooltip's inspection opens the tome.
hud::WorldMarksRefs world_marks_refs(ClientApp& a);
// The interact key's members of the application and the shell's steps its
// outcomes take (the window openings, the views, the feed); the key on the
// application.
WorldInteractApp world_interact_app(ClientApp& a);
void trigger_full_gameplay_interact(ClientApp& a);

// Frame step 5's notices (client/hud/frame_notices.h) on the application.
void run_frame_notices(ClientApp& a, float step);

// The held controls of the input ticks from the event routing's state: the
// input is blocked while a gameplay modal or the chat line has it (and the
// movement keys are then let go); the mouse look's turn since the last frame
// is added to the session's aim.
void sync_held_controls(ClientApp& a);
// The steward view's allowance and its pan by the move keys and the
// window's edges for this step.
void step_steward_view(ClientApp& a, double step);

// Frame step 4: the welcome's times noted once, the held controls (the
// control script's, when one runs), then the session's input ticks (at most
// three per frame; dropped while not connected and welcomed). Returns the
// input messages built.
int run_input_phase(ClientApp& a, double step_s);

// The support desk and the voice step on the application object: each hands
// its room's call the members it reads and the shell's own steps.
// The four values every support desk call takes: the backend base URL the
// market uses too (the local backend when none is configured), the world id,
// the account ticket and the player's name.
support::SupportCaller support_caller(const ClientApp& a);
support::SupportDiagnosticSnapshot capture_support_diagnostics(const ClientApp& a);
// Opens the desk; the other large windows give way (the lobby, the tome
// before a welcome, stays), the input is released and the pointer freed.
void open_support_desk(ClientApp& a);
void run_voice_phase(ClientApp& a, double frame_dt);
// The frame's snapshot playout: the pair to draw, ships, the world time,
// wind and flora, on the client clock; in the pocket crypt too, whose
// buffer stays empty (the world time is then the clock).
void run_playout_phase(ClientApp& a, double frame_dt);
void end_voice_note_recording(ClientApp& a);
void draw_support_desk(ClientApp& a);

}  // namespace tw
