// The behaviour-script keyword table: opcode numbers, names and parameter
// shapes. The opcode of a keyword is its index here and is stored in compiled
// code, saved games and compared between peers, so the order is a format.
// Used by the compiler (script_compiler.cpp) and the interpreter.
#pragma once
#include <cstdint>
#include <string_view>

inline constexpr int NUMSCRIPTKEYWORDS = 112;

enum scriptop : int32_t {
    OP_DEFINELEVELNAME = 0, OP_ACTOR = 1, OP_ADDAMMO = 2, OP_IFRND = 3, OP_ENDA = 4,
    OP_IFCANSEE = 5, OP_IFHITWEAPON = 6, OP_ACTION = 7, OP_IFPDISTL = 8, OP_IFPDISTG = 9,
    OP_ELSE = 10, OP_STRENGTH = 11, OP_BREAK = 12, OP_SHOOT = 13, OP_PALFROM = 14,
    OP_SOUND = 15, OP_FALL = 16, OP_STATE = 17, OP_ENDS = 18, OP_DEFINE = 19,
    OP_COMMENT = 20, OP_IFAI = 21, OP_KILLIT = 22, OP_ADDWEAPON = 23, OP_AI = 24,
    OP_ADDPHEALTH = 25, OP_IFDEAD = 26, OP_IFSQUISHED = 27, OP_SIZETO = 28, OP_LEFTBRACE = 29,
    OP_RIGHTBRACE = 30, OP_SPAWN = 31, OP_MOVE = 32, OP_IFWASWEAPON = 33, OP_IFACTION = 34,
    OP_IFACTIONCOUNT = 35, OP_RESETACTIONCOUNT = 36, OP_DEBRIS = 37, OP_PSTOMP = 38,
    OP_BLOCKCOMMENT = 39, OP_CSTAT = 40, OP_IFMOVE = 41, OP_RESETPLAYER = 42, OP_IFONWATER = 43,
    OP_IFINWATER = 44, OP_IFCANSHOOTTARGET = 45, OP_IFCOUNT = 46, OP_RESETCOUNT = 47,
    OP_ADDINVENTORY = 48, OP_IFACTORNOTSTAYPUT = 49, OP_HITRADIUS = 50, OP_IFP = 51,
    OP_COUNT = 52, OP_IFACTOR = 53, OP_MUSIC = 54, OP_INCLUDE = 55, OP_IFSTRENGTH = 56,
    OP_DEFINESOUND = 57, OP_GUTS = 58, OP_IFSPAWNEDBY = 59, OP_GAMESTARTUP = 60,
    OP_WACKPLAYER = 61, OP_IFGAPZL = 62, OP_IFHITSPACE = 63, OP_IFOUTSIDE = 64,
    OP_IFMULTIPLAYER = 65, OP_OPERATE = 66, OP_IFINSPACE = 67, OP_DEBUG = 68, OP_ENDOFGAME = 69,
    OP_IFBULLETNEAR = 70, OP_IFRESPAWN = 71, OP_IFFLOORDISTL = 72, OP_IFCEILINGDISTL = 73,
    OP_SPRITEPAL = 74, OP_IFPINVENTORY = 75, OP_BETANAME = 76, OP_CACTOR = 77,
    OP_IFPHEALTHL = 78, OP_DEFINEQUOTE = 79, OP_QUOTE = 80, OP_IFINOUTERSPACE = 81,
    OP_IFNOTMOVING = 82, OP_RESPAWNHITAG = 83, OP_TIP = 84, OP_IFSPRITEPAL = 85, OP_MONEY = 86,
    OP_SOUNDONCE = 87, OP_ADDKILLS = 88, OP_STOPSOUND = 89, OP_IFAWAYFROMWALL = 90,
    OP_IFCANSEETARGET = 91, OP_GLOBALSOUND = 92, OP_LOTSOFGLASS = 93, OP_IFGOTWEAPONCE = 94,
    OP_GETLASTPAL = 95, OP_PKICK = 96, OP_MIKESND = 97, OP_USERACTOR = 98, OP_SIZEAT = 99,
    OP_ADDSTRENGTH = 100, OP_CSTATOR = 101, OP_MAIL = 102, OP_PAPER = 103, OP_TOSSWEAPON = 104,
    OP_SLEEPTIME = 105, OP_NULLOP = 106, OP_DEFINEVOLUMENAME = 107, OP_DEFINESKILLNAME = 108,
    OP_IFNOSOUNDS = 109, OP_CLIPDIST = 110, OP_IFANGDIFFL = 111,
};

// How a keyword compiles.
enum scriptkwkind : uint8_t {
    KW_DATA,       // compile time only: fills a data table, no code
    KW_DEFINE,     // define NAME value: a label, no code
    KW_COMMENT,    // // and /*: no code
    KW_INCLUDE,    // include FILE: no code of its own
    KW_HEADER,     // actor, useractor: a 4-word actorheaderrec in place of the opcode
    KW_ENDMARK,    // enda, ends: the opcode stays as an end marker
    KW_BLOCK,      // { and }: the opcode stays
    KW_ELSE,       // else: opcode and one jump word
    KW_COMMAND,    // opcode and `params` parameter words
    KW_IF,         // opcode, `params` parameter words and one jump word
    KW_RECORD,     // action, ai, move: a record definition outside an actor or state, a command inside
    KW_STATE,      // state: a definition outside, a call (opcode and address) inside
};

struct scriptkeywordrec {
    const char* name;
    scriptkwkind kind;
    int8_t params;   // parameter words in code; -1 where the count varies (palfrom, ifp, move)
};

extern const scriptkeywordrec scriptkeywords[NUMSCRIPTKEYWORDS];

// Opcode of a keyword (exact, case-sensitive match), or -1.
int find_script_keyword(std::string_view word);
