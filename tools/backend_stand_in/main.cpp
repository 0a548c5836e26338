// The backend stand-in as a program: serves the durable routes on a loopback
// port until SIGINT or SIGTERM, then prints what it applied under each key.
// The shared secret comes from TW_INTERNAL_SECRET (never the command line,
// where other users could read it), the player's ticket from TW_CLIENT_BEARER.
// For runs that check what reached the backend: TW_STAND_IN_SUPPORT_REFUSE=N
// answers the first N support reports 503 without filing them, and
// TW_STAND_IN_RECORD_DIR names an existing folder where, at exit, the
// support desk's receipts ("support_requests.log", one line each, and
// "support_<n>.json", the body of post n) and the pocket snapshot reads
// ("pocket_snapshots.log") are written. No bearer is ever written.
// TW_STAND_IN_CADASTRE holds the sea registrar's cadastre answer (the JSON
// body the game server reads), up to kMaxCadastreBytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tools/backend_stand_in/client_routes.h"
#include "tools/backend_stand_in/stand_in.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

constexpr unsigned long kMaxRefusedReports = 16;
constexpr size_t kMaxCadastreBytes = 64 * 1024;

// Writes a whole file of the record folder (owner-only, never through a link).
bool write_record(const std::string& dir, const std::string& name, const std::string& text) {
    const std::string path = dir + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t at = 0;
    while (at < text.size()) {
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n <= 0) break;
        at += static_cast<size_t>(n);
    }
    return ::close(fd) == 0 && at == text.size();
}

void write_records(tw::stand_in::StandIn& s, const std::string& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "[stand-in] TW_STAND_IN_RECORD_DIR is not a folder; nothing recorded\n");
        return;
    }
    std::string log, snapshots;
    std::lock_guard<std::mutex> lk(s.mu);
    for (size_t i = 0; i < s.support.receipts.size(); ++i) {
        const tw::stand_in::SupportReceipt& r = s.support.receipts[i];
        log += std::to_string(i + 1) + " " + r.method + " " + r.path + " " + r.bearer_kind + " " +
               std::to_string(r.status) + " " + std::to_string(r.body.size()) + "\n";
        if (r.method == "POST") write_record(dir, "support_" + std::to_string(i + 1) + ".json", r.body);
    }
    for (const auto& [ms, ok] : s.pocket_snapshot_reads)
        snapshots += std::to_string(ms) + " " + (ok ? "bearer" : "refused") + "\n";
    if (!write_record(dir, "support_requests.log", log) || !write_record(dir, "pocket_snapshots.log", snapshots))
        std::fprintf(stderr, "[stand-in] the records could not be written\n");
}
}  // namespace

int main(int argc, char** argv) {
    long port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--port" && i + 1 < argc) {
            char* end = nullptr;
            port = std::strtol(argv[++i], &end, 10);
            if (!end || *end != '\0' || port < 0 || port > 65535) {
                std::fprintf(stderr, "[stand-in] bad --port\n");
                return 1;
            }
        } else {
            std::fprintf(stderr, "usage: tw_backend_stand_in [--port N]  (secret in TW_INTERNAL_SECRET, player ticket in TW_CLIENT_BEARER)\n");
            return 1;
        }
    }
    const char* secret = std::getenv("TW_INTERNAL_SECRET");
    if (!secret || !*secret) {
        std::fprintf(stderr, "[stand-in] TW_INTERNAL_SECRET must be set\n");
        return 1;
    }
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    tw::stand_in::StandIn s;
    // The player's routes (pocket crypt, market) answer the ticket in
    // TW_CLIENT_BEARER; without it they answer nobody.
    if (const char* bearer = std::getenv("TW_CLIENT_BEARER"); bearer != nullptr && *bearer != '\0')
        s.client.bearer = bearer;
    // TW_STAND_IN_MARKET=demo: a listing and a lot to trade in.
    if (const char* market = std::getenv("TW_STAND_IN_MARKET"); market != nullptr && std::string(market) == "demo")
        tw::stand_in::seed_demo_market(s.client, static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                     std::chrono::system_clock::now().time_since_epoch())
                                                     .count()));
    if (const char* refuse = std::getenv("TW_STAND_IN_SUPPORT_REFUSE"); refuse != nullptr && *refuse != '\0') {
        char* end = nullptr;
        const unsigned long n = std::strtoul(refuse, &end, 10);
        if (end == nullptr || *end != '\0' || n > kMaxRefusedReports) {
            std::fprintf(stderr, "[stand-in] TW_STAND_IN_SUPPORT_REFUSE must be 0..%lu\n", kMaxRefusedReports);
            return 1;
        }
        s.support.refuse_submissions = static_cast<uint32_t>(n);
    }
    if (const char* cadastre = std::getenv("TW_STAND_IN_CADASTRE"); cadastre != nullptr && *cadastre != '\0') {
        const std::string body(cadastre);
        if (body.size() > kMaxCadastreBytes) {
            std::fprintf(stderr, "[stand-in] TW_STAND_IN_CADASTRE is over %zu bytes\n", kMaxCadastreBytes);
            return 1;
        }
        s.set_answer("/api/internal/sea-registrar/cadastre", 200, body);
    }
    if (!s.start(static_cast<uint16_t>(port), secret)) {
        std::fprintf(stderr, "[stand-in] cannot listen on 127.0.0.1:%ld\n", port);
        return 1;
    }
    std::printf("[stand-in] listening on 127.0.0.1:%u\n", static_cast<unsigned>(s.port));
    std::fflush(stdout);
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    s.stop();
    if (const char* dir = std::getenv("TW_STAND_IN_RECORD_DIR"); dir != nullptr && *dir != '\0') write_records(s, dir);
    for (const auto& [id, rec] : s.snapshot()) {
        std::printf("[stand-in] applied %u posted %u %s\n", rec.applied, rec.posts, id.c_str());
    }
    return 0;
}
