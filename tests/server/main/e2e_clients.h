#pragma once
// Helpers of the end-to-end tests that drive test clients against the real
// server: starting and stopping it, servicing the clients for a while,
// admin and interact presses, and decoding what one kept.
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "server/hub/sessions/session_tickets.h"
#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/session_messages.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/protocol/wire.h"
#include "shared/scene/arena_stations.h"
#include "support/server_child.h"
#include "tools/backend_stand_in/stand_in.h"
#include "tools/test_client/test_client.h"

namespace tw::test {

inline void pump_clients(const std::vector<testclient::EnetClient*>& clients, int ms) {
    const int64_t until = testclient::now_ms() + ms;
    while (testclient::now_ms() < until) {
        for (testclient::EnetClient* c : clients) c->service(2);
    }
}

// Pumps until done() holds or ms pass; done()'s last answer.
template <typename Done>
bool pump_clients_until(const std::vector<testclient::EnetClient*>& clients, int ms, Done done) {
    const int64_t until = testclient::now_ms() + ms;
    while (!done()) {
        if (testclient::now_ms() >= until) return done();
        for (testclient::EnetClient* c : clients) c->service(2);
    }
    return true;
}

// Connects over loopback, waits for the welcome and says hello with this
// name and loadout; false when the server does not answer in time.
inline bool join_with_hello(testclient::EnetClient& c, uint16_t port, const std::string& name, LoadoutId loadout) {
    if (!c.connect("127.0.0.1", port, 3000)) return false;
    for (int k = 0; k < 200 && c.report.welcomes == 0; ++k) c.service(10);
    if (c.report.welcomes == 0) return false;
    ClientHelloMsg hello;
    hello.name = name;
    hello.loadout = loadout;
    hello.client_build = "test-client";
    c.send(serialize_hello(hello), true);
    return true;
}

// Sends one admin command (a sandbox server obeys it).
inline void send_admin(testclient::EnetClient& c, AdminCommand command, const Vec3& pos = {}, uint8_t param = 1) {
    AdminTuningMsg m{};
    m.command = static_cast<uint8_t>(command);
    m.teleport_pos = pos;
    m.param = param;
    c.send(serialize_admin(m), true);
}

// The real server with --local-sandbox on a port pair the OS picks, up once
// its banner shows.
inline bool start_sandbox_server(Child& srv, uint16_t& port) {
    port = free_port_pair();
    return port != 0 && srv.start(TW_SERVER_BIN, {"--port", std::to_string(port), "--local-sandbox"}) &&
           wait_started(srv, banner(port), "the server");
}

// A fresh folder only this user may write (the server's spool refuses any
// other), removed with everything in it at the end.
struct PrivateDir {
    std::string path;
    PrivateDir() {
        std::string tmpl = ::testing::TempDir() + "tw_e2e_XXXXXX";
        if (mkdtemp(tmpl.data()) != nullptr) path = tmpl;
    }
    ~PrivateDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    PrivateDir(const PrivateDir&) = delete;
    PrivateDir& operator=(const PrivateDir&) = delete;
};

// A backend stand-in and the secrets a server run against it shares.
struct StandInBackend {
    stand_in::StandIn stand_in;
    std::string internal = "e2e-internal-secret";
    std::string ticket_secret = "tkt-e2e-0123456789abcdef0123456789";
};

// The real server (a public one, no sandbox) syncing with the stand-in and
// spooling to `spool`, up once its banner shows.
inline bool start_backed_server(StandInBackend& b, Child& srv, uint16_t& port, const std::string& spool) {
    port = free_port_pair();
    setenv("TW_VESK_API_URL", ("http://127.0.0.1:" + std::to_string(b.stand_in.port)).c_str(), 1);
    setenv("TW_INTERNAL_SECRET", b.internal.c_str(), 1);
    setenv("TW_TICKET_SECRET", b.ticket_secret.c_str(), 1);
    setenv("TW_VESK_SPOOL_PATH", spool.c_str(), 1);
    const bool started = port != 0 && srv.start(TW_SERVER_BIN, {"--port", std::to_string(port)});
    for (const char* v : {"TW_VESK_API_URL", "TW_INTERNAL_SECRET", "TW_TICKET_SECRET", "TW_VESK_SPOOL_PATH"}) unsetenv(v);
    return started && wait_started(srv, banner(port), "the server");
}

// Disconnects the clients, then stops the server by its pid: true when it
// exited within 10 s with status 0.
inline bool stop_server(Child& srv, std::initializer_list<testclient::EnetClient*> clients) {
    for (testclient::EnetClient* c : clients) c->disconnect(1000);
    return kill(srv.pid, SIGTERM) == 0 && srv.wait_exit(10000) && srv.status == 0;
}

// Presses the interact key once. Each press carries a sequence above every
// earlier press and above the idle inputs' own, so the server takes it as new.
inline void press_interact(testclient::EnetClient& c) {
    static uint32_t next_seq = 1u << 20;
    next_seq += 1u << 12;
    ClientInputMsg in;
    in.region_id = c.report.region_id;
    in.arrival_count = c.report.arrival_count;
    in.seq = next_seq;
    in.interact = 1;
    c.send(serialize_input(in), true);
}

// Services the client and keeps its (idle) inputs flowing every 16 ms until
// done() or the deadline; done()'s last answer.
template <typename Done>
bool pump_with_inputs(testclient::EnetClient& c, int ms, Done done) {
    const int64_t end = testclient::now_ms() + ms;
    int64_t next_input = 0;
    uint32_t seq = 0;
    while (testclient::now_ms() < end) {
        c.service(0);
        if (done()) return true;
        if (testclient::now_ms() >= next_input) {
            next_input = testclient::now_ms() + 16;
            c.send(testclient::make_input(c.report, ++seq, 0.0f, 0.0f, 0.0f), false);
        }
        usleep(1000);
    }
    return done();
}

// Connects the client and waits for its welcome.
inline bool join_server(testclient::EnetClient& c, uint16_t port) {
    return c.connect("127.0.0.1", port, 3000) && pump_with_inputs(c, 5000, [&] { return c.report.welcomes > 0; });
}

// Connects, waits for the welcome and says hello with a ten-minute ticket
// the server's secret signs for the warrior `key` (with the GM teleport right).
inline bool join_with_ticket(const StandInBackend& b, testclient::EnetClient& c, uint16_t port, const std::string& key,
                             const std::string& name, uint64_t crypt_id) {
    if (!join_server(c, port)) return false;
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    ClientHelloMsg h;
    h.name = name;
    h.client_build = "test-client";
    h.session_ticket = sign_tw1_ticket(key, name, crypt_id, now - 5, now + 600, b.ticket_secret, kCapGmTeleport);
    c.send(serialize_hello(h), true);
    return true;
}

// Services the client and sends one input every 16 ms, numbered by `seq` and
// shaped by shape(input) (buttons, attacks, yaw), until done() or the
// deadline; done()'s last answer.
template <typename Shape, typename Done>
bool pump_with_shaped_inputs(testclient::EnetClient& c, uint32_t& seq, int ms, Shape shape, Done done) {
    const int64_t end = testclient::now_ms() + ms;
    int64_t next_input = 0;
    while (testclient::now_ms() < end) {
        c.service(0);
        if (done()) return true;
        if (testclient::now_ms() >= next_input) {
            next_input = testclient::now_ms() + 16;
            ClientInputMsg in;
            in.region_id = c.report.region_id;
            in.arrival_count = c.report.arrival_count;
            in.seq = ++seq;
            shape(in);
            c.send(serialize_input(in), false);
        }
        usleep(1000);
    }
    return done();
}

// The client's own warrior in the last kept snapshot (keep_world), or null.
inline const CombatantState* own_warrior(const testclient::EnetClient& c) {
    for (const CombatantState& s : c.report.last_combatants)
        if (s.entity_id == c.report.skeleton_id) return &s;
    return nullptr;
}

// Presses the weapon special (which cycles a staff's four elements) until the
// own warrior's element is `element`; false when it does not get there.
inline bool cycle_staff_element(testclient::EnetClient& c, uint32_t& seq, uint8_t element) {
    constexpr uint8_t kWeaponSpecial = 4;
    for (int press = 0; press < 4; ++press) {
        const CombatantState* me = own_warrior(c);
        if (me == nullptr) return false;
        if (me->spell_element == element) return true;
        const uint8_t before = me->spell_element;
        // One press every quarter second: a press while the warrior still
        // rises or swings is not taken.
        int inputs = 0;
        const bool changed = pump_with_shaped_inputs(
            c, seq, 3000,
            [&](ClientInputMsg& in) {
                if (inputs++ % 15 == 0) in.weapon_action = kWeaponSpecial;
            },
            [&] { return own_warrior(c) != nullptr && own_warrior(c)->spell_element != before; });
        if (!changed) return false;
    }
    return own_warrior(c) != nullptr && own_warrior(c)->spell_element == element;
}

// Every kept message of the kind that decodes, in arrival order.
template <typename Msg, bool (*Decode)(const uint8_t*, size_t, Msg&), typename Client>
std::vector<Msg> received(const Client& c, MsgType kind) {
    std::vector<Msg> out;
    for (const auto& raw : c.report.kept) {
        MsgType k{};
        Msg m{};
        if (peek_msg_type(raw.data(), raw.size(), k) && k == kind && Decode(raw.data(), raw.size(), m)) out.push_back(m);
    }
    return out;
}

}  // namespace tw::test

namespace tw::test {

// Sends a game-master teleport to `pos` and keeps (idle) inputs flowing under
// `seq` until the client's own warrior stands within `reach_m` of it across
// the ground, seen in a kept snapshot (keep_world); false when it does not
// get there in `ms`.
inline bool teleport_and_wait(testclient::EnetClient& c, uint32_t& seq, const Vec3& pos, float reach_m, int ms) {
    send_admin(c, AdminCommand::Teleport, pos);
    return pump_with_shaped_inputs(
        c, seq, ms, [](ClientInputMsg&) {},
        [&] {
            const CombatantState* w = own_warrior(c);
            if (w == nullptr || w->parent_ship_id != 0) return false;
            const float dx = w->pos.x - pos.x, dz = w->pos.z - pos.z;
            return dx * dx + dz * dz <= reach_m * reach_m;
        });
}

}  // namespace tw::test

namespace tw::test {

// Walks the client's warrior along its ship's deck to the helm (deck metres)
// and presses the interact key until it holds the helm; false when it does
// not within `ms` for the walk and a quarter of that for each of three presses.
inline bool take_helm(testclient::EnetClient& c, uint32_t& seq, uint64_t ship_id, const ShipHullSpec& hull, int ms) {
    const Vec3 helm = hull.helm_position;
    auto to_helm = [&] {
        const CombatantState* w = own_warrior(c);
        return w == nullptr ? 1e9f : std::hypot(w->pos.x - helm.x, w->pos.z - helm.z);
    };
    const bool there = pump_with_shaped_inputs(
        c, seq, ms,
        [&](ClientInputMsg& in) {
            const CombatantState* w = own_warrior(c);
            if (w == nullptr) return;
            in.yaw = std::atan2(-(helm.x - w->pos.x), -(helm.z - w->pos.z));
            in.move_forward = 1.0f;
        },
        [&] { return to_helm() < 0.6f * hull.helm_radius; });
    if (!there) return false;
    auto at_helm = [&] {
        const ShipState* s = find_ship(&c.report.last_snapshot.ships, ship_id);
        return s != nullptr && s->helmsman_id == c.report.skeleton_id;
    };
    for (int press = 0; press < 3 && !at_helm(); ++press) {
        bool sent = false;
        pump_with_shaped_inputs(
            c, seq, ms / 4,
            [&](ClientInputMsg& in) {
                in.interact = sent ? 0 : 1;
                sent = true;
            },
            at_helm);
    }
    return at_helm();
}

}  // namespace tw::test
