// The mesh packets that move authority over an entity between pods (offer,
// acknowledgement, commit, revoke) and that serve a player whose connection
// lives on another pod (input, snapshot and its chunks, region move,
// disconnect).
#include <type_traits>

#include "server/mesh/mesh_wire.h"
#include "server/mesh/mesh_wire_io.h"

namespace tw::mesh_wire {

namespace {

using detail::read_packet;
using detail::write_packet;

// Loadout bytes are folded modulo this, so a received loadout ends up in 0-4.
constexpr uint8_t kMtLoadoutCount = 5;
// Keeps the low two bits, so a received tier ends up in 0-3.
constexpr uint8_t kMtTierMask = 3;
constexpr uint8_t kMtHearthBindCount = 5;

// One body serves both directions, so the order of the calls is the wire layout for writer and
// reader alike. Serialising starts from a const record, which is why the two flags travel through
// local bools and are stored back only when reading.
template <class IO, class R> void mt_ranged_fields(IO& io, R& r) {
    // bytes 0 and 4 are the two valid flags, read as bool
    bool bow = r.bow_valid != 0, sling = r.sling_valid != 0;
    io.boolean(bow);
    io.u8(r.bow_quiver);
    io.u8(r.bow_spare);
    io.u8(r.bow_ammo_kind);
    io.boolean(sling);
    io.u8(r.sling_pouch);
    io.u8(r.sling_spare);
    io.u8(r.sling_ammo_kind);
    io.u8(r.sling_plane);
    io.u8(r.loose_arrows);
    // This has to be `if constexpr`: a plain `if` would still compile the assignments for the
    // writer, whose record is const.
    if constexpr (IO::kReading) {
        r.bow_valid = bow ? 1 : 0;
        r.sling_valid = sling ? 1 : 0;
    }
}

// A saved build: kind bytes folded into range as the snapshot's reader does.
template <class IO, class B> void mt_saved_build(IO& io, B& b) {
    // The kinds travel as raw bytes in a local array, so a byte from the wire is folded before it
    // becomes a WeaponKind or ElementKind. When writing, the array simply holds the record's own
    // values.
    uint8_t kinds[4] = {b.mainWeapon, b.offhand, b.spellElement, b.beltSidearm};
    io.u8(b.has_build);
    for (uint8_t& k : kinds) io.u8(k);
    for (auto& a : b.boneArmor) io.u8(a);
    for (auto& id : b.slotItemDefIds) io.u16(id);
    io.cstr(b.standName, kStandNameCapacity);
    if constexpr (IO::kReading) {
        // An out-of-range kind does not fail the packet, it is changed to a valid one. Weapon,
        // offhand and armour wrap by modulo and the element keeps two bits, so element byte 6
        // becomes 2. The sidearm is clamped instead: a byte at or above kNoWeapon becomes
        // kNoWeapon, not some other weapon.
        b.mainWeapon = static_cast<WeaponKind>(kinds[0] % kWeaponKindCount);
        b.offhand = static_cast<uint8_t>(kinds[1] % kOffhandKindCount);
        b.spellElement = static_cast<ElementKind>(kinds[2] & 3u);
        b.beltSidearm = kinds[3] < kNoWeapon ? kinds[3] : kNoWeapon;
        for (auto& a : b.boneArmor) a = static_cast<uint8_t>(a % kBoneArmorKindCount);
    }
}

// The nested build is already folded by mt_saved_build when this function does its own folding, so
// only the class's own fields are left to handle at the end.
template <class IO, class C> void mt_custom_class(IO& io, C& c) {
    io.u8(c.enabled);
    io.u8(c.crest);
    mt_saved_build(io, c.build);
    for (auto& a : c.actions) {
        io.u8(a.kind);
        io.u8(a.paramA);
        io.u8(a.paramB);
        io.u8(a.flags);
        io.u16(a.itemDefId);
    }
    if constexpr (IO::kReading) {
        // Any nonzero byte counts as enabled and is stored as 1. Crest and action kinds wrap into
        // range; the action parameters, flags and item ids are kept exactly as read.
        c.enabled = c.enabled != 0 ? 1 : 0;
        c.crest = static_cast<uint8_t>(c.crest % kClassCrestCount);
        for (auto& a : c.actions) a.kind = static_cast<uint8_t>(a.kind % kActionSlotKindCount);
    }
}

// Used for the pinned chart and for each held one, so a change here alters the session layout in
// both places.
template <class IO, class C> void mt_chart(IO& io, C& c) {
    // Signed values travel as unsigned ones of the same width and are cast back on reading. An
    // island_q of -1 goes out as 0xFFFFFFFF and comes back as -1.
    uint32_t q = static_cast<uint32_t>(c.island_q), r = static_cast<uint32_t>(c.island_r);
    uint64_t expires = static_cast<uint64_t>(c.expires_at);
    io.u8(c.active);
    io.u8(c.tier);
    io.u32(q);
    io.u32(r);
    io.str(c.unlock_seed);
    io.str(c.chart_id);
    io.u64(expires);
    io.u8(c.raid);
    io.u8(c.boss_kind);
    io.u8(c.max_players);
    io.str(c.guild_id);
    if constexpr (IO::kReading) {
        c.island_q = static_cast<int32_t>(q);
        c.island_r = static_cast<int32_t>(r);
        c.expires_at = static_cast<int64_t>(expires);
    }
}

// Shared by the vault, the unbound custody stores and the delivery queue. session_carry_fits tests
// the same caps, so a cap changed in a call to this function has to change there too.
template <class IO, class L> void mt_items(IO& io, L& items, size_t max) {
    io.list(items, max, [](auto& x, auto& it) { x.item(it); });
}

// The carried session, field by field; every list and text has its cap.
template <class IO, class S> void mt_session_fields(IO& io, S& s) {
    // Nothing here tags a field, so a value is known only by its position. Adding, removing or
    // moving a line shifts everything after it, and both pods must then run the changed code. A
    // new list or text also needs its cap tested in session_carry_fits.
    io.boolean(s.vesk_backed);
    io.boolean(s.ticket_rejected);
    io.str(s.warrior_key);
    io.u64(s.personal_crypt_region);
    // The ticket has a cap of its own, unlike the keys sent with str, which session_carry_fits
    // holds to kMeshMaxString.
    io.text(s.session_ticket, kSessionTicketMax);
    io.u8(s.session_caps);
    io.u64(s.session_generation);
    io.u64(s.merc_generation);
    io.str(s.session_key);
    io.u8(s.race);
    io.boolean(s.hydrated);
    io.boolean(s.vault_loaded);
    io.boolean(s.build_applied);
    io.boolean(s.has_saved_build);
    io.boolean(s.custom_build);
    io.u8(s.current_loadout);
    io.boolean(s.crypt_fetch_started);
    io.boolean(s.crypt_fetch_wanted);
    io.u8(s.crypt_fetch_attempts);
    io.boolean(s.deferred_build_pending);
    io.str(s.deferred_build_warrior_key);
    io.u8(s.deferred_loadout);
    mt_saved_build(io, s.deferred_saved_build);
    mt_items(io, s.vault, kMeshCarryVaultMax);
    io.u64(s.vault_lock_mask);
    io.u16(s.intake_lock_mask);
    io.u16(s.backpack_lock_mask);
    io.list(s.bound_ossuary, kMeshCarryOssuaryMax, [](auto& x, auto& e) {
        x.item(e.item);
        x.u8(e.mythic);
        x.u8(e.spare_flag);
        x.u64(e.aux_value);
    });
    io.u32(s.mythic_cleanse_counter);
    // The number of stores is a compile-time constant and is not sent; the store's index is its
    // position on the wire. Each store has its own item cap, taken from the same index.
    for (size_t i = 0; i < kUnboundCustodyStoreCount; ++i) mt_items(io, s.unbound_custody[i], kUnboundCustodyItemCaps[i]);
    io.boolean(s.custody_on_backend);
    mt_items(io, s.delivery_queue, kMeshCarryDeliveriesMax);
    // A fixed array, so no length is sent: changing kArmoryStandCount changes the layout of
    // everything that follows.
    for (auto& b : s.armory_stands) mt_saved_build(io, b);
    io.list(s.custom_classes, kMaxCustomClasses, [](auto& x, auto& c) { mt_custom_class(x, c); });
    for (auto& slot : s.class_slots) io.u8(slot);
    io.u8(s.active_class);
    io.u32(s.class_revision);
    io.u32(s.class_shift_count);
    io.u16(s.owned_cosmetics);
    io.u32(s.owned_bling_mask);
    io.u8(s.vanity_crown);
    io.u8(s.vanity_mantle);
    io.u32(s.vanity_bling);
    io.u8(s.vanity_hide_helm);
    io.boolean(s.first_rise_done);
    io.boolean(s.starter_ship_granted);
    io.text(s.quest_state_json, kMeshCarryQuestDocMax);
    io.u8(s.outlaw_level);
    io.u32(s.outlaw_bounty);
    io.u64(s.outlaw_left_ms);
    io.boolean(s.outlaw_cleared);
    io.str(s.guild_key);
    io.str(s.guild_tag);
    io.boolean(s.guild_officer);
    io.u8(s.guild_rank);
    io.u16(s.stored_crates);
    io.u16(s.stored_special_crates);
    io.boolean(s.stored_ship_flag);
    io.u16(s.pending_extra_crates);
    io.u8(s.carried_plunder_crates);
    io.u16(s.plunder_load);
    mt_chart(io, s.chart_pin);
    io.list(s.held_charts, kMeshCarryChartsMax, [](auto& x, auto& c) { mt_chart(x, c); });
    io.list(s.relic_pickups, kMeshCarryRelicPickupsMax, [](auto& x, auto& p) {
        // before_ms is signed in the record and goes through an unsigned local, as the chart's
        // expiry does.
        uint64_t before = static_cast<uint64_t>(p.before_ms);
        x.str(p.region);
        x.u64(before);
        // `x` is declared as a reference, so decltype gives a reference type, which has no
        // members; the reference must be stripped before kReading can be named.
        if constexpr (std::remove_reference_t<decltype(x)>::kReading) p.before_ms = static_cast<int64_t>(before);
    });
    io.u8(s.megadungeon_max_depth);
    io.u8(s.megadungeon_depth);
    io.u8(s.blood_lever);
    // Once the whole session has been read, mythic is reduced to 0 or 1 and spare_flag is cleared
    // whatever was sent. The spare_flag byte still has to be read above to keep the later fields
    // aligned.
    if constexpr (IO::kReading) {
        for (auto& e : s.bound_ossuary) {
            e.mythic = e.mythic != 0 ? 1 : 0;
            e.spare_flag = 0;
        }
    }
}

// After the offer's own fields, a player's session: the marker, then the
// session. An offer that ends after the wallet carries none.
template <class IO, class M> void mt_session_trailer(IO& io, M& m) {
    // The two directions find out differently whether a session follows. The writer looks at
    // carries_session, which is never sent itself; the reader looks for leftover bytes and derives
    // the flag from the marker.
    if constexpr (IO::kReading) {
        // Running out of bytes here is a valid end, not an error: the offer has no session and
        // carries_session is left as it was. An earlier failure also returns here, so the session
        // is not read from a broken packet.
        if (!io.ok() || io.remaining() == 0) return;
        uint8_t marker = 0;
        io.u8(marker);
        // Leftover bytes that do not start with the marker fail the whole packet instead of being
        // ignored. An offer followed by a stray 0x00, for example, is refused.
        if (marker != kMeshSessionCarryMarker) {
            io.fail();
            return;
        }
        m.carries_session = true;
    } else {
        // With the flag unset the packet ends after the wallet, even if the session record has
        // been filled in.
        if (!m.carries_session) return;
        io.u8(kMeshSessionCarryMarker);
    }
    mt_session_fields(io, m.session);
}

template <class IO, class M> void mt_transfer_fields(IO& io, M& m) {
    // The session has to stay last, because its absence is recognised by the packet ending. A new
    // field of the offer belongs before mt_session_trailer; placed after it, its bytes would be
    // taken for the marker whenever no session is carried.
    io.u64(m.transfer_id);
    io.u16(m.source_pod);
    io.u16(m.target_pod);
    io.u16(m.home_pod);
    io.u32(m.authority_epoch);
    io.u32(m.topology_version);
    io.u16(m.tick_limit);
    io.boolean(m.is_player);
    io.boolean(m.slot_flag);
    io.boolean(m.is_tier1_monster);
    // Tier, loadout and hearth bind are taken raw here; deserialize_authority_transfer folds them
    // into range afterwards.
    io.u8(m.monster_tier);
    io.u64(m.player_id);
    io.str(m.name);
    io.u8(m.loadout);
    io.pos(m.pos);
    io.combatant(m.state);
    io.combatant(m.base_state);
    mt_ranged_fields(io, m.ranged_inventory);
    // Both item arrays are sent in full, 12 equipped and then 10 pack items, with no count. Empty
    // slots are sent too, so an item's position tells its slot.
    for (auto& it : m.equipped_items) io.item(it);
    for (auto& it : m.pack_items) io.item(it);
    io.u8(m.hearth_bind);
    io.u32(m.wallet_gold);
    mt_session_trailer(io, m);
}

template <class IO, class M> void mt_ack_fields(IO& io, M& m) {
    io.u64(m.transfer_id);
    io.u16(m.source_pod);
    io.u16(m.target_pod);
    io.u64(m.entity_id);
    io.u32(m.authority_epoch);
    io.boolean(m.accepted);
}

// The same leading fields as the acknowledgement, without the accepted flag: sending a commit is
// itself the confirmation.
template <class IO, class M> void mt_commit_fields(IO& io, M& m) {
    io.u64(m.transfer_id);
    io.u16(m.source_pod);
    io.u16(m.target_pod);
    io.u64(m.entity_id);
    io.u32(m.authority_epoch);
}

// Entity and epoch are not repeated, so the offering pod has to find the transfer by transfer_id.
template <class IO, class M> void mt_commit_ack_fields(IO& io, M& m) {
    io.u64(m.transfer_id);
    io.u16(m.source_pod);
    io.u16(m.target_pod);
    io.boolean(m.accepted);
}

template <class IO, class M> void mt_revoke_fields(IO& io, M& m) {
    // revoke_id identifies this message and is what the acknowledgement returns; transfer_id only
    // names a related transfer and may be 0.
    io.u64(m.revoke_id);
    io.u64(m.transfer_id);
    io.u16(m.source_pod);
    io.u16(m.target_pod);
    io.u64(m.entity_id);
    io.u64(m.player_id);
    io.u32(m.authority_epoch);
    io.pos(m.pos);
    io.combatant(m.state);
}

// There is no accepted flag, so an acknowledgement can only confirm a revoke, not refuse it.
template <class IO, class M> void mt_revoke_ack_fields(IO& io, M& m) {
    io.u64(m.revoke_id);
    io.u16(m.source_pod);
    io.u16(m.target_pod);
}

template <class IO, class M> void mt_input_fields(IO& io, M& m) {
    io.u16(m.source_pod);
    io.u16(m.target_pod);
    io.u64(m.player_id);
    io.u32(m.authority_epoch);
    // The input is encoded by the game protocol's own functions, so a change to ClientInputMsg is
    // made there and must keep the encoded input within 1024 bytes.
    io.embedded(m.input, false, kMeshMaxEmbeddedInput, serialize_input, deserialize_input);
}

template <class IO, class M> void mt_snapshot_fields(IO& io, M& m) {
    io.u16(m.source_pod);
    io.u16(m.target_pod);
    io.u64(m.player_id);
    io.u32(m.authority_epoch);
    // This packet is later cut into slices. 32 slices of 1100 bytes hold 35200, so a snapshot at
    // its cap of 28000 leaves 7200 for the header, the other fields and the events.
    io.embedded(m.snapshot, true, kMeshMaxEmbeddedSnapshot, serialize_snapshot, deserialize_snapshot);
    io.list(m.events, kMeshMaxProxiedEvents, [](auto& x, auto& e) {
        x.embedded(e, false, kMeshMaxEmbeddedEvent, serialize_event, deserialize_event);
    });
}

template <class IO, class M> void mt_chunk_fields(IO& io, M& m) {
    io.u16(m.source_pod);
    io.u16(m.target_pod);
    io.u64(m.player_id);
    io.u32(m.snapshot_seq);
    io.u32(m.tick);
    // Index and count are read as they come; deserialize_proxied_snapshot_chunk checks them
    // against each other.
    io.u8(m.chunk_index);
    io.u8(m.chunk_count);
    // The payload is opaque at this level: the slices have to be joined in index order before the
    // kind-9 packet inside can be decoded.
    io.blob(m.payload, kMeshMaxChunkPayload);
}

template <class IO, class M> void mt_region_transfer_fields(IO& io, M& m) {
    io.u64(m.message_id);
    io.u16(m.source_pod);
    io.u16(m.target_pod);
    io.u64(m.player_id);
    io.u64(m.from_region_id);
    io.embedded(m.welcome, false, kMeshMaxEmbeddedWelcome, serialize_welcome, deserialize_welcome);
}

template <class IO, class M> void mt_disconnect_fields(IO& io, M& m) {
    io.u64(m.message_id);
    io.u16(m.source_pod);
    io.u16(m.target_pod);
    io.u64(m.player_id);
    io.u32(m.authority_epoch);
    io.u64(m.transfer_id);
}

}  // namespace

// Generates the public serialiser and a file-local reader from one field function, so the two
// directions cannot drift apart. The field functions are templates and cannot be passed as
// arguments themselves; the generic lambdas let IO and record types be deduced for each direction.
// The public deserialisers are written by hand below, which leaves room for checks after the read.
#define TW_MESH_CODEC(name, Rec, kind, fields)                                                   \
    Bytes serialize_##name(const Rec& m) {                                                       \
        return write_packet(MeshPacketKind::kind, m, [](auto& io, auto& r) { fields(io, r); });  \
    }                                                                                            \
    static bool read_##name##_fields(const uint8_t* data, size_t len, Rec& out) {                \
        return read_packet(MeshPacketKind::kind, data, len, out,                                 \
                           [](auto& io, auto& r) { fields(io, r); });                            \
    }

// The compiler does not tie a record to its packet kind, so each row must pair them correctly. A
// new row also needs a hand-written public reader below, since the generated one is static.
TW_MESH_CODEC(authority_transfer, AuthorityTransferMsg, AuthorityTransfer, mt_transfer_fields)
TW_MESH_CODEC(authority_transfer_ack, AuthorityTransferAckMsg, AuthorityTransferAck, mt_ack_fields)
TW_MESH_CODEC(authority_transfer_commit, AuthorityTransferCommitMsg, AuthorityTransferCommit, mt_commit_fields)
TW_MESH_CODEC(authority_transfer_commit_ack, AuthorityTransferCommitAckMsg, AuthorityTransferCommitAck,
              mt_commit_ack_fields)
TW_MESH_CODEC(authority_revoke, AuthorityRevokeMsg, AuthorityRevoke, mt_revoke_fields)
TW_MESH_CODEC(authority_revoke_ack, AuthorityRevokeAckMsg, AuthorityRevokeAck, mt_revoke_ack_fields)
TW_MESH_CODEC(proxied_client_input, ProxiedClientInputMsg, ProxiedClientInput, mt_input_fields)
TW_MESH_CODEC(proxied_player_snapshot, ProxiedPlayerSnapshotMsg, ProxiedPlayerSnapshot, mt_snapshot_fields)
TW_MESH_CODEC(proxied_snapshot_chunk, ProxiedSnapshotChunkMsg, ProxiedSnapshotChunk, mt_chunk_fields)
TW_MESH_CODEC(proxied_region_transfer, ProxiedRegionTransferMsg, ProxiedRegionTransfer, mt_region_transfer_fields)
TW_MESH_CODEC(proxied_player_disconnect, ProxiedPlayerDisconnectMsg, ProxiedPlayerDisconnect, mt_disconnect_fields)
#undef TW_MESH_CODEC

bool deserialize_authority_transfer(const uint8_t* data, size_t len, AuthorityTransferMsg& out) {
    // The folds run only after a successful read. They wrap values instead of refusing the offer:
    // tier 6 becomes 2, loadout 7 becomes 2 and hearth bind 5 becomes 0.
    if (!read_authority_transfer_fields(data, len, out)) return false;
    out.monster_tier &= kMtTierMask;
    out.loadout = static_cast<uint8_t>(out.loadout % kMtLoadoutCount);
    out.hearth_bind = static_cast<uint8_t>(out.hearth_bind % kMtHearthBindCount);
    return true;
}
// Mirrors the caps used by mt_session_fields and must be kept in step with it. Each cap is tested
// on its own and is inclusive: a key of 512 bytes fits, one of 513 does not. The encoded sizes are
// not added up, so true says nothing about the total packet length.
bool session_carry_fits(const MeshSessionCarry& s) {
    bool fits = s.warrior_key.size() <= kMeshMaxString && s.session_key.size() <= kMeshMaxString &&
                s.deferred_build_warrior_key.size() <= kMeshMaxString && s.guild_key.size() <= kMeshMaxString &&
                s.guild_tag.size() <= kMeshMaxString && s.session_ticket.size() <= kSessionTicketMax &&
                s.quest_state_json.size() <= kMeshCarryQuestDocMax && s.vault.size() <= kMeshCarryVaultMax &&
                s.bound_ossuary.size() <= kMeshCarryOssuaryMax && s.delivery_queue.size() <= kMeshCarryDeliveriesMax &&
                s.custom_classes.size() <= kMaxCustomClasses;
    // Once `fits` is false it stays false, here and in the loops below, so one oversized store
    // decides the result.
    for (size_t i = 0; i < kUnboundCustodyStoreCount; ++i) fits = fits && s.unbound_custody[i].size() <= kUnboundCustodyItemCaps[i];
    // Only the chart's three texts vary in length. The pinned chart is tested as well, because it
    // is sent even when it is not active.
    auto chart_fits = [](const MeshCarriedChart& c) {
        return c.unlock_seed.size() <= kMeshMaxString && c.chart_id.size() <= kMeshMaxString &&
               c.guild_id.size() <= kMeshMaxString;
    };
    fits = fits && chart_fits(s.chart_pin) && s.held_charts.size() <= kMeshCarryChartsMax &&
           s.relic_pickups.size() <= kMeshCarryRelicPickupsMax;
    // Empty lists pass, as there is nothing in them to exceed a cap.
    for (const MeshCarriedChart& c : s.held_charts) fits = fits && chart_fits(c);
    for (const MeshCarriedRelicPickup& p : s.relic_pickups) fits = fits && p.region.size() <= kMeshMaxString;
    return fits;
}

// Ids and epoch are returned as sent. Whether the transfer is still open and the epoch current is
// not examined here, nor in the commit and revoke readers below; that is left to the caller.
bool deserialize_authority_transfer_ack(const uint8_t* data, size_t len, AuthorityTransferAckMsg& out) {
    return read_authority_transfer_ack_fields(data, len, out);
}
bool deserialize_authority_transfer_commit(const uint8_t* data, size_t len, AuthorityTransferCommitMsg& out) {
    return read_authority_transfer_commit_fields(data, len, out);
}
bool read_authority_transfer_commit_ack(const uint8_t* data, size_t len, AuthorityTransferCommitAckMsg& out) {
    return read_authority_transfer_commit_ack_fields(data, len, out);
}
bool deserialize_authority_revoke(const uint8_t* data, size_t len, AuthorityRevokeMsg& out) {
    return read_authority_revoke_fields(data, len, out);
}
bool read_authority_revoke_ack(const uint8_t* data, size_t len, AuthorityRevokeAckMsg& out) {
    return read_authority_revoke_ack_fields(data, len, out);
}
bool deserialize_proxied_client_input(const uint8_t* data, size_t len, ProxiedClientInputMsg& out) {
    return read_proxied_client_input_fields(data, len, out);
}
// Takes the complete kind-9 packet, so a caller receiving chunks must join all of them first.
bool deserialize_proxied_player_snapshot(const uint8_t* data, size_t len, ProxiedPlayerSnapshotMsg& out) {
    return read_proxied_player_snapshot_fields(data, len, out);
}
bool deserialize_proxied_snapshot_chunk(const uint8_t* data, size_t len, ProxiedSnapshotChunkMsg& out) {
    // A bad index or count is refused, not folded, since a wrapped index would put the slice in
    // the wrong place. With a count of 3, indices 0 to 2 pass and 3 fails; counts of 0 and 33 fail
    // outright. These tests follow the read, so `out` can already be filled when false is
    // returned.
    return read_proxied_snapshot_chunk_fields(data, len, out) && out.chunk_count >= 1 &&
           out.chunk_count <= kMeshMaxChunks && out.chunk_index < out.chunk_count;
}
bool deserialize_proxied_region_transfer(const uint8_t* data, size_t len, ProxiedRegionTransferMsg& out) {
    return read_proxied_region_transfer_fields(data, len, out);
}
// A transfer_id of 0 is accepted, as it means that no transfer is concerned.
bool deserialize_proxied_player_disconnect(const uint8_t* data, size_t len, ProxiedPlayerDisconnectMsg& out) {
    return read_proxied_player_disconnect_fields(data, len, out);
}

}  // namespace tw::mesh_wire
