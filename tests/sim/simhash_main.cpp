// simhash FILE: runs every scenario of a scripted-runs file through the
// simulation harness and prints each tic's world hash. check.sh compares the
// output of the g++ build with that of the clang build.
#include <cinttypes>
#include <cstdio>

#include "engine_hooks.h"
#include "sim_harness.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: simhash SCRIPTED-RUNS-FILE\n");
        return 2;
    }
    std::vector<simscript> scripts;
    std::string err;
    if (sim_load_script_file(argv[1], &scripts, &err) != 0) {
        fprintf(stderr, "simhash: %s\n", err.c_str());
        return 1;
    }
    for (const simscript& s : scripts) {
        std::vector<uint64_t> hashes;
        if (sim_run_script(s, &hashes) != 0) {
            fprintf(stderr, "simhash: scenario %s: %s\n", s.name.c_str(), simerror.c_str());
            return 1;
        }
        printf("scenario %s\n", s.name.c_str());
        for (size_t t = 0; t < hashes.size(); t++) printf("%zu %016" PRIx64 "\n", t + 1, hashes[t]);
    }
    engine_reset_hooks();
    return 0;
}
