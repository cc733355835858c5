// libFuzzer target: the game-packet dispatcher on arbitrary packets from
// each sender index. The input is a run of packets: [sender byte][length
// byte pair][bytes]; they go through net_receive_game_packets as they would
// arrive from the transport, in a four-player game of either topology and
// packets-per-tic setting. Nothing may read or write out of bounds, and the
// rings must keep their invariants. Starts and loads only wait (the frame
// loop would run them), so nothing here enters a level.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine_hooks.h"
#include "net/mmulti.h"
#include "net/netgame.h"
#include "player/player.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"
#include "shell/pacing.h"

namespace {
const uint8_t* cur;
size_t left;

int32_t from_input(int16_t* sender, uint8_t* buf, int32_t cap) {
    if (left < 3) return 0;
    *sender = (int16_t)((int8_t)cur[0]);   // -128..127: unknown senders too
    int32_t n = cur[1] | (cur[2] & 7) << 8;
    cur += 3, left -= 3;
    if ((size_t)n > left) n = (int32_t)left;
    if (n > cap) n = cap;
    memcpy(buf, cur, (size_t)n);
    cur += n, left -= (size_t)n;
    return n < 1 ? 0 : n;   // an empty packet ends the call, as the transport's 0 does
}
void drop_sent(int16_t, const uint8_t*, int32_t) {}
void quiet(const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        engine_hooks h{};
        h.log = quiet;
        engine_set_hooks(h);
        return true;
    }();
    (void)once;
    if (size < 2) return 0;
    // packets that end the program by design (obsolete peer, refused auto-aim) are not fuzzed
    for (size_t i = 2; i + 3 <= size;) {
        size_t n = data[i + 1] | (data[i + 2] & 7) << 8;
        if (i + 3 < size && (data[i + 3] == PACKET_NOAUTOAIM || (data[i + 3] == PACKET_NAME && n >= 2 && i + 4 < size &&
                                                                  (data[i + 4] == 27 || data[i + 4] == 117))))
            return 0;
        i += 3 + n;
    }
    pacing_clear_rings();
    net_clear_deferred_start();
    net_set_player_links(4);
    myconnectindex = (int16_t)(data[0] & 3);
    nettopology = data[0] & 4 ? 1 : 0;
    ticsperpacket = (uint8_t)(1 << ((data[0] >> 3) % 3));
    inputringplay = data[1];
    for (int p = 0; p < 4; p++) inputringend[p] = inputringplay;
    for (uint8_t& a : playeractive) a = 1;
    // inside a running level a peer's leave packet (255) asks the quit
    // question instead of ending this process
    playertab[myconnectindex].modebits = MODE_LEVELRUNNING;
    quitrequested = 0;
    cur = data + 2;
    left = size - 2;
    net_set_packet_source(from_input);
    net_set_packet_sink(drop_sent);
    while (left >= 3) net_receive_game_packets();
    for (int p = 0; p < 4; p++)
        if (inputringend[p] - inputringplay > INPUTRINGSIZE - 1 && inputringend[p] != 0) std::abort();
    net_set_packet_source(nullptr);
    net_set_packet_sink(nullptr);
    net_reset_single_player();
    return 0;
}
