// Builds the script compiler's fuzz seeds from the demo script and from the
// keyword table, so every keyword appears in the corpus.
#include "scriptseeds.h"

#include <sys/stat.h>

#include <cstdio>

#include "demoscript.h"
#include "grpwriter.h"
#include "script/script_keywords.h"

// Assembles inputs for the script fuzz target in memory and saves them as numbered files.
// script_fuzz_seeds joins the demo script with its includes, generates a script from the keyword
// table and adds short hand-written texts. write_script_seeds saves the list in order, so a seed's
// position gives its file name and reordering the pushes renames the seeds.
std::vector<std::string> script_fuzz_seeds() {
    std::vector<std::string> seeds;
    std::vector<demoscriptfile> demo = demo_script_files();
    std::string all = demo[0].text;
    // The NUL needs a counted string, because a "\0" literal would append nothing.
    for (size_t i = 1; i < demo.size(); i++) all += std::string(1, '\0') + demo[i].name + "\n" + demo[i].text;
    seeds.push_back(all);

    // one actor using every code keyword with small numbers
    std::string every = "action A 1 2 3 4 5\r\nmove M 1 2\r\nai I A M 1 2\r\nstate S nullop ends\r\nactor 1 2 A M 3\r\n";
    for (int op = 0; op < NUMSCRIPTKEYWORDS; op++) {
        const scriptkeywordrec& k = scriptkeywords[op];
        if (k.kind == KW_COMMAND || k.kind == KW_IF) {
            every += k.name;
            // A negative params still gets two arguments, so -1 yields " 1 2" just as 2 does.
            for (int p = 0; p < (k.params < 0 ? 2 : k.params); p++) {
                every += ' ';
                every += std::to_string(p + 1);
            }
            every += k.kind == KW_IF ? " { nullop } else nullop\r\n" : "\r\n";
        }
    }
    // Ends the actor opened above; its action, move, ai and state were all declared before it.
    every += "action A move M 4 ai I state S\r\nenda\r\nuseractor 2 5 enda\r\n";
    seeds.push_back(every);

    seeds.push_back("definesound 308 A.VOC 1 2 3 4 5\r\ndefinelevelname 1 2 X.MAP 01:30 1x:y0 Name\r\n"
                    "definevolumename 0 v\r\ndefineskillname 3 s\r\ndefinequote 5 q\r\nmusic 0 a.mid b.mid\r\n"
                    "betaname x\r\ngamestartup 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26\r\n");
    // State T is reached through two levels of includes: main text, A.CON, B.CON.
    seeds.push_back("include A.CON\r\nactor 1 state T enda\r\n" + std::string(1, '\0') + "A.CON\ninclude B.CON\r\n" +
                    std::string(1, '\0') + "B.CON\nstate T { ifrnd 3 killit } ends\r\n");
    seeds.push_back("{x }x //x /*x */x\r\ndefine actor 1\r\nenda ends else }\r\nactor 9216 enda\r\n/* open\r\n");
    return seeds;
}

bool write_script_seeds(const std::string& dir) {
    std::string sub = dir + "/script_fuzz";
    // The result is ignored so that an existing folder is accepted; a missing one makes the first
    // write fail.
    mkdir(sub.c_str(), 0755);
    std::vector<std::string> seeds = script_fuzz_seeds();
    for (size_t i = 0; i < seeds.size(); i++) {
        char name[32];
        snprintf(name, sizeof name, "/seed%02zu", i);
        const std::string& s = seeds[i];
        if (!write_file_bytes(sub + name, std::vector<uint8_t>(s.begin(), s.end()))) return false;
    }
    return true;
}
