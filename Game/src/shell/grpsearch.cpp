// Start-up search for the base group file and its identification by CRC-32.
// Called once by the program entry before the command line is read.
#include "shell/grpsearch.h"

#include <cstdio>
#include <string>
#include <vector>

#include "cache1d.h"
#include "engine_hooks.h"
#include "platform/platform.h"
#include "shell/program.h"

// The first four rows are the published editions; the fifth is the data set
// that our own generator builds (its last entry forges the file's CRC-32 to
// DEMOGRPCRC), so the demo starts without the "corrupted" question.
const grpeditionrec grpeditions[] = {
    {0x983AD923, "Vask Torvo 3D Unregistered Shareware v1.3D", 11035779},
    {0xBBC9CE44, "Vask Torvo 3D Full Version v1.3D          ", 26524524},
    {0xF514A6AC, "Vask Torvo 3D v1.4 - Vireon Edition       ", 44348015},
    {0xFD3DCFF1, "Vask Torvo 3D v1.5 - Vireon Edition       ", 44356548},
    {DEMOGRPCRC, "Vask Torvo 3D Generated Demo Data         ", 0},
    {0, "HACK/UNKNOWN  ", 0},
};
// Leaves out the last row on purpose. The lookup stops before it, so a CRC of 0 is not taken for a
// known edition, and grp_edition_name uses this same number as the index of the fallback text.
const int grpeditioncount = 5;
static_assert(sizeof(grpeditions) / sizeof(grpeditions[0]) == 6);

uint8_t editionkind = 0;
char basegrpname[256] = "";

int grp_edition_index(uint32_t crc) {
    for (int i = 0; i < grpeditioncount; i++)
        if (grpeditions[i].crc == crc) return i;
    return -1;
}

const char* grp_edition_name(uint32_t crc) {
    int i = grp_edition_index(crc);
    return i >= 0 ? grpeditions[i].description : grpeditions[grpeditioncount].description;
}

// Tells the edition by which marker file can be opened, so the base group must be loaded first.
// Gives 0 when none of them is found.
uint8_t probe_edition_kind() {
    struct probe {
        const char* name;
        uint8_t kind;
    };
    // The order matters because the first hit wins: a group holding both E4L11.MAP and E3L11.MAP
    // gives 3, and would give 2 if the last two rows were swapped.
    static constexpr probe probes[] = {{"VASKDC9.MAP", 4}, {"VASKSW.BIN", 1}, {"E4L11.MAP", 3}, {"E3L11.MAP", 2}};
    for (const probe& p : probes) {
        int h = file_open(p.name, 0);
        if (h >= 0) {
            file_close(h);
            return p.kind;
        }
    }
    return 0;
}

namespace {
// The byte of a refused answer, printable for a message.
char shown(int c) { return c >= 32 && c < 127 ? (char)c : '?'; }
}  // namespace

char grpsearchfatal[512] = "";

int search_base_group(int (*getkey)()) {
    // Cleared first so that a text left by an earlier call can't be taken for this one's. Each
    // GRPSEARCH_FAILED return below fills it; a refusal leaves it empty.
    grpsearchfatal[0] = 0;
    std::string pattern = "vask3d*.grp";
    std::vector<std::string> found;
    if (gamedir[0]) {
        found = plat_find_matching(gamedir, "vask3d", ".grp");
        if (!found.empty()) pattern = plat_join_path(gamedir, "vask3d*.grp");
    }
    // The plain search runs only when the game folder is unset or has no match. The two lists are
    // not merged, so one match in the game folder hides the files found here.
    if (found.empty()) found = plat_find_matching("", "vask3d", ".grp");
    console_log("Searching vask3d*.grp:\n\n");
    if (found.empty()) {
        snprintf(grpsearchfatal, sizeof grpsearchfatal, "Can't find %s\n", pattern.c_str());
        return GRPSEARCH_FAILED;
    }

    // The answer is a single digit, so files past the ninth are neither listed nor selectable:
    // with 12 found, 9 are offered.
    int listed = (int)found.size() < MAXLISTEDGRPS ? (int)found.size() : MAXLISTEDGRPS;
    for (int i = 0; i < listed; i++)
        console_log("Found GRP #%d:   %lld Bytes   %s \n", i + 1, (long long)plat_file_size(found[i]),
                    found[i].c_str());

    // A single file is taken without asking; index 0 is valid because an empty list has already
    // returned.
    int choice = 0;
    if (listed > 1) {
        // Sized one past the maximum and zero-filled, so the keys always end as a string: three
        // files give "123".
        char accepted[MAXLISTEDGRPS + 1] = {};
        for (int i = 0; i < listed; i++) accepted[i] = (char)('1' + i);
        console_log("\n-> Choose a base GRP file from 1 to %c: ", '0' + listed);
        int refused = 0;
        int c = plat_console_answer(accepted, &refused, getkey);
        // End of input is tested before the general negative case, because there is then no
        // refused character to show in the message.
        if (c == PLAT_ANSWER_END) {
            snprintf(grpsearchfatal, sizeof grpsearchfatal, "\nNo base GRP file was chosen (end of input).\n");
            return GRPSEARCH_FAILED;
        }
        if (c < 0) {
            snprintf(grpsearchfatal, sizeof grpsearchfatal,
                     "\nNo base GRP file was chosen (the answer '%c' is not one of 1 to %c).\n", shown(refused),
                     '0' + listed);
            return GRPSEARCH_FAILED;
        }
        console_log("%c\n", c);
        // Turns the key back into a list index: '3' becomes 2. Only the keys in `accepted` get
        // this far, so it stays below `listed`.
        choice = c - '1';
    }
    snprintf(basegrpname, sizeof basegrpname, "%s", found[choice].c_str());

    // Loading has to come before the two steps below: the edition probes open files through the
    // file layer, and the identification reads the CRC of group 0.
    if (load_group_file(basegrpname) < 0) {
        if (grouperror[0]) console_log("%s\n", grouperror);   // it names the file
        snprintf(grpsearchfatal, sizeof grpsearchfatal, "%s",
                 "Could not initialize any original BASE vask3d*.grp file\n"
                 "Even if you are playing a custom GRP you still need\n"
                 "an original base GRP file as Shareware/Full 1.3D GRP or\n"
                 "the v1.5 VIREON GRP file. Such a file seems to be missing\n"
                 "or is corrupted\n");
        return GRPSEARCH_FAILED;
    }

    editionkind = probe_edition_kind();

    // The CRC only decides whether the player is questioned. The edition kind comes from the
    // probes above and is set for an unknown file too, even if the player then refuses it.
    int row = grp_edition_index(grpcrcs[0]);
    if (row >= 0) {
        console_log("GRP identified as:\n");
        console_log("%s\n", grpeditions[row].description);
        return GRPSEARCH_OK;
    }
    console_log("The content of your original BASE *.GRP is corrupted. CRC=%X\nYou may run in troubles. Official GRP are:\n\n",
                grpcrcs[0]);
    // Stops at 4 to list the published editions only; the generated demo row is recognised by the
    // lookup but not recommended here.
    for (int i = 0; i < 4; i++)
        console_log("%s -> CRC32=%X  Size=%d bytes\n", grpeditions[i].description, grpeditions[i].crc,
                    (int)grpeditions[i].size);
    console_log("\nYou should try to get one of these GRP only as a base GRP\nDo you want to continue anyway? (Y/N): ");
    int refused = 0;
    int c = plat_console_answer("yYnN", &refused, getkey);
    if (c == PLAT_ANSWER_END) {
        console_log("\nNo answer (end of input): taken as N.\n");
        return GRPSEARCH_REFUSED;
    }
    if (c < 0) {
        console_log("\nThe answer '%c' is not Y or N: taken as N.\n", shown(refused));
        return GRPSEARCH_REFUSED;
    }
    // Setting bit 0x20 folds the four accepted letters to lower case: 'Y' (0x59) becomes 'y'
    // (0x79), so one comparison settles the answer.
    c = c | 0x20;
    console_log("%c\n", c);
    return c == 'n' ? GRPSEARCH_REFUSED : GRPSEARCH_OK;
}

// Turns the search result into an end of the program or a plain return. A null `getkey` makes the
// questions read the console. A refusal ends with code 0 and an empty text, while a failure passes
// on the text the search left.
void find_and_identify_base_group() {
    int r = search_base_group(nullptr);
    if (r == GRPSEARCH_FAILED) fatal_code0_as_error("%s", grpsearchfatal);
    if (r == GRPSEARCH_REFUSED) fatal_error_exit(0, "%s", "");   // the player's own choice
}
