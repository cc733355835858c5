// The keyword table of the behaviour-script language and its lookup.
// Read by the compiler for every word it meets, and by tests.
#include "script/script_keywords.h"

#include <cstring>

// Maps the words of the script language to opcodes and describes how each compiles. An entry's
// position is its opcode, so the rows must follow the scriptop enum exactly: "ifrnd", the fourth
// entry, is OP_IFRND = 3. find_script_keyword turns a word into that position, and the same number
// then indexes this table for the kind and the parameter count. Inserting or moving an entry
// renumbers those behind it and changes what already compiled code means.
const scriptkeywordrec scriptkeywords[] = {
    {"definelevelname", KW_DATA, 0},     {"actor", KW_HEADER, 0},          {"addammo", KW_COMMAND, 2},
    {"ifrnd", KW_IF, 1},                 {"enda", KW_ENDMARK, 0},          {"ifcansee", KW_IF, 0},
    {"ifhitweapon", KW_IF, 0},           {"action", KW_RECORD, 1},         {"ifpdistl", KW_IF, 1},
    {"ifpdistg", KW_IF, 1},              {"else", KW_ELSE, 0},             {"strength", KW_COMMAND, 1},
    {"break", KW_COMMAND, 0},            {"shoot", KW_COMMAND, 1},         {"palfrom", KW_COMMAND, -1},
    {"sound", KW_COMMAND, 1},            {"fall", KW_COMMAND, 0},          {"state", KW_STATE, 1},
    {"ends", KW_ENDMARK, 0},             {"define", KW_DEFINE, 0},         {"//", KW_COMMENT, 0},
    {"ifai", KW_IF, 1},                  {"killit", KW_COMMAND, 0},        {"addweapon", KW_COMMAND, 2},
    {"ai", KW_RECORD, 1},                {"addphealth", KW_COMMAND, 1},    {"ifdead", KW_IF, 0},
    {"ifsquished", KW_IF, 0},            {"sizeto", KW_COMMAND, 2},        {"{", KW_BLOCK, 0},
    {"}", KW_BLOCK, 0},                  {"spawn", KW_COMMAND, 1},         {"move", KW_RECORD, -1},
    {"ifwasweapon", KW_IF, 1},           {"ifaction", KW_IF, 1},           {"ifactioncount", KW_IF, 1},
    {"resetactioncount", KW_COMMAND, 0}, {"debris", KW_COMMAND, 2},        {"pstomp", KW_COMMAND, 0},
    {"/*", KW_COMMENT, 0},               {"cstat", KW_COMMAND, 1},         {"ifmove", KW_IF, 1},
    {"resetplayer", KW_COMMAND, 0},      {"ifonwater", KW_IF, 0},          {"ifinwater", KW_IF, 0},
    {"ifcanshoottarget", KW_IF, 0},      {"ifcount", KW_IF, 1},            {"resetcount", KW_COMMAND, 0},
    {"addinventory", KW_COMMAND, 2},     {"ifactornotstayput", KW_IF, 0},  {"hitradius", KW_COMMAND, 5},
    {"ifp", KW_IF, -1},                  {"count", KW_COMMAND, 1},         {"ifactor", KW_IF, 1},
    {"music", KW_DATA, 0},               {"include", KW_INCLUDE, 0},       {"ifstrength", KW_IF, 1},
    {"definesound", KW_DATA, 0},         {"guts", KW_COMMAND, 2},          {"ifspawnedby", KW_IF, 1},
    {"gamestartup", KW_DATA, 0},         {"wackplayer", KW_COMMAND, 0},    {"ifgapzl", KW_IF, 1},
    {"ifhitspace", KW_IF, 0},            {"ifoutside", KW_IF, 0},          {"ifmultiplayer", KW_IF, 0},
    {"operate", KW_COMMAND, 0},          {"ifinspace", KW_IF, 0},          {"debug", KW_COMMAND, 1},
    {"endofgame", KW_COMMAND, 1},        {"ifbulletnear", KW_IF, 0},       {"ifrespawn", KW_IF, 0},
    {"iffloordistl", KW_IF, 1},          {"ifceilingdistl", KW_IF, 1},     {"spritepal", KW_COMMAND, 1},
    {"ifpinventory", KW_IF, 2},          {"betaname", KW_DATA, 0},         {"cactor", KW_COMMAND, 1},
    {"ifphealthl", KW_IF, 1},            {"definequote", KW_DATA, 0},      {"quote", KW_COMMAND, 1},
    {"ifinouterspace", KW_IF, 0},        {"ifnotmoving", KW_IF, 0},        {"respawnhitag", KW_COMMAND, 0},
    {"tip", KW_COMMAND, 0},              {"ifspritepal", KW_IF, 1},        {"money", KW_COMMAND, 1},
    {"soundonce", KW_COMMAND, 1},        {"addkills", KW_COMMAND, 1},      {"stopsound", KW_COMMAND, 1},
    {"ifawayfromwall", KW_IF, 0},        {"ifcanseetarget", KW_IF, 0},     {"globalsound", KW_COMMAND, 1},
    {"lotsofglass", KW_COMMAND, 1},      {"ifgotweaponce", KW_IF, 1},      {"getlastpal", KW_COMMAND, 0},
    {"pkick", KW_COMMAND, 0},            {"mikesnd", KW_COMMAND, 0},       {"useractor", KW_HEADER, 0},
    {"sizeat", KW_COMMAND, 2},           {"addstrength", KW_COMMAND, 1},   {"cstator", KW_COMMAND, 1},
    {"mail", KW_COMMAND, 1},             {"paper", KW_COMMAND, 1},         {"tossweapon", KW_COMMAND, 0},
    {"sleeptime", KW_COMMAND, 1},        {"nullop", KW_COMMAND, 0},        {"definevolumename", KW_DATA, 0},
    {"defineskillname", KW_DATA, 0},     {"ifnosounds", KW_IF, 0},         {"clipdist", KW_COMMAND, 1},
    {"ifangdiffl", KW_IF, 1},
};
// Catches an entry added or lost, but not two that were swapped: those would still count 112 while
// each word compiled as the other's opcode.
static_assert(sizeof scriptkeywords / sizeof scriptkeywords[0] == NUMSCRIPTKEYWORDS);

// Scans from the start and returns the position of the match, so "actor" gives 1 and "cactor" 77,
// while "Actor" gives -1 because case counts.
int find_script_keyword(std::string_view word) {
    // script_read_word returns an empty word at the end of the text, and word[0] below may not be
    // read on an empty view.
    if (word.empty()) return -1;
    for (int i = 0; i < NUMSCRIPTKEYWORDS; i++) {
        const char* k = scriptkeywords[i].name;
        // The first character rejects most entries cheaply. The lengths are compared before memcmp
        // so that it cannot run past the shorter name, and so that "cstat" (40) does not match
        // "cstator" (101). memcmp is used because a string_view need not end in a null character.
        // A comment mark joined to its text, such as "//note", is six characters against two and
        // finds no entry here.
        if (k[0] == word[0] && strlen(k) == word.size() && memcmp(k, word.data(), word.size()) == 0)
            return i;
    }
    // Opcode 0 is a real keyword, definelevelname, so callers have to compare with -1 rather than
    // test for zero.
    return -1;
}
