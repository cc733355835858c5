// vaskgen: command-line front of the data generators in tools/lib.
//   vaskgen demo <folder>    writes the demo data set (vask3d_demo.grp) into the folder
//   vaskgen seeds <folder>   writes fuzzing seed corpora, one sub-folder per fuzz target
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "collisionseeds.h"
#include "configseeds.h"
#include "demodata.h"
#include "demoscreens.h"
#include "engineseeds.h"
#include "fileseeds.h"
#include "gamepacketseeds.h"
#include "netseeds.h"
#include "renderseeds.h"
#include "scriptseeds.h"
#include "rtswriter.h"
#include "savewriter.h"
#include "shellseeds.h"
#include "soundwriter.h"
#include "spawnseeds.h"

// Returns the exit status instead of exiting, so main can pass it straight on; 2 marks a bad
// command line, while 1 marks a generator that failed.
static int usage() {
    fprintf(stderr, "usage: vaskgen demo <folder> | vaskgen seeds <folder>\n");
    return 2;
}

int main(int argc, char** argv) {
    // Both argv[1] and argv[2] are read next, so argc must be at least 3; further arguments are
    // ignored.
    if (argc < 3) return usage();
    std::string cmd = argv[1], dir = argv[2];
    // The result is ignored so that an existing folder can be reused. Only the last path component
    // is created: for a/b, a must already exist.
    mkdir(dir.c_str(), 0755);
    if (cmd == "demo") {
        std::string err;
        if (!write_demo_data(dir, &err)) {
            fprintf(stderr, "vaskgen: %s\n", err.c_str());
            return 1;
        }
        printf("wrote %s/%s\n", dir.c_str(), DEMOGRPNAME);
        return 0;
    }
    if (cmd == "seeds") {
        // The first writer to return false ends the run with status 1, so the later ones are
        // skipped and main removes nothing already written.
        if (!write_tile_table_stream_seeds(dir)) return 1;
        if (!write_group_map_seeds(dir)) return 1;
        if (!write_collision_seeds(dir)) return 1;
        if (!write_script_seeds(dir)) return 1;
        if (!write_render_seeds(dir)) return 1;
        if (!write_event_and_group_search_seeds(dir)) return 1;
        if (!write_sound_seeds(dir)) return 1;
        if (!write_config_seeds(dir)) return 1;
        if (!write_spawn_seeds(dir)) return 1;
        if (!write_rts_seeds(dir)) return 1;
        if (!write_shell_command_seeds(dir)) return 1;
        if (!write_anim_seeds(dir)) return 1;
        if (!write_net_seeds(dir)) return 1;
        if (!write_save_demo_seeds(dir)) return 1;
        if (!write_gamepacket_seeds(dir)) return 1;
        return 0;
    }
    // The comparisons are case-sensitive, so "Demo" lands here and exits with 2.
    return usage();
}
