/*
 * Runs a small HTTP server on the loopback address, with TLS if wanted, that plays the backend and
 * records what reaches it. An acceptor thread hands each admitted connection to a detached thread,
 * which reads one request, answers it and closes. Requests are sorted in a fixed order: support
 * routes, player routes, the secret check, control routes, fetch routes and last the durable
 * posts, which take effect once per idempotency key. Canned answers and queued faults can replace
 * the normal outcome. The threads share the StandIn record under its mutex, so stop must wait for
 * them before the record goes away.
 */
#include "tools/backend_stand_in/stand_in.h"

#include "server/sync/answer_scan.h"
#include "server/sync/sync_event.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <utility>

namespace tw::stand_in {

// b is the configured value and a the one received. An empty b matches nothing, so a ticket that
// was never set admits nobody.
bool secret_equal(const std::string& a, const std::string& b) {
    // Compare over the longer length so the time says nothing about where they differ.
    const size_t n = std::max(a.size(), b.size());
    // Unequal lengths count as a difference from the start; otherwise the zero padding below would
    // make "ab" equal to "ab" followed by a zero byte.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        // Differences pile up in diff without an early exit, so the loop runs its full length
        // wherever the texts part.
        diff |= static_cast<unsigned char>(x ^ y);
    }
    return diff == 0 && !b.empty();
}

// Decides which posts are recorded and applied. The path is compared whole, so one with a query
// string doesn't match.
bool is_durable_route(const std::string& path) {
    static const char* const kExact[] = {
        "/api/internal/player-state-sync",
        "/api/internal/mercenaries/dismiss",
        "/api/internal/mercenaries/refund",
        "/api/internal/mercenaries/outcome",
        "/api/internal/mercenaries/delivered",
        "/api/internal/guilds/siege-plunder",
        "/api/internal/guilds/plunder-deliver",
        "/api/internal/guilds/plunder-sink",
        "/api/internal/outlaws/brand",
        "/api/internal/outlaws/settle",
        "/api/internal/personal-islands/fire",
        "/api/internal/personal-islands/traps/trigger",
        "/api/internal/personal-islands/state",
        "/api/internal/landmasses/unseal-dungeon",
    };
    for (const char* p : kExact) {
        if (path == p) return true;
    }
    constexpr std::string_view kWorlds = "/api/internal/worlds/";
    if (!std::string_view(path).starts_with(kWorlds)) return false;
    const std::string_view rest = std::string_view(path).substr(kWorlds.size());
    const size_t slash = rest.find('/');
    // The world name must not be empty, and the tail is compared to its end, so extra path
    // segments are refused.
    if (slash == 0 || slash == std::string_view::npos) return false;
    const std::string_view tail = rest.substr(slash);
    return tail == "/moderation/reports" || tail == "/chat/relay";
}

namespace {

// Matches prefix, one non-empty segment, then exactly the tail: "/api/worlds/w1/items" leaves
// "w1/items", the slash is at 2 and the tail is "/items". The npos test must come before substr,
// which would throw.
bool world_route(std::string_view path, std::string_view prefix, std::string_view tail) {
    if (!path.starts_with(prefix)) return false;
    const std::string_view rest = path.substr(prefix.size());
    const size_t slash = rest.find('/');
    return slash != 0 && slash != std::string_view::npos && rest.substr(slash) == tail;
}

// The value of `name` in a query string; empty when absent.
std::string query_value(std::string_view query, std::string_view name) {
    // For "afterSeq=5&x=1" the first pair ends at 10 and the next starts at 11. The last pair ends
    // at the size, so at becomes size + 1 and the loop stops.
    size_t at = 0;
    while (at <= query.size()) {
        size_t amp = query.find('&', at);
        if (amp == std::string_view::npos) amp = query.size();
        const std::string_view pair = query.substr(at, amp - at);
        if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=') {
            return std::string(pair.substr(name.size() + 1));
        }
        at = amp + 1;
    }
    return {};
}

// The world segment of "/api/internal/worlds/<world>/...".
std::string world_of(std::string_view route) {
    constexpr std::string_view kWorlds = "/api/internal/worlds/";
    if (!route.starts_with(kWorlds)) return {};
    const std::string_view rest = route.substr(kWorlds.size());
    // With no further slash, find gives npos and the whole rest is the world.
    return std::string(rest.substr(0, rest.find('/')));
}

}  // namespace

// Fetch routes are answered without an applied record, even those that are posts. "/chat/relay" is
// split by method: a GET reads the relay here, a POST is a durable route.
bool is_fetch_route(const std::string& method, const std::string& route) {
    if (method == "POST") {
        static const char* const kPosts[] = {
            "/api/internal/player-state-read", "/api/internal/relic-tomb-resolve", "/api/internal/mercenaries/hire",
            "/api/internal/trades/settle",     "/api/internal/crews/resolve",     "/api/internal/guilds/fortress-read",
            "/api/internal/guilds/fortress-repair", "/api/internal/personal-islands/hydrate",
            "/api/internal/personal-islands/traps/place", "/api/internal/personal-islands/traps/rearm",
            "/api/internal/personal-islands/arrival-receipt", "/api/internal/sea-registrar/unpack",
            "/api/internal/sea-registrar/deeds", "/api/internal/sea-registrar/cadastre",
        };
        for (const char* p : kPosts) {
            if (route == p) return true;
        }
        return world_route(route, "/api/worlds/", "/moderation/check");
    }
    return method == "GET" && (world_route(route, "/api/worlds/", "/items") ||
                               world_route(route, "/api/internal/worlds/", "/chat/relay"));
}

// These routes are served without the secret, so a path added here becomes readable by anyone who
// can reach the port.
bool is_public_route(const std::string& method, const std::string& route) {
    return method == "GET" && (world_route(route, "/api/worlds/", "/assets") || route.starts_with(kPublicAssetPrefix));
}

// Picks out the routes whose default isn't a plain 200 and leaves the rest to default_fetch_body.
CannedAnswer default_fetch_answer(StandIn& s, const std::string& route, const std::string& query,
                                  const std::string& body) {
    // The client's public routes: an empty asset listing, and no asset files
    // unless a test published them.
    if (world_route(route, "/api/worlds/", "/assets")) return {200, "{\"assets\":[]}"};
    if (route.starts_with(kPublicAssetPrefix)) return {404, "{\"error\":\"no such asset\"}"};
    // No crews are known here: every code is answered "no such crew".
    if (route == "/api/internal/crews/resolve") return {404, "{\"error\":\"crew not found\"}"};
    return {200, default_fetch_body(s, route, query, body)};
}

// Call it without holding mu: wallet_of and several branches below lock it themselves, and a
// second lock on the same thread would hang. Exact routes are tested before the prefixes that
// would also match them.
std::string default_fetch_body(StandIn& s, const std::string& route, const std::string& query,
                               const std::string& body) {
    if (route == "/api/internal/player-state-read") {
        std::string warrior;
        scan::str(body, "warriorId", 0, body.size(), warrior);
        uint64_t gold = 0;
        // Only a warrior given a wallet gets an inventory part; for others the field is left out
        // rather than sent as 0 gold.
        if (!warrior.empty() && s.wallet_of(warrior, gold))
            return "{\"crypt\":{\"equippedLoadout\":1},\"inventory\":{\"gold\":" + std::to_string(gold) + "}}";
        return "{\"crypt\":{\"equippedLoadout\":1}}";
    }
    if (route == "/api/internal/trades/settle" || route == "/api/internal/guilds/fortress-repair") {
        return "{\"ok\":true}";
    }
    if (route == "/api/internal/guilds/fortress-read") return "{\"ok\":true,\"fortress\":null}";
    if (route == "/api/internal/personal-islands/hydrate") {
        // The island last saved for this owner, else none.
        std::string owner;
        scan::str(body, "ownerWarriorId", 0, body.size(), owner);
        std::lock_guard<std::mutex> lk(s.mu);
        const auto it = s.islands.find(owner);
        if (owner.empty() || it == s.islands.end()) return "{\"found\":false}";
        // The saved body goes in unquoted as a JSON object, which is why serve_connection stores
        // only bodies framed by braces.
        return "{\"found\":true,\"island\":" + it->second + "}";
    }
    // Must stand before the general sea-registrar test below, which would answer it with a bare
    // ok.
    if (route == "/api/internal/sea-registrar/cadastre") {
        return "{\"walletGold\":0,\"parcels\":[],\"myArchivedDeeds\":[]}";
    }
    if (route.starts_with("/api/internal/sea-registrar/")) return "{\"ok\":true}";
    if (route == "/api/internal/personal-islands/traps/rearm") return "{\"ok\":true}";
    if (route == "/api/internal/personal-islands/traps/place" ||
        route == "/api/internal/personal-islands/arrival-receipt") {
        std::lock_guard<std::mutex> lk(s.mu);
        // Traps, arrivals and mercenary contracts draw on one counter, so the numbers run on
        // across them, as in trap-1, arrival-2, contract-3.
        const std::string n = std::to_string(++s.contract_seq);
        return route.ends_with("/place") ? "{\"ok\":true,\"placedTrapId\":\"trap-" + n + "\"}"
                                         : "{\"cargoArrivalToken\":\"arrival-" + n + "\"}";
    }
    if (route.ends_with("/moderation/check")) return "{\"muted\":false}";
    if (route == "/api/internal/relic-tomb-resolve") return "{\"found\":false}";
    if (route == "/api/internal/mercenaries/hire") {
        std::string key;
        scan::str(body, "idempotencyKey", 0, body.size(), key);
        // The fallback name, in place before the scan so that the answer has one when the body
        // names nobody.
        std::string name = "Veteran";
        scan::str(body, "veteranName", 0, body.size(), name);
        std::lock_guard<std::mutex> lk(s.mu);
        return "{\"contract\":{\"id\":\"contract-" + std::to_string(++s.contract_seq) +
               "\",\"status\":\"active\"},\"mercenaryName\":\"" + json_esc(name) + "\",\"relicTier\":2}";
    }
    // The moderation check was answered above, so the items listing is the fetch route left under
    // this prefix.
    if (route.starts_with("/api/worlds/")) return "{\"items\":[]}";
    // The chat relay: every published line of this world after afterSeq,
    // except the asking server's own.
    const std::string world = world_of(route);
    // Relay numbers start at 1, so 0 selects from the first line on.
    uint64_t after = 0;
    const std::string after_text = query_value(query, "afterSeq");
    scan::digits_u64(after_text, 0, after_text.size(), after);
    const std::string exclude = query_value(query, "excludeInstanceId");
    std::string out = "{\"epoch\":\"stand-in\",\"messages\":[";
    std::lock_guard<std::mutex> lk(s.mu);
    bool first = true;
    for (const RelayLine& l : s.relay) {
        // The cursor is exclusive, and an empty excludeInstanceId filters nobody out, so lines
        // without an instance id aren't lost to it.
        if (l.world != world || l.seq <= after || (!exclude.empty() && l.instance_id == exclude)) continue;
        if (!first) out += ',';
        first = false;
        out += "{\"seq\":" + std::to_string(l.seq) + "," + l.body.substr(1);
    }
    // The counter is shared by all worlds, so maxSeq can be higher than the last line returned; a
    // reader may continue from it without missing lines of its own world.
    out += "],\"maxSeq\":" + std::to_string(s.relay_seq) + "}";
    return out;
}

namespace {

// raw keeps the request's bytes as received, for the logs. has_secret tells a missing header from
// one with an empty value.
struct Request {
    std::string method, path, secret, idempotency_key, authorization, body, raw;
    bool has_secret = false;
};

// Header names are case-insensitive in HTTP, so they are lowered before comparison. The inner cast
// matters because tolower is undefined for negative values.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// One accepted connection, inside TLS when the stand-in serves https.
struct Conn {
    // A null ssl means plain TCP; the conn_ helpers branch on it so the rest of the code needn't
    // care.
    int fd = -1;
    SSL* ssl = nullptr;
};

// Like recv, gives the byte count, or 0 or less when the connection ended or failed.
ssize_t conn_recv(Conn& c, char* data, size_t len) {
    if (!c.ssl) return ::recv(c.fd, data, len, 0);
    const int n = SSL_read(c.ssl, data, static_cast<int>(len));
    // OpenSSL keeps errors in a queue per thread; clearing it keeps this failure from being read
    // as that of a later call.
    if (n <= 0) ERR_clear_error();
    return n;
}

ssize_t conn_send(Conn& c, const char* data, size_t len) {
    // MSG_NOSIGNAL turns a write to a departed peer into an error instead of a SIGPIPE. SSL_write
    // takes no such flag, so start_tls ignores the signal for the process.
    if (!c.ssl) return ::send(c.fd, data, len, MSG_NOSIGNAL);
    const int n = SSL_write(c.ssl, data, static_cast<int>(len));
    if (n <= 0) ERR_clear_error();
    return n;
}

void conn_close(Conn& c) {
    if (c.ssl) {
        // Sends the TLS close notice while the socket is still open. SSL_free leaves a descriptor
        // set with SSL_set_fd open, so the close below is needed in both cases.
        SSL_shutdown(c.ssl);
        SSL_free(c.ssl);
        ERR_clear_error();
    }
    ::close(c.fd);
}

// Repeats until the whole text is out, since one send may take only part of it. A send that hits
// the socket's time limit also ends in false.
bool send_all(Conn& fd, const std::string& s) {
    size_t at = 0;
    while (at < s.size()) {
        const ssize_t n = conn_send(fd, s.data() + at, s.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<size_t>(n);
    }
    return true;
}

// Reads one request with bounded headers and body; false on anything malformed.
bool read_request(Conn& fd, Request& r) {
    std::string buf;
    char chunk[4096];
    size_t header_end = std::string::npos;
    while ((header_end = buf.find("\r\n\r\n")) == std::string::npos) {
        // Tested before more is read, so the buffer can pass the limit by one chunk at most; the
        // test after the loop catches a header end found beyond it.
        if (buf.size() > kMaxHeaderBytes) return false;
        const ssize_t n = conn_recv(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buf.append(chunk, static_cast<size_t>(n));
    }
    if (header_end > kMaxHeaderBytes) return false;
    const std::string_view head(buf.data(), header_end);
    const size_t line_end = head.find("\r\n");
    const std::string_view first = head.substr(0, line_end);
    const size_t sp1 = first.find(' ');
    // The path lies between the first and the last space: in "GET /a HTTP/1.1" these are at 3 and
    // 6, which leaves two characters. With a single space both positions are equal and the request
    // is refused.
    const size_t sp2 = first.rfind(' ');
    if (sp1 == std::string_view::npos || sp2 <= sp1) return false;
    r.method = std::string(first.substr(0, sp1));
    r.path = std::string(first.substr(sp1 + 1, sp2 - sp1 - 1));
    // A support report carries its screenshot and voice note: a larger cap.
    const size_t body_cap = is_support_route(r.path.substr(0, r.path.find('?'))) ? kMaxSupportBodyBytes : kMaxBodyBytes;
    size_t content_length = 0;
    // A request line with no headers has no line break inside head, so the header loop is skipped.
    size_t at = line_end == std::string_view::npos ? head.size() : line_end + 2;
    while (at < head.size()) {
        size_t e = head.find("\r\n", at);
        if (e == std::string_view::npos) e = head.size();
        const std::string_view line = head.substr(at, e - at);
        at = e + 2;
        const size_t colon = line.find(':');
        // One header line without a colon fails the whole request.
        if (colon == std::string_view::npos) return false;
        const std::string name = lower(line.substr(0, colon));
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        if (name == "content-length") {
            // Eight digits at most keep the sum below far from overflow, and an empty value is
            // refused rather than read as 0.
            if (value.empty() || value.size() > 8) return false;
            // Starts again for a repeated header, so the last one counts.
            content_length = 0;
            for (const char c : value) {
                // Signs, inner blanks and trailing blanks fail here too, not only letters.
                if (c < '0' || c > '9') return false;
                content_length = content_length * 10 + static_cast<size_t>(c - '0');
            }
            if (content_length > body_cap) return false;
        } else if (name == "x-tw-internal-secret") {
            r.secret = std::string(value);
            r.has_secret = true;
        } else if (name == "authorization") {
            r.authorization = std::string(value);
        } else if (name == "idempotency-key") {
            r.idempotency_key = std::string(value);
        }
    }
    // The 4 skips the blank line that ends the headers. Part of the body may already be in buf
    // from the reads above, and without a Content-Length the body is empty.
    const size_t body_at = header_end + 4;
    while (buf.size() < body_at + content_length) {
        const ssize_t n = conn_recv(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buf.append(chunk, static_cast<size_t>(n));
        if (buf.size() > body_at + body_cap) return false;
    }
    r.body = buf.substr(body_at, content_length);
    // Cuts off bytes sent beyond the declared length, so raw holds exactly this request.
    buf.resize(body_at + content_length);
    r.raw = std::move(buf);
    return true;
}

// Codes without a phrase of their own, 201 and 409 among them, go out as "Error"; the number
// carries the meaning. The connection is announced as closing because one request is served on
// each.
std::string answer(int status, const std::string& body) {
    const char* reason = status == 200 ? "OK" : status == 401 ? "Unauthorized" : status == 404 ? "Not Found" : "Error";
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// Control routes for runs of the program (tests in-process call the record):
//   POST /stand-in/fault  "status <code> <count>" | "drop <count>" | "stall <ms> <count>" | "clear"
//   GET  /stand-in/applied  one line per key: applied, posts, path and key
//   POST /stand-in/answer  "<status> <route>" then a line break and the answer body of that fetch route
std::string control(StandIn* s, const Request& r) {
    // control runs without mu held, since snapshot, set_answer and the fault calls lock it
    // themselves.
    if (r.method == "GET" && r.path == "/stand-in/applied") {
        std::string body;
        for (const auto& [id, rec] : s->snapshot()) {
            body += std::to_string(rec.applied) + "\t" + std::to_string(rec.posts) + "\t" + id + "\n";
        }
        return answer(200, body);
    }
    if (r.method == "POST" && r.path == "/stand-in/answer") {
        // "<status> <route>" on the first line, the answer body after it.
        const size_t nl = r.body.find('\n');
        const std::string head = r.body.substr(0, nl);
        const size_t sp = head.find(' ');
        int status = 0;
        // Reads up to three digits before the space and stops at a non-digit, so "2x0" leaves
        // status 2, which the test below refuses.
        for (size_t i = 0; i < sp && sp != std::string::npos && i < 3; ++i) {
            if (head[i] < '0' || head[i] > '9') break;
            status = status * 10 + (head[i] - '0');
        }
        // The line break is required, but the body after it may be empty.
        if (sp != 3 || status < 100 || nl == std::string::npos) return answer(400, "{\"ok\":false,\"error\":\"bad answer\"}");
        // The route isn't checked against a list. It is matched as plain text later, so it must be
        // written without a query string.
        s->set_answer(head.substr(sp + 1), status, r.body.substr(nl + 1));
        return answer(200, "{\"ok\":true}");
    }
    if (r.method != "POST" || r.path != "/stand-in/fault") return answer(404, "{\"ok\":false,\"error\":\"no such route\"}");
    if (r.body == "clear") {
        s->clear_faults();
        return answer(200, "{\"ok\":true}");
    }
    // 15 characters plus the closing zero, matching the width in the scan format.
    char word[16] = {};
    int a = 0, b = 0;
    const int n = std::sscanf(r.body.c_str(), "%15s %d %d", word, &a, &b);
    Fault f;
    const std::string w = word;
    // A count of 0 is refused. A negative one is accepted and never counts down, so that fault
    // stays at the head of the queue until "clear".
    if (n == 3 && w == "status" && a >= 100 && a <= 999 && b != 0) {
        f = {FaultMode::Status, a, 0, b};
    } else if (n == 2 && w == "drop" && a != 0) {
        // Drop has a single number, so its count arrives in a, not b.
        f = {FaultMode::Drop, 0, 0, a};
    } else if (n == 3 && w == "stall" && a >= 0 && a <= 60000 && b != 0) {
        f = {FaultMode::Stall, 200, a, b};
    } else {
        return answer(400, "{\"ok\":false,\"error\":\"bad fault\"}");
    }
    s->push_fault(f);
    return answer(200, "{\"ok\":true}");
}

// A player-facing route: the bearer must be the client's ticket; a set
// answer of the route (set_answer) comes before the stand-in's own, and a
// fault stalls it or answers its status, as for a durable request.
std::string client_answer(StandIn* s, const Request& r, const std::string& route) {
    // Takes mu in two stretches so that a stall sleeps without it; the caller must not hold it.
    constexpr std::string_view kBearer = "Bearer ";
    Fault f;
    CannedAnswer a;
    {
        std::lock_guard<std::mutex> lk(s->mu);
        const bool bearer_ok = r.authorization.starts_with(kBearer) &&
                               secret_equal(r.authorization.substr(kBearer.size()), s->client.bearer);
        if (r.method == "GET" && route == "/api/v1/pocket/snapshot") {
            if (s->pocket_snapshot_reads.size() >= kMaxClientRows) s->pocket_snapshot_reads.erase(s->pocket_snapshot_reads.begin());
            s->pocket_snapshot_reads.emplace_back(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - s->started).count(),
                bearer_ok);
        }
        if (!bearer_ok) {
            ++s->refused_bearer;
            return answer(401, "{\"ok\":false,\"error\":\"unauthorized\"}");
        }
        // Keeps the latest requests by giving up the oldest. Refused ones never get this far, and
        // they use up no fault.
        if (s->client.requests.size() >= kMaxClientRows) s->client.requests.erase(s->client.requests.begin());
        s->client.requests.push_back(r.raw);
        if (!s->faults.empty()) {
            f = s->faults.front();
            // Counts the head fault down: with 2 left the first request leaves 1, the second
            // reaches 0 and removes it. f was copied before, so it stays usable.
            if (s->faults.front().remaining > 0 && --s->faults.front().remaining == 0) s->faults.erase(s->faults.begin());
        }
    }
    if (f.mode == FaultMode::Stall) std::this_thread::sleep_for(std::chrono::milliseconds(f.stall_ms));
    if (f.mode == FaultMode::Status) return answer(f.status, "{\"ok\":false,\"error\":\"injected\"}");
    // client_route_answer reads and changes the market state and expects this lock to be held.
    std::lock_guard<std::mutex> lk(s->mu);
    if (const auto it = s->canned.find(route); it != s->canned.end()) return answer(it->second.status, it->second.body);
    const size_t q = r.path.find('?');
    a = client_route_answer(s->client, r.method, route, q == std::string::npos ? std::string{} : r.path.substr(q + 1),
                            r.body);
    return answer(a.status, a.body);
}

// Carries one connection from start to end. Every way out must close the socket and lower
// open_connections, because stop waits for that count to reach 0.
void serve_connection(StandIn* s, int raw_fd) {
    // Five seconds for a single receive or send, so a silent peer can't hold the thread, and with
    // it stop, in one call forever.
    timeval tv{5, 0};
    ::setsockopt(raw_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(raw_fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    Conn fd{raw_fd, nullptr};
    if (s->tls_ctx) {
        fd.ssl = SSL_new(static_cast<SSL_CTX*>(s->tls_ctx));
        if (!fd.ssl || SSL_set_fd(fd.ssl, raw_fd) != 1 || SSL_accept(fd.ssl) != 1) {
            // The handshake failed, so there is no TLS session to shut down: only the object and
            // the socket are released.
            if (fd.ssl) SSL_free(fd.ssl);
            ERR_clear_error();
            ::close(raw_fd);
            s->open_connections.fetch_sub(1);
            return;
        }
    }
    Request r;
    if (!read_request(fd, r)) {
        // Also sent when the read timed out or broke off; the result of the send doesn't matter,
        // as the connection ends either way.
        send_all(fd, answer(400, "{\"ok\":false,\"error\":\"bad request\"}"));
        conn_close(fd);
        s->open_connections.fetch_sub(1);
        return;
    }
    std::string out;
    // Routes are recognized without their query string; npos from find keeps the whole path.
    const std::string plain_route = r.path.substr(0, r.path.find('?'));
    if (is_support_route(plain_route)) {
        std::lock_guard<std::mutex> lk(s->mu);
        const CannedAnswer a = support_route_answer(s->support, s->client.bearer, r.method, r.path, r.authorization, r.body);
        out = answer(a.status, a.body);
    } else if (is_client_route(plain_route)) {
        // Called without mu, which client_answer locks itself.
        out = client_answer(s, r, plain_route);
    } else if (!is_public_route(r.method, plain_route) && (!r.has_secret || !secret_equal(r.secret, s->secret))) {
        std::lock_guard<std::mutex> lk(s->mu);
        ++s->refused_secret;
        out = answer(401, "{\"ok\":false,\"error\":\"unauthorized\"}");
    } else if (r.path.starts_with("/stand-in/")) {
        out = control(s, r);
    } else if (const size_t q = r.path.find('?');
               is_fetch_route(r.method, r.path.substr(0, q)) || is_public_route(r.method, plain_route)) {
        const std::string route = r.path.substr(0, q);
        const std::string query = q == std::string::npos ? std::string{} : r.path.substr(q + 1);
        CannedAnswer a;
        bool set = false;
        {
            // The canned answer is copied and the lock released before default_fetch_answer runs,
            // which may lock mu again.
            std::lock_guard<std::mutex> lk(s->mu);
            // Only the latest kMaxFetchLog requests are kept.
            if (s->fetch_requests.size() >= kMaxFetchLog) s->fetch_requests.erase(s->fetch_requests.begin());
            s->fetch_requests.push_back(r.raw);
            if (const auto it = s->canned.find(route); it != s->canned.end()) {
                a = it->second;
                set = true;
            }
        }
        if (!set) a = default_fetch_answer(*s, route, query, r.body);
        out = answer(a.status, a.body);
    } else if (r.method != "POST" || !is_durable_route(r.path)) {
        out = answer(404, "{\"ok\":false,\"error\":\"no such route\"}");
    } else {
        Fault f;
        {
            std::lock_guard<std::mutex> lk(s->mu);
            // Counted and logged before the fault is applied, so dropped and refused attempts show
            // up as well.
            ++s->durable_requests;
            s->raw_requests.push_back(r.raw);
            s->request_times_ns.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
            // Grows in step with request_times_ns under one lock; request_log pairs the two by
            // index.
            s->key_log.push_back(r.idempotency_key);
            if (!s->faults.empty()) {
                f = s->faults.front();
                if (s->faults.front().remaining > 0 && --s->faults.front().remaining == 0) {
                    s->faults.erase(s->faults.begin());
                }
            }
        }
        // Sleeps outside the lock, so other connections go on being served during a stall.
        if (f.mode == FaultMode::Stall) std::this_thread::sleep_for(std::chrono::milliseconds(f.stall_ms));
        if (f.mode == FaultMode::Drop) {
            // Closes without an answer and before anything is applied, so a retry with the same
            // key still counts as the first.
            conn_close(fd);
            s->open_connections.fetch_sub(1);
            return;
        }
        CannedAnswer canned;
        bool has_canned = false;
        {
            std::lock_guard<std::mutex> lk(s->mu);
            if (const auto it = s->canned.find(r.path); it != s->canned.end()) {
                canned = it->second;
                has_canned = true;
            }
        }
        // An injected status comes before a canned answer and applies nothing.
        if (f.mode == FaultMode::Status) {
            out = answer(f.status, "{\"ok\":false,\"error\":\"injected\"}");
        } else if (has_canned && (canned.status < 200 || canned.status > 299)) {
            out = answer(canned.status, canned.body);  // refused: nothing applied
        } else {
            std::lock_guard<std::mutex> lk(s->mu);
            // The key counts per route: one key on two paths makes two records. Posts without a
            // key share the record of their path.
            const std::string id = r.idempotency_key.empty() ? r.path : r.path + " " + r.idempotency_key;
            AppliedRecord& rec = s->applied[id];
            ++rec.posts;
            // A key posted twice ends with posts 2 and applied 1, and the second answer says
            // duplicate. Without a key every post is fresh, so two of them give applied 2.
            const bool fresh = r.idempotency_key.empty() || rec.applied == 0;
            if (fresh) {
                ++rec.applied;
                rec.path = r.path;
                rec.body = r.body;
                // Only a body framed by braces is kept, since the hydrate answer inserts it as an
                // object.
                if (r.path == "/api/internal/personal-islands/state" && r.body.size() >= 2 &&
                    r.body.front() == '{' && r.body.back() == '}') {
                    std::string owner;
                    scan::str(r.body, "ownerWarriorId", 0, r.body.size(), owner);
                    // A full store still takes new states for owners it knows; only new owners are
                    // turned away.
                    if (!owner.empty() && (s->islands.count(owner) != 0 || s->islands.size() < kMaxStoredIslands))
                        s->islands[owner] = r.body;
                    // The purse that paid is the payer's wallet.
                    std::string payer;
                    // Runs only for a fresh post, so a repeated key doesn't charge the payer
                    // twice.
                    uint64_t spent = 0;
                    scan::str(r.body, "payerWarriorId", 0, r.body.size(), payer);
                    scan::u64(r.body, "purseGoldSpent", 0, r.body.size(), spent);
                    // A payer without a set wallet is ignored. The amount is capped at the balance
                    // because the numbers are unsigned: 130 spent from 100 leaves 0.
                    if (const auto w = s->wallets.find(payer); w != s->wallets.end() && spent > 0)
                        w->second -= std::min(w->second, spent);
                }
                // Once the relay is full, further lines aren't stored, though the post is still
                // recorded as applied.
                if (r.path.ends_with("/chat/relay") && r.body.size() >= 2 && r.body.front() == '{' &&
                    r.body.back() == '}' && s->relay.size() < kMaxRelayLines) {
                    RelayLine line;
                    line.seq = ++s->relay_seq;
                    line.world = world_of(r.path);
                    scan::str(r.body, "instanceId", 0, r.body.size(), line.instance_id);
                    line.body = r.body;
                    s->relay.push_back(std::move(line));
                }
            }
            // A canned success changes only what the caller reads; the effects above have taken
            // place.
            out = has_canned ? answer(canned.status, canned.body)
                             : answer(200, fresh ? "{\"ok\":true}" : "{\"ok\":true,\"duplicate\":true}");
        }
    }
    send_all(fd, out);
    // Ends the sending side first so the peer sees the end of the answer; under TLS, conn_close
    // sends the closing notice instead.
    if (!fd.ssl) ::shutdown(fd.fd, SHUT_WR);
    conn_close(fd);
    // Must be the last use of s: once the count is 0, stop can return and the record may be
    // destroyed.
    s->open_connections.fetch_sub(1);
}

}  // namespace

// stop comes first because connection threads may still use the TLS context. SSL_CTX_free accepts
// null, the case without TLS.
StandIn::~StandIn() {
    stop();
    SSL_CTX_free(static_cast<SSL_CTX*>(tls_ctx));
}

bool StandIn::start_tls(uint16_t want_port, std::string want_secret, const std::string& cert_pem_path,
                        const std::string& key_pem_path) {
    // A peer that refuses the handshake closes under the stand-in's alert.
    ::signal(SIGPIPE, SIG_IGN);
    // The certificate is loaded before the key, so OpenSSL can refuse a key that doesn't belong to
    // it.
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, cert_pem_path.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, key_pem_path.c_str(), SSL_FILETYPE_PEM) != 1) {
        SSL_CTX_free(ctx);
        ERR_clear_error();
        return false;
    }
    // The old context is replaced only after the new one has loaded, so bad files leave it in
    // place.
    SSL_CTX_free(static_cast<SSL_CTX*>(tls_ctx));
    tls_ctx = ctx;
    return start(want_port, std::move(want_secret));
}

bool StandIn::start(uint16_t want_port, std::string want_secret) {
    // secret_equal matches nothing against an empty secret, so starting with one would only yield
    // refusals.
    if (want_secret.empty()) return false;
    secret = std::move(want_secret);
    listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd < 0) return false;
    // Lets a restart bind the same port while old connections are still in their closing wait.
    const int one = 1;
    ::setsockopt(listen_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // Port 0 lets the system choose; getsockname then reads the real number back into a, and port
    // is set from it.
    a.sin_port = htons(want_port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listen_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_fd, 64) != 0 ||
        ::getsockname(listen_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(listen_fd);
        listen_fd = -1;
        return false;
    }
    port = ntohs(a.sin_port);
    stop_flag.store(false);
    acceptor = std::thread([this] {
        while (!stop_flag.load()) {
            pollfd p{listen_fd, POLLIN, 0};
            // Waits 50 ms at most, so the acceptor notices stop_flag soon without a connection to
            // wake it.
            if (::poll(&p, 1, 50) != 1) continue;
            const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            // Over the limit the connection is closed unanswered instead of waiting for a place.
            if (open_connections.load() >= static_cast<int>(kMaxConnections)) {
                ::close(fd);
                continue;
            }
            // Raised before the thread exists; if the thread did it, stop could read 0 while one
            // was still starting.
            open_connections.fetch_add(1);
            std::thread(serve_connection, this, fd).detach();
        }
    });
    return true;
}

// The order matters: the acceptor is joined first, so no connection is added afterwards, then the
// socket is closed, then the running connections are waited for. A second call finds listen_fd at
// -1 and returns.
void StandIn::stop() {
    if (listen_fd < 0) return;
    stop_flag.store(true);
    if (acceptor.joinable()) acceptor.join();
    ::close(listen_fd);
    listen_fd = -1;
    // Connection threads hold a pointer to this record; wait them out.
    while (open_connections.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Replaces the balance rather than adding to it. Having an entry is also what makes purse spending
// count for this warrior.
void StandIn::set_wallet(const std::string& warrior_id, uint64_t gold) {
    std::lock_guard<std::mutex> lk(mu);
    wallets[warrior_id] = gold;
}

// Returns false and leaves gold untouched for a warrior without a wallet, which tells that case
// from a balance of 0.
bool StandIn::wallet_of(const std::string& warrior_id, uint64_t& gold) {
    std::lock_guard<std::mutex> lk(mu);
    const auto it = wallets.find(warrior_id);
    if (it == wallets.end()) return false;
    gold = it->second;
    return true;
}

// Faults act in order: the one at the front is used until its count runs out, then the next
// begins.
void StandIn::push_fault(const Fault& f) {
    std::lock_guard<std::mutex> lk(mu);
    faults.push_back(f);
}

void StandIn::clear_faults() {
    std::lock_guard<std::mutex> lk(mu);
    faults.clear();
}

// Returns a copy made under the lock, so the caller can walk through it while requests go on
// arriving.
std::map<std::string, AppliedRecord> StandIn::snapshot() {
    std::lock_guard<std::mutex> lk(mu);
    return applied;
}

// Hands over the list and leaves an empty one in a single step under the lock, so no request is
// lost or given out twice. key_log and the times are not reset.
std::vector<std::string> StandIn::take_raw_requests() {
    std::lock_guard<std::mutex> lk(mu);
    return std::exchange(raw_requests, {});
}

// Replaces an earlier answer for the route. For a durable route, a status outside 200 to 299 also
// keeps the post from being applied.
void StandIn::set_answer(const std::string& route, int status, std::string body) {
    std::lock_guard<std::mutex> lk(mu);
    canned[route] = CannedAnswer{status, std::move(body)};
}

// Brings back the default answer; a route without a set one is no error.
void StandIn::clear_answer(const std::string& route) {
    std::lock_guard<std::mutex> lk(mu);
    canned.erase(route);
}

std::vector<std::string> StandIn::take_fetch_requests() {
    std::lock_guard<std::mutex> lk(mu);
    return std::exchange(fetch_requests, {});
}

// One entry per durable request in order of arrival, with an empty key where none was sent. The
// times are steady-clock nanoseconds, good for measuring gaps between requests but not as dates.
std::vector<std::pair<std::string, int64_t>> StandIn::request_log() {
    std::lock_guard<std::mutex> lk(mu);
    std::vector<std::pair<std::string, int64_t>> out;
    for (size_t i = 0; i < key_log.size(); ++i) out.emplace_back(key_log[i], request_times_ns[i]);
    return out;
}

}  // namespace tw::stand_in
