// The Sea Registrar job: an optional claim or unpack, then always a read of
// the hex cadastre, whose answer becomes the player's registrar state and
// the deeded landmasses the region registers.
#include <algorithm>
#include <cstring>

#include "server/sync/answer_scan.h"
#include "server/sync/job_request.h"
#include "server/sync/vesk_sync_worker.h"

namespace tw {

namespace {

constexpr unsigned char kFirstShownByte = 0x20;
constexpr char kDeleteByte = 0x7F;

// The cadastre's own key rules, inside [b, e): the key's first occurrence
// from b must begin before e.
size_t key_end(std::string_view s, std::string_view key, size_t b, size_t e) {
    // The needle holds both quotes and the colon, so "stage" cannot match inside a longer key
    // name, and the colon has to follow the key directly. The result is the index just past that
    // colon.
    const std::string needle = "\"" + std::string(key) + "\":";
    const size_t at = scan::find_before(s, needle, b, e);
    return at == scan::npos ? scan::npos : at + needle.size();
}

// When the key is absent, out keeps what the caller put there. The readers below rely on this for
// their defaults, such as stage 1 or, for an archived deed, iron 25.
bool int_key(std::string_view s, std::string_view key, size_t b, size_t e, int64_t& out) {
    size_t v = key_end(s, key, b, e);
    if (v == scan::npos) return false;
    while (v < s.size() && s[v] == ' ') ++v;
    return scan::digits_i64(s, v, s.size(), out);
}

// A missing key, false and null all read as false, so a caller cannot tell them apart.
bool flag_key(std::string_view s, std::string_view key, size_t b, size_t e) {
    const size_t v = key_end(s, key, b, e);
    return v != scan::npos && scan::starts_at(s, v, "true");
}

// Returns an empty text both for a missing key and for a value that is not a string, such as null,
// so callers need one test for "nothing there".
std::string text_key(std::string_view s, std::string_view key, size_t b, size_t e) {
    size_t v = key_end(s, key, b, e);
    std::string out;
    if (v == scan::npos || v >= s.size() || s[v] != '"') return out;
    for (++v; v < s.size() && s[v] != '"'; ++v) {
        // The character after a backslash is taken without being looked at, so an escaped quote
        // joins the text instead of ending it.
        if (s[v] == '\\' && v + 1 < s.size()) ++v;
        out += s[v];
    }
    return out;
}

// A name shown in the player's window: a control character (a line break
// would end the window's line) reads as a space.
std::string shown_text(std::string_view s, std::string_view key, size_t b, size_t e) {
    std::string t = text_key(s, key, b, e);
    // The cast in the test matters where char is signed: a UTF-8 byte of 0x80 or more would be
    // negative there, compare below 0x20 and turn into a space.
    for (char& c : t)
        if (static_cast<unsigned char>(c) < kFirstShownByte || c == kDeleteByte) c = ' ';
    return t;
}

// A coordinate outside the cadastre is refused, never moved onto its edge
// (that would chart the island on another parcel).
bool hex_coord_in_range(int64_t v) { return v >= -kHexCoordLimit && v <= kHexCoordLimit; }
// Narrows without a test of its own, so hex_coord_in_range has to pass first, as it does in both
// list readers below.
int16_t hex_coord(int64_t v) { return static_cast<int16_t>(v); }
// Unlike a coordinate, a stage out of range is pulled to the nearest bound and its deed is kept.
uint8_t deed_stage(int64_t v) { return static_cast<uint8_t>(std::clamp<int64_t>(v, kDeedStageMin, kDeedStageMax)); }

template <size_t N>
void copy_cut(char (&dst)[N], const std::string& src) {
    // Zeroing first leaves the result terminated and without stale bytes. With N at 8 and a
    // 10-byte text, 7 bytes are copied and the last stays 0.
    std::memset(dst, 0, N);
    std::memcpy(dst, src.data(), std::min(src.size(), N - 1));
}

// Walks the "parcels" list object by object and keeps the occupied ones, each as a net record for
// the player's window and as a landmass for the region. A parcel is taken as a flat object that
// ends at the first '}'. The cap counts kept parcels, not the ones passed over.
void read_parcels(std::string_view s, const std::string& warrior_key, SeaRegistrarVeskResult& out) {
    size_t at = s.find("\"parcels\":[");
    if (at == scan::npos) return;
    at += 11;
    while (out.occupied_parcels.size() < kRegistrarParcelsMax && at < s.size()) {
        const size_t b = s.find('{', at);
        const size_t close_list = s.find(']', at);
        // A ']' before the next '{' ends the list. Without this test the walk would run on into
        // the objects of a later key, such as the archived deeds.
        if (b == scan::npos || (close_list != scan::npos && close_list < b)) return;
        const size_t c = s.find('}', b);
        if (c == scan::npos) return;
        const size_t e = c + 1;
        // Moved on before the first continue, so a parcel that is passed over is not read again
        // without end.
        at = e;
        if (!flag_key(s, "occupied", b, e)) continue;
        int64_t q = 0, r = 0, stage = 1;
        int_key(s, "q", b, e, q);
        int_key(s, "r", b, e, r);
        int_key(s, "stage", b, e, stage);
        if (!hex_coord_in_range(q) || !hex_coord_in_range(r)) continue;
        const std::string owner_type = text_key(s, "ownerType", b, e);
        const std::string owner_id = text_key(s, "ownerId", b, e);
        const std::string owner_name = shown_text(s, "ownerName", b, e);
        const std::string tag = shown_text(s, "guildTag", b, e);
        const std::string landmass_name = shown_text(s, "landmassName", b, e);
        const bool guild = owner_type == "guild";
        // The test for an empty owner keeps an ownerless parcel from counting as the viewer's when
        // warrior_key is empty too.
        const bool mine = !owner_id.empty() && owner_id == warrior_key;
        SeaRegistrarOccupiedParcelNet p;
        p.q = hex_coord(q);
        p.r = hex_coord(r);
        p.guild_owned = guild;
        p.stage = deed_stage(stage);
        p.parcel_flags = static_cast<uint8_t>((flag_key(s, "hasLighthouse", b, e) ? kParcelLighthouse : 0) |
                                              (flag_key(s, "hasMarket", b, e) ? kParcelMarket : 0) |
                                              (mine ? kParcelOwnedByViewer : 0));
        // The guild tag wins over the owner's name; the label falls back to the name when there is
        // no tag.
        copy_cut(p.owner_label, tag.empty() ? owner_name : tag);
        copy_cut(p.landmassName, landmass_name);
        out.occupied_parcels.push_back(p);
        // With several parcels of the same warrior in the list, the last one read sets the own
        // position.
        if (mine) {
            out.has_own_parcel = true;
            out.own_q = p.q;
            out.own_r = p.r;
        }
        // The landmass keeps the full texts, while the net record above holds them cut to its
        // fixed arrays.
        SeaRegistrarVeskResult::SyncedLandmass l;
        l.landmass_id = text_key(s, "landmassId", b, e);
        if (guild) l.owner_guild_id = owner_id;
        if (owner_type == "warrior") l.owner_warrior_id = owner_id;
        l.owner_name = owner_name;
        l.guild_tag = tag;
        l.landmass_name = landmass_name;
        l.guild_owned = guild;
        l.q = p.q;
        l.r = p.r;
        l.stage = p.stage;
        l.has_lighthouse = (p.parcel_flags & kParcelLighthouse) != 0;
        l.has_market = (p.parcel_flags & kParcelMarket) != 0;
        // The seed comes as quoted text, so it is unquoted first and its digits are then read as
        // 64 unsigned bits.
        const std::string seed = text_key(s, "dungeonSeed", b, e);
        if (!seed.empty()) scan::digits_u64(seed, 0, seed.size(), l.dungeon_seed);
        int64_t v = 0;
        // has_mine_data tells a mine reported as empty from one not reported at all. Either of the
        // two keys sets it. Iron of 70000 is stored as 65535 and -5 as 0.
        if (int_key(s, "starterMineIronRemaining", b, e, v)) {
            l.starter_mine_iron_remaining = static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 65535));
            l.has_mine_data = true;
        }
        if (int_key(s, "dungeonClearedStratum", b, e, v)) {
            l.dungeon_cleared_stratum = static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 12));
            l.has_mine_data = true;
        }
        out.landmasses.push_back(std::move(l));
    }
}

void read_archived_deeds(std::string_view s, SeaRegistrarVeskResult& out) {
    size_t at = s.find("\"myArchivedDeeds\":[");
    if (at == scan::npos) return;
    at += 19;
    while (out.archived_deeds.size() < kRegistrarArchivedMax) {
        const size_t b = s.find('{', at);
        const size_t close_list = s.find(']', at);
        if (b == scan::npos || (close_list != scan::npos && close_list < b)) return;
        // Deeds may hold nested objects, so the end is found by depth: for {"id":"a","x":{}} it
        // goes 1, 2, 1, 0, and the object ends at the second '}'. An object that never closes ends
        // the reading.
        int depth = 0;
        size_t e = scan::npos;
        for (size_t i = b; i < s.size(); ++i) {
            if (s[i] == '{') ++depth;
            else if (s[i] == '}' && --depth == 0) {
                e = i + 1;
                break;
            }
        }
        if (e == scan::npos) return;
        at = e;
        SeaRegistrarArchivedDeedNet d;
        d.id = text_key(s, "id", b, e);
        // A deed without an id could not be named in an unpack request, which sends
        // archivedDeedId, so it is not listed.
        if (d.id.empty()) continue;
        d.name = shown_text(s, "name", b, e);
        d.guild_owned = text_key(s, "ownerType", b, e) == "guild";
        int64_t stage = 1, pq = 0, pr = 0, iron = 25;
        int_key(s, "stage", b, e, stage);
        int_key(s, "previousQ", b, e, pq);
        int_key(s, "previousR", b, e, pr);
        int_key(s, "starterMineIronRemaining", b, e, iron);
        if (!hex_coord_in_range(pq) || !hex_coord_in_range(pr)) continue;
        d.stage = deed_stage(stage);
        d.previousQ = hex_coord(pq);
        d.previousR = hex_coord(pr);
        d.starterMineIronRemaining = static_cast<uint16_t>(std::clamp<int64_t>(iron, 0, 65535));
        out.archived_deeds.push_back(std::move(d));
    }
}

}  // namespace

void read_sea_registrar_cadastre(std::string_view s, const std::string& warrior_key, SeaRegistrarVeskResult& out) {
    int64_t wallet = 0;
    // Gold past what a wallet holds is refused (no wallet taken); a negative
    // amount reads as an empty wallet.
    if (int_key(s, "walletGold", 0, s.size(), wallet) && wallet <= static_cast<int64_t>(UINT32_MAX)) {
        out.has_wallet = true;
        // The upper bound was tested above; here the clamp turns -20 into 0.
        out.wallet_gold = static_cast<uint32_t>(std::clamp<int64_t>(wallet, 0, UINT32_MAX));
    }
    read_parcels(s, warrior_key, out);
    read_archived_deeds(s, out);
}

bool VeskSyncWorker::enqueue_sea_registrar_action(uint64_t player_id, const std::string& warrior_key,
                                                  const SeaRegistrarActionMsg& a) {
    if (!running.load(std::memory_order_acquire) || player_id == 0 || warrior_key.empty()) return false;
    {
        std::lock_guard<std::mutex> lk(jobs_mutex);
        // Results not yet drained count against the cap as well, so a caller that stops draining
        // is refused new jobs instead of letting the result list grow.
        if (registrar_jobs.size() + registrar_results.size() >= kIslandJobCap) return false;
        registrar_jobs.push_back(SeaRegistrarJob{player_id, warrior_key, a.action, a.q, a.r,
                                                 static_cast<uint8_t>(a.guild_deed ? 1 : 0), a.island_name,
                                                 a.archived_deed_id});
    }
    // Notified after the lock is released, so the woken thread does not run straight into a held
    // mutex.
    jobs_cv.notify_one();
    return true;
}

std::vector<SeaRegistrarVeskResult> VeskSyncWorker::drain_sea_registrar_results() {
    return take_locked(jobs_mutex, registrar_results);
}

// The action runs before the read so that the cadastre answer already shows its effect. A refused
// action does not stop the read, and an action value other than unpack or claim makes this a plain
// refresh.
void VeskSyncWorker::run_sea_registrar(const SeaRegistrarJob& job) {
    SeaRegistrarVeskResult r;
    r.player_id = job.player_id;
    r.message = "Sea Registrar Cadastre synchronized.";
    bool action_ok = true;
    int status = 0;
    if (job.action == static_cast<uint8_t>(SeaRegistrarAction::UnpackDeed)) {
        JobBody b;
        b.w.str("warriorId", job.warrior_key);
        b.w.str("archivedDeedId", job.archived_deed_id);
        b.w.num("q", job.q);
        b.w.num("r", job.r);
        action_ok = post_json_http(endpoint, "/api/internal/sea-registrar/unpack", b.done(), "", status, nullptr);
        r.message = action_ok ? "Archived Deed unpacked onto hex parcel (0 Gold)!" : "Archived Deed unpack rejected.";
    } else if (job.action == static_cast<uint8_t>(SeaRegistrarAction::ClaimDeed)) {
        JobBody b;
        b.w.str("warriorId", job.warrior_key);
        b.w.num("q", job.q);
        b.w.num("r", job.r);
        b.w.str("ownerType", job.guild_owned ? "guild" : "warrior");
        b.w.str_if("name", job.name);
        action_ok = post_json_http(endpoint, "/api/internal/sea-registrar/deeds", b.done(), "", status, nullptr);
        r.message = action_ok ? "Island Deed sealed at Sea Registrar!" : "Deed purchase rejected.";
    }
    JobBody c;
    c.w.str("warriorId", job.warrior_key);
    c.w.num("minRing", 0);
    c.w.num("maxRing", 10);
    std::string answer;
    const bool read = post_json_http(endpoint, "/api/internal/sea-registrar/cadastre", c.done(), "", status, &answer);
    // Both steps have to succeed. After a failed read the message speaks of the read, whatever the
    // action returned.
    r.ok = read && action_ok;
    if (!read) {
        r.message = "Sea Registrar temporarily unreachable.";
    } else if (!answer.empty()) {
        read_sea_registrar_cadastre(answer, job.warrior_key, r);
    }
    // The lock is taken after the network calls, so threads that queue or drain do not wait for
    // the backend.
    std::lock_guard<std::mutex> lk(jobs_mutex);
    registrar_results.push_back(std::move(r));
}

}  // namespace tw
