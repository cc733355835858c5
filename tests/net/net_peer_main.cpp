// A small network peer for the multi-process tests and the soak: linked with
// the transport library alone (no game). It starts the transport named by
// its arguments, sends numbered packets to every other player, and checks
// that every packet from every other player arrives whole, in order, once.
//
//   net_peer [-netmode_stable] -net FILE [--count N] [--burst B] [--seconds S] [--stall K]
//
// --stall K (ENet only): once player 0 has sent K packets to everyone it
// tells the others and stops servicing its connections for a moment; each
// other player then moves the ENet clock on by STALL_JUMPS seconds, a second
// per pass of its loop, so it sees player 0 silent far longer than ENet's own
// timeout without the test waiting for it (a stall such as a level load on a
// loaded machine).
// Prints "PEER player=P of N start_ms=T" once numbered (T: milliseconds from
// the process start), then "RESULT ok ..." or
// "RESULT FAIL ..." and exits 0 or 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <unistd.h>
#include <vector>

#include <enet/enet.h>

#include "net/mmulti.h"
#include "platform/platform.h"
#include "timer.h"

namespace {
constexpr uint8_t DONE_MARK = 0xFE;       // "I have sent everything"
constexpr uint8_t FINISHED_MARK = 0xFD;   // "I have received everything": the others may stop
constexpr uint8_t STALL_MARK = 0xFC;      // "I stop answering now"
constexpr int STALL_JUMPS = 20;            // seconds of ENet clock the others see pass
constexpr int STALL_REAL_MS = 1000;        // real time the stalled player is silent: the jumps fit in it

// Packet k from `from` to `to`: [k lo][k hi][from][to] then a pattern; 10 to
// 40 bytes as the game's movement packets, every 97th one long.
int make_packet(int from, int to, int k, uint8_t* out) {
    int len = 10 + (k * 7 + from * 3 + to) % 31;
    if (k % 97 == 5) len = 900 + k % 600;
    out[0] = uint8_t(k & 255);
    out[1] = uint8_t(k >> 8);
    out[2] = uint8_t(from);
    out[3] = uint8_t(to);
    for (int i = 4; i < len; i++) out[i] = uint8_t(k * 13 + from * 5 + to * 3 + i);
    return len;
}

uint64_t now_ms() { return plat_counter_ns() / 1000000u; }
}  // namespace

int main(int argc, char** argv) {
    int count = 1000, burst = 4, seconds = 120, stallat = -1;
    for (int i = 1; i < argc; i++) {
        if (strcasecmp(argv[i], "-netmode_stable") == 0) transportmode = 1;
        else if (strcmp(argv[i], "--count") == 0 && i + 1 < argc) count = atoi(argv[++i]);
        else if (strcmp(argv[i], "--burst") == 0 && i + 1 < argc) burst = atoi(argv[++i]);
        else if (strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) seconds = atoi(argv[++i]);
        else if (strcmp(argv[i], "--stall") == 0 && i + 1 < argc) stallat = atoi(argv[++i]);
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const uint64_t launched = now_ms();
    srand(unsigned(getpid()) ^ unsigned(plat_counter_ns()));
    start_timer_clock();
    if (!net_start_transport(argc, argv, 0)) {
        printf("RESULT FAIL no network game\n");
        return 1;
    }
    const int n = netplayercount, me = myconnectindex;
    printf("PEER player=%d of %d start_ms=%llu\n", me, n, (unsigned long long)(now_ms() - launched));

    std::vector<int> nextsend(size_t(n), 0), nextrecv(size_t(n), 0);
    std::vector<uint8_t> donesent(size_t(n), 0), donegot(size_t(n), 0), finishedgot(size_t(n), 0);
    bool finishedsent = false, stalled = false;
    int jumpsleft = 0;
    long errors = 0, refused = 0;
    uint8_t packet[NET_MAX_GAME_PACKET], buf[NET_BUFFER_SIZE], want[NET_MAX_GAME_PACKET];
    const uint64_t start = now_ms();
    uint64_t finished_at = 0, lasttick = 0;
    auto all_done = [&] {
        for (int p = 0; p < n; p++)
            if (p != me && (!donesent[size_t(p)] || !donegot[size_t(p)])) return false;
        return true;
    };
    for (;;) {
        const uint64_t t = now_ms();
        if (t - start > uint64_t(seconds) * 1000) break;
        if (jumpsleft > 0) {
            enet_time_set(enet_time_get() + 1000);
            if (--jumpsleft == 0) printf("CLOCK moved on %d s while player 0 was silent\n", STALL_JUMPS);
        }
        if (me == 0 && stallat >= 0 && transportmode == 1 && !stalled) {
            bool reached = true;
            for (int p = 1; p < n; p++) reached = reached && nextsend[size_t(p)] >= stallat;
            if (reached) {
                const uint8_t mark[2] = {STALL_MARK, 0};
                for (int p = 1; p < n; p++) net_send_to_player(int16_t(p), mark, 2);
                printf("STALL silent for %d ms\n", STALL_REAL_MS);
                plat_sleep_ms(STALL_REAL_MS);
                stalled = true;
            }
        }
        if (t - lasttick >= 8) {   // one game tic
            lasttick = t;
            for (int p = 0; p < n; p++) {
                if (p == me) continue;
                for (int b = 0; b < burst && nextsend[size_t(p)] < count; b++) {
                    int len = make_packet(me, p, nextsend[size_t(p)], packet);
                    if (!net_send_to_player(int16_t(p), packet, len)) {
                        refused++;   // the channel is full: the same packet again next tic
                        break;
                    }
                    nextsend[size_t(p)]++;
                }
                if (nextsend[size_t(p)] == count && !donesent[size_t(p)]) {
                    const uint8_t done[2] = {DONE_MARK, uint8_t(me)};
                    if (net_send_to_player(int16_t(p), done, 2)) donesent[size_t(p)] = 1;
                }
            }
        }
        int16_t s;
        int32_t len;
        while ((len = net_receive_packet(&s, buf)) > 0) {
            if (s < 0 || s >= n || s == me) {
                printf("bad sender %d\n", s);
                errors++;
                continue;
            }
            if (len == 2 && buf[0] == STALL_MARK && s == 0 && !stalled) {
                stalled = true;
                jumpsleft = STALL_JUMPS;
                continue;
            }
            if (len == 2 && buf[0] == FINISHED_MARK) {
                finishedgot[size_t(s)] = 1;
                continue;
            }
            if (len == 2 && buf[0] == DONE_MARK) {
                if (nextrecv[size_t(s)] != count || buf[1] != s) {
                    printf("done from %d after %d packets\n", s, nextrecv[size_t(s)]);
                    errors++;
                }
                donegot[size_t(s)] = 1;
                continue;
            }
            const int k = nextrecv[size_t(s)];
            const int wl = make_packet(s, me, k, want);
            if (len != wl || memcmp(buf, want, size_t(wl)) != 0) {
                if (errors < 10)
                    printf("from %d: expected packet %d (%d bytes), got %d (%d bytes)\n", s, k, wl, buf[0] | buf[1] << 8,
                           len);
                errors++;
            }
            nextrecv[size_t(s)] = k + 1;
        }
        if (all_done() && !finishedsent) {
            const uint8_t fin[2] = {FINISHED_MARK, uint8_t(me)};
            finishedsent = true;
            for (int p = 0; p < n; p++)
                if (p != me) finishedsent = net_send_to_player(int16_t(p), fin, 2) && finishedsent;
        }
        bool everyone = finishedsent;
        for (int p = 0; p < n; p++) everyone = everyone && (p == me || finishedgot[size_t(p)]);
        // Stop only when every other peer has everything (a peer that stopped
        // early could not resend what a slower one still lacks); then keep
        // answering a while, so our own last packets are acknowledged.
        if (everyone && !finished_at) finished_at = t;
        if (finished_at && t - finished_at > 2000) break;
        plat_sleep_ms(1);
    }
    long got = 0;
    for (int p = 0; p < n; p++) got += p != me ? nextrecv[size_t(p)] : 0;
    const long expected = long(count) * (n - 1);
    const bool ok = errors == 0 && got == expected && all_done();
    printf("RESULT %s player=%d received=%ld expected=%ld errors=%ld refused=%ld ms=%llu\n", ok ? "ok" : "FAIL", me, got,
           expected, errors, refused, (unsigned long long)(now_ms() - start));
    net_shutdown();
    return ok ? 0 : 1;
}
