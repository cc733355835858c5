// Test aid: the game itself as one machine of a network game, with its local
// controls read from a script instead of the keyboard and the world hash of
// every tic written to a file, so several processes can be compared tic by
// tic. Not a game feature: only the network tests and soaks run it.
//   net_game_peer --scripts DIR --hashes FILE --tics N [game arguments]
// The player of index P reads DIR/playerP.txt (known once the transport has
// numbered the players). Script lines: COUNT TURN HORIZ XVEL YVEL BUTTONS (hex): COUNT tics of that
// record; '#' starts a comment; after the last line the records are empty.
// The hash file gets "TIC HASH SYNCBYTE" for tics 0..N-1, then "END tics=N
// outofsync=0|1"; some tics later the peer quits.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "net/mmulti.h"
#include "player/player.h"
#include "shell/controls.h"
#include "shell/pacing.h"
#include "shell/program.h"
#include "sim/ticrunner.h"
#include "sim_harness.h"
#include "world.h"
#include "actors/actor.h"

namespace {
std::vector<inputrec> script;
const char* scriptdir = nullptr;
bool scriptread = false;
FILE* hashes = nullptr;
int32_t tics = 300;
uint8_t sawoutofsync = 0;
constexpr int32_t QUITAFTER = 45;   // tics run past the last hash, so every peer gets its records

bool read_script(const char* path) {
    FILE* f = fopen(path, "r");
    if (!f) return false;
    char line[256];
    while (fgets(line, sizeof line, f)) {
        if (line[0] == '#' || line[0] == '\n') continue;
        long count, turn, horiz, xvel, yvel;
        unsigned long buttons;
        if (sscanf(line, "%ld %ld %ld %ld %ld %lx", &count, &turn, &horiz, &xvel, &yvel, &buttons) != 6) continue;
        inputrec r{};
        r.turn = (int8_t)turn;
        r.horizchange = (int8_t)horiz;
        r.xvel = (int16_t)xvel;
        r.yvel = (int16_t)yvel;
        r.buttons = (uint32_t)buttons;
        for (long i = 0; i < count && script.size() < 1000000; i++) script.push_back(r);
    }
    fclose(f);
    return true;
}

// The sampler's control reader: the record of the tic being sampled.
void scripted_controls() {
    if (!scriptread) {
        scriptread = true;
        char path[1024];
        snprintf(path, sizeof path, "%s/player%d.txt", scriptdir, (int)myconnectindex);
        if (!read_script(path)) fprintf(stderr, "net_game_peer: cannot read %s\n", path);
    }
    const int32_t t = inputringend[myconnectindex];
    localinput = t >= 0 && (size_t)t < script.size() ? script[(size_t)t] : inputrec{};
}

// The world hash without what each machine keeps for its own screen: the
// players' mode bits, quotes and muzzle-flash visibility (menus, messages
// and the light of this machine's view),
// and what the view notes in world records while it draws (a sprite's
// drawing height, `yshift`, and the drawn tile in the actor record, `aux16`):
// a machine does not draw its own player, so these differ between machines.
// No tic decides anything on them.
uint64_t shared_world_hash() {
    static playerrec players[MAXPLAYERS];
    static int16_t drawn[MAXSPRITES];
    static int8_t shifts[MAXSPRITES];
    memcpy(players, playertab, sizeof players);
    for (playerrec& p : playertab) p.modebits = 0, p.quotetimer = 0, p.quotenumber = 0, p.visibility = 0;
    for (int i = 0; i < MAXSPRITES; i++) {
        drawn[i] = actortab[i].aux16, actortab[i].aux16 = 0;
        shifts[i] = spritetab[i].yshift, spritetab[i].yshift = 0;
    }
    const uint64_t h = sim_world_hash();
    memcpy(playertab, players, sizeof players);
    for (int i = 0; i < MAXSPRITES; i++) actortab[i].aux16 = drawn[i], spritetab[i].yshift = shifts[i];
    return h;
}

void watch_tic() {
    const int32_t t = inputringplay - 1;
    sawoutofsync |= outofsync;
    if (t < tics) {
        fprintf(hashes, "%d %016" PRIx64 " %02x\n", (int)t, shared_world_hash(), world_sync_byte());
        if (t == tics - 1) {
            fprintf(hashes, "END tics=%d outofsync=%d\n", (int)tics, (int)sawoutofsync);
            fflush(hashes);
        }
    } else if (t >= tics + QUITAFTER) {
        playertab[myconnectindex].modebits |= MODE_QUIT;
    }
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest = {argv[0]};
    const char* hashpath = nullptr;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--scripts") && i + 1 < argc) {
            scriptdir = argv[++i];
        } else if (!strcmp(argv[i], "--hashes") && i + 1 < argc) {
            hashpath = argv[++i];
        } else if (!strcmp(argv[i], "--tics") && i + 1 < argc) {
            tics = atoi(argv[++i]);
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (!scriptdir || !hashpath || !(hashes = fopen(hashpath, "w"))) {
        fprintf(stderr, "usage: net_game_peer --scripts DIR --hashes FILE [--tics N] [game arguments]\n");
        return 2;
    }
    pacing_set_control_reader(scripted_controls);
    ticwatch = watch_tic;
    rest.push_back(nullptr);
    return program_main((int)rest.size() - 1, rest.data());
}
