/*
 * Turns the messages that open a session and carry a player's input into wire bytes and back. Each
 * serializer writes a header and then untagged values, so its reader must take the same fields in
 * the same order and widths. Most range checks sit on the reading side, which folds, clamps or
 * defaults odd values and returns false for a wrong header, a refused string or data that runs
 * out. A false return may leave the output partly overwritten, so use it only after true.
 */
#include "shared/protocol/session_messages.h"

#include <algorithm>
#include <cmath>

namespace tw {

std::string format_session_caps_json(uint8_t caps) {
    static constexpr struct {
        uint8_t bit;
        const char* name;
    } kCaps[] = {{kCapAgentAct, "agent:act"}, {kCapGmTeleport, "gm:teleport"}, {kCapGmObserve, "gm:observe"},
                 {kCapGmWorld, "gm:world"}};
    std::string out = "[";
    for (const auto& c : kCaps) {
        if ((caps & c.bit) == 0) continue;
        // The opening bracket makes the size 1, so a larger size means a name is already in and a
        // comma is due: caps 6 gives "gm:teleport", a comma, then "gm:observe".
        if (out.size() > 1) out += ',';
        out += '"';
        out += c.name;
        out += '"';
    }
    out += ']';
    return out;
}

std::vector<uint8_t> serialize_hello(const ClientHelloMsg& m) {
    ByteWriter w(64 + std::min(m.session_ticket.size(), kSessionTicketMax));
    w.header(MsgType::ClientHello);
    w.str(m.name, kHelloNameMax);
    w.u8(m.loadout);
    w.str(m.client_build, kClientBuildMax);
    w.boolean(m.registered);
    w.long_str(m.session_ticket, kSessionTicketMax);
    w.u8(m.race);
    return w.take();
}

bool deserialize_hello(const uint8_t* data, size_t len, ClientHelloMsg& out) {
    ByteReader r(data, len);
    if (!r.header(MsgType::ClientHello)) return false;
    out.name = r.str(kHelloNameMax);
    if (r.refused) return false;
    // Modulo 5 keeps the id within the known loadouts: 7 becomes 2.
    out.loadout = static_cast<LoadoutId>(r.u8() % kLoadoutCount);
    out.client_build = r.str(kClientBuildMax);
    if (r.refused) return false;
    out.registered = r.u8() != 0;
    out.session_ticket = r.long_str(kSessionTicketMax);
    if (r.refused) return false;
    out.race = 0;  // optional trailing
    // A hello that ends after the ticket still decodes, with race 0. An unknown race such as 2
    // also becomes 0.
    if (r.remaining() > 0) {
        const uint8_t race = r.u8();
        out.race = race <= 1 ? race : 0;
    }
    return r.ok;
}

std::vector<uint8_t> serialize_welcome(const WelcomeMsg& m) {
    // The minimum already counts the length byte of the build text, so adding the longest text
    // gives the largest Welcome.
    ByteWriter w(kWelcomeMinBytes + kClientBuildMax);
    w.header(MsgType::Welcome);
    w.u64(m.reserved_a);
    w.u64(m.region_id);
    w.u32(m.arrival_count);
    w.u64(m.player_id);
    w.u64(m.skeleton_id);
    w.u32(m.reserved_b);
    w.str(m.server_build, kClientBuildMax);
    w.tuning(m.tuning);
    w.anatomy(m.anatomy);
    w.procgen(m.procgen);
    w.boolean(m.sandbox);
    // Only the four kCap bits travel. The reader applies the same mask, so bits 4-7 come out clear
    // whatever the sender held.
    w.u8(m.session_caps & 15u);
    return w.take();
}

bool deserialize_welcome(const uint8_t* data, size_t len, WelcomeMsg& out) {
    ByteReader r(data, len);
    if (!r.header(MsgType::Welcome)) return false;
    out.reserved_a = r.u64();
    out.region_id = r.u64();
    out.arrival_count = r.u32();
    out.player_id = r.u64();
    out.skeleton_id = r.u64();
    out.reserved_b = r.u32();
    out.server_build = r.str(kClientBuildMax);
    if (r.refused) return false;
    out.tuning = r.tuning();
    out.anatomy = r.anatomy();
    out.procgen = r.procgen();
    out.sandbox = r.u8() != 0;
    out.session_caps = r.u8() & 15u;
    return r.ok;
}

std::vector<uint8_t> serialize_input(const ClientInputMsg& m) {
    ByteWriter w(kClientInputWithHandsBytes);
    w.header(MsgType::ClientInput);
    w.u64(m.region_id);
    w.u32(m.arrival_count);
    w.u32(m.seq);
    w.f32(m.yaw);
    w.f32(m.pitch);
    w.f32(m.move_right);
    w.f32(m.move_forward);
    w.u16(m.buttons);
    // The list order is the wire order, matched read by read in deserialize_input. These fourteen
    // bytes and callout_target complete the 63-byte minimum.
    for (uint8_t b : {m.attack, m.parry, m.feint, m.kick, m.aux_trigger_a, m.loadout_switch,
                      m.interact, m.aux_trigger_b, m.cargo_action, m.anchor, m.sail_step,
                      m.weapon_action, m.aux_trigger_d, m.callout_kind}) {
        w.u8(b);
    }
    w.u64(m.callout_target);
    for (uint8_t b : {m.aux_state_a, m.rune_stroke, m.aux_state_b, m.aux_flag_a, m.aux_flag_b,
                      m.aux_flag_c, m.aux_flag_d, m.hotbar_slot, m.hands_present}) {
        w.u8(b);
    }
    // The 15 floats add 60 bytes, taking the message from 73 to 133. hands_present has to go out
    // ahead of them, as the reader decides by it whether to expect the block.
    if (m.hands_present != 0) {
        for (float f : {m.hand1_pos.x, m.hand1_pos.y, m.hand1_pos.z, m.hand1_dir.x, m.hand1_dir.y,
                        m.hand1_dir.z, m.hand1_grip, m.hand2_pos.x, m.hand2_pos.y, m.hand2_pos.z,
                        m.hand2_dir.x, m.hand2_dir.y, m.hand2_dir.z, m.hand2_grip, m.hand_aux}) {
            w.f32(f);
        }
    }
    w.u8(m.climb_grip);
    return w.take();
}

bool deserialize_input(const uint8_t* data, size_t len, ClientInputMsg& out) {
    ByteReader r(data, len);
    if (!r.header(MsgType::ClientInput)) return false;
    out.region_id = r.u64();
    out.arrival_count = r.u32();
    out.seq = r.u32();

    // Only yaw is forgiven when non-finite; it wraps exactly as wrap_angle.
    out.yaw = wrap_angle(r.f32());

    const float pitch = r.f32();
    const float right = r.f32();
    const float forward = r.f32();
    // Tested before the clamps, because std::clamp hands a NaN back unchanged.
    if (!std::isfinite(pitch) || !std::isfinite(right) || !std::isfinite(forward)) return false;
    out.pitch = std::clamp(pitch, -kInputPitchLimit, kInputPitchLimit);
    out.move_right = std::clamp(right, -1.0f, 1.0f);
    out.move_forward = std::clamp(forward, -1.0f, 1.0f);

    out.buttons = r.u16();
    out.attack = static_cast<uint8_t>(r.u8() % 6u);
    out.parry = r.u8();
    out.feint = r.u8();
    out.kick = r.u8();
    out.aux_trigger_a = r.u8();
    out.loadout_switch = r.u8();
    out.interact = r.u8();
    out.aux_trigger_b = r.u8();
    out.cargo_action = r.u8();
    out.anchor = r.u8();
    out.sail_step = r.u8();
    out.weapon_action = r.u8();
    out.aux_trigger_d = r.u8();
    const uint8_t callout = r.u8();
    // An unknown callout becomes 0, none, rather than folding onto a real one.
    out.callout_kind = callout <= 4 ? callout : 0;
    out.callout_target = r.u64();

    // Optional trailing bytes: an older, shorter input still decodes.
    auto trailing = [&r](uint8_t missing) { return r.remaining() > 0 ? r.u8() : missing; };
    out.aux_state_a = trailing(0);
    out.rune_stroke = trailing(0);
    out.aux_state_b = trailing(0);
    out.aux_flag_a = trailing(0);
    out.aux_flag_b = trailing(0);
    out.aux_flag_c = trailing(0);
    out.aux_flag_d = trailing(0);
    // A missing slot has to read as 255, since 0 is a real slot. Values 9 to 254 become 255 too.
    const uint8_t slot = trailing(255);
    out.hotbar_slot = slot <= 8 ? slot : 255;
    out.hands_present = trailing(0);

    if (out.hands_present != 0) {
        float f[15];
        for (float& v : f) v = r.f32();
        // Once announced, a hand block that is cut short fails the whole message, unlike the
        // single trailing bytes. The hand fields are filled only after all 15 floats have arrived
        // and proved finite.
        if (!r.ok) return false;
        for (float v : f) {
            if (!std::isfinite(v)) return false;
        }
        out.hand1_pos = {f[0], f[1], f[2]};
        out.hand1_dir = {f[3], f[4], f[5]};
        out.hand1_grip = std::clamp(f[6], 0.0f, 1.0f);
        out.hand2_pos = {f[7], f[8], f[9]};
        out.hand2_dir = {f[10], f[11], f[12]};
        out.hand2_grip = std::clamp(f[13], 0.0f, 1.0f);
        // Any negative value counts as unused: -0.2 becomes -1, while 1.5 becomes 1.
        out.hand_aux = f[14] < 0.0f ? -1.0f : std::min(f[14], 1.0f);
    }
    out.climb_grip = trailing(0);
    return r.ok;
}

}  // namespace tw
