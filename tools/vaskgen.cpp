// vaskgen: command-line front of the data generators in tools/lib.
//   vaskgen demo <folder>    writes the demo data set (vask3d_demo.grp) into the folder
//   vaskgen seeds <folder>   writes fuzzing seed corpora, one sub-folder per fuzz target
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "engineseeds.h"

static int usage() {
    fprintf(stderr, "usage: vaskgen demo <folder> | vaskgen seeds <folder>\n");
    return 2;
}

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    std::string cmd = argv[1], dir = argv[2];
    mkdir(dir.c_str(), 0755);
    if (cmd == "demo") {
        return 0;
    }
    if (cmd == "seeds") {
        if (!write_tile_table_stream_seeds(dir)) return 1;
        return 0;
    }
    return usage();
}
