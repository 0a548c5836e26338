// The frame's world sounds (see world_sounds.h).
#include "client/audio/world_sounds.h"

#include "client/audio/sound_engine.h"

namespace tw {

// Counts each call in total, then keeps the sound only while there is room, so the newest sounds
// are the ones lost. Starting empty, 70 pushes leave count 64, dropped 6 and total 70. clear()
// resets count alone, so total and dropped run on across frames.
void WorldSoundQueue::push(const WorldSound& s) {
    ++total;
    if (count >= items.size()) {
        ++dropped;
        return;
    }
    items[count++] = s;
}

// Plays in push order and leaves the queue as it was, so a second call without clear() starts the
// same sounds again.
void play_world_sounds(SfxEngine& engine, const WorldSoundQueue& q) {
    for (size_t i = 0; i < q.count; ++i) {
        const WorldSound& s = q.items[i];
        switch (s.kind) {
        case WorldSoundKind::Footstep:
            // The upper foot's step sounds a little higher than the other.
            engine.trigger_footstep_3d(s.surface, s.heavy, s.variant == 0, s.local, s.params, s.volume);
            break;
        case WorldSoundKind::AmbientTell:
            // The meaning of variant depends on kind, so the two must be set together; here it is
            // cast to the tell's enum.
            engine.trigger_ambient_tell(static_cast<AmbientTellKind>(s.variant), s.params, s.volume, s.pitch);
            break;
        case WorldSoundKind::Event:
            engine.trigger_event_3d(s.variant, s.params, s.volume, s.pitch);
            break;
        case WorldSoundKind::Nautical:
            engine.trigger_nautical_3d(static_cast<NauticalSfxKind>(s.variant), s.params, s.volume, s.pitch);
            break;
        case WorldSoundKind::Thunder:
            engine.trigger_thunder_3d(s.params, s.volume);
            break;
        case WorldSoundKind::Seagull:
            engine.trigger_seagull_cry_3d(s.params, s.volume, s.pitch);
            break;
        case WorldSoundKind::WhaleSong:
            engine.trigger_whale_song_3d(s.params, s.volume, s.pitch);
            break;
        case WorldSoundKind::ShantyNote:
            // A note passes step where most other kinds pass pitch, so pitch has no effect on it.
            engine.trigger_shanty_note_3d(static_cast<ShantyInstrument>(s.variant), s.step, s.params, s.volume);
            break;
        case WorldSoundKind::Kinetic:
            // The own warrior's body sounds soft.
            engine.trigger_kinetic_motion_event_3d(s.kinetic, s.heavy, s.local, s.params);
            break;
        }
    }
}

}  // namespace tw
