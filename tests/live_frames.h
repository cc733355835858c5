// The frames a running game shows, for the window tests: the level is alive
// (actors wake, walk and fly from the first tic), so a screenshot of the real
// program shows the world as it stands after whichever tic ran last. The
// game's tics are replayed here in process with the same empty input records
// that an untouched keyboard and mouse give, and each tic's frame is kept as
// a hash of its colours, so a screenshot is looked up in one step.
// Costs one game tic and one drawn frame per tic replayed.
#pragma once
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "net/mmulti.h"
#include "shell/pacing.h"
#include "sim/ticrunner.h"

namespace liveframes {

inline uint64_t hash_rgb(const std::vector<uint32_t>& rgb) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint32_t v : rgb) h = (h ^ v) * 0x100000001b3ull;
    return h;
}

// Hash of each tic's frame (tic 0 = the level as entered) -> the tic.
// `draw` draws the world as it stands now into RGB.
inline std::unordered_map<uint64_t, int> frames_of_first_tics(int tics,
                                                               const std::function<std::vector<uint32_t>()>& draw) {
    std::unordered_map<uint64_t, int> seen;
    for (int tic = 0;; tic++) {
        seen.emplace(hash_rgb(draw()), tic);
        if (tic == tics) break;
        for (int p = playerlinkfirst; p >= 0; p = playerlinknext[p]) {
            int32_t t = inputringend[p];
            inputring[t & (INPUTRINGSIZE - 1)][p] = inputrec{};
            inputringend[p] = t + 1;
        }
        run_game_tic();
    }
    return seen;
}

}  // namespace liveframes
