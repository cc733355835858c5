// The interpreter core: one actor's run per tic, action timing, dispatch,
// control flow (ifs, else, blocks, state calls, break, killit), the deletion
// and sleep rules, and checked access to the compiled code.
// Called by the status-list passes; the commands live in interp_actor.cpp
// (actor state, conditions) and interp_world.cpp (players, spawning, sounds).
#include "script/interp.h"

#include "actors/actor_move.h"
#include "engine_hooks.h"
#include "fixmath.h"
#include "player/player.h"
#include "script/interp_local.h"
#include "script/script_compiler.h"
#include "script/script_keywords.h"
#include "shell/gameoptions.h"

#include <algorithm>

// ---- context ----
int32_t scriptip;
uint8_t scriptstop;
int16_t curplayer;
int16_t cursprite;
spriterec* curspriteptr;
actorrec* curstate;
int32_t curplayerdist;
int16_t playerspritetarget;

namespace {

int32_t nesting;      // execute_script_op calls open in this run
int32_t steps;        // instructions executed in this run
bool guardlogged;     // the runaway message of this run was logged

constexpr scriptopclass build_class(int op) {
    switch (op) {
    // compile-time keywords never stand in code
    case OP_DEFINELEVELNAME: case OP_ACTOR: case OP_DEFINE: case OP_COMMENT: case OP_BLOCKCOMMENT:
    case OP_MUSIC: case OP_INCLUDE: case OP_DEFINESOUND: case OP_GAMESTARTUP: case OP_BETANAME:
    case OP_DEFINEQUOTE: case OP_USERACTOR: case OP_DEFINEVOLUMENAME: case OP_DEFINESKILLNAME:
        return OPC_INVALID;
    case OP_ENDA: case OP_ENDS: case OP_BREAK: case OP_ELSE: case OP_LEFTBRACE: case OP_RIGHTBRACE:
    case OP_STATE: case OP_KILLIT:
        return OPC_CONTROL;
    // actor state
    case OP_ACTION: case OP_AI: case OP_MOVE: case OP_COUNT: case OP_RESETCOUNT: case OP_RESETACTIONCOUNT:
    case OP_SLEEPTIME: case OP_STRENGTH: case OP_ADDSTRENGTH: case OP_CSTAT: case OP_CSTATOR: case OP_CLIPDIST:
    case OP_CACTOR: case OP_SPRITEPAL: case OP_GETLASTPAL: case OP_SIZEAT: case OP_SIZETO: case OP_FALL:
    // every condition
    case OP_IFAI: case OP_IFACTION: case OP_IFACTIONCOUNT: case OP_IFMOVE: case OP_IFCOUNT: case OP_IFACTOR:
    case OP_IFSTRENGTH: case OP_IFSPRITEPAL: case OP_IFDEAD: case OP_IFHITWEAPON: case OP_IFWASWEAPON:
    case OP_IFSPAWNEDBY: case OP_IFNOTMOVING: case OP_IFACTORNOTSTAYPUT: case OP_IFBULLETNEAR: case OP_IFRND:
    case OP_IFRESPAWN: case OP_IFSQUISHED: case OP_IFONWATER: case OP_IFINWATER: case OP_IFOUTSIDE:
    case OP_IFINSPACE: case OP_IFINOUTERSPACE: case OP_IFFLOORDISTL: case OP_IFCEILINGDISTL: case OP_IFGAPZL:
    case OP_IFAWAYFROMWALL: case OP_IFPDISTL: case OP_IFPDISTG: case OP_IFPHEALTHL: case OP_IFANGDIFFL:
    case OP_IFMULTIPLAYER: case OP_IFHITSPACE: case OP_IFNOSOUNDS: case OP_IFCANSEE: case OP_IFCANSEETARGET:
    case OP_IFCANSHOOTTARGET: case OP_IFP: case OP_IFPINVENTORY: case OP_IFGOTWEAPONCE:
        return OPC_ACTOR;
    default:
        return OPC_WORLD;
    }
}

constexpr auto opclasses = [] {
    struct table {
        scriptopclass c[NUMSCRIPTKEYWORDS];
    } t{};
    for (int op = 0; op < NUMSCRIPTKEYWORDS; op++) t.c[op] = build_class(op);
    return t;
}();

// Logs the first runaway of a run, naming the actor's tile.
void stop_runaway(const char* what) {
    scriptstop = SCRIPT_DELETE;
    if (guardlogged) return;
    guardlogged = true;
    console_log("Script of tile %d %s; the actor is removed.\n", curspriteptr ? (int)curspriteptr->tile : -1, what);
}

// Follows the address stored in code word `at` (a jump word or a state
// target): it must be marked as an address and lie inside the code.
int32_t follow_address(int32_t at) {
    int32_t target = script_word(at);
    if (scriptstop == SCRIPT_DELETE) return -1;
    if (scriptrelocflags[at] != 1 || target < 1 || target >= script_code_end()) {
        stop_runaway("follows a word that is no address");
        return -1;
    }
    return target;
}

void delete_current_sprite() { remove_sprite(cursprite); }

bool sprite_sleeps_here(const spriterec& s, bool enemy) {
    if (s.status == 1) {
        if (enemy) {
            if (s.xscale > 60) return false;
            if (s.extravalue <= 0 && gameoptions.activemonsterrespawn == 1) return false;
        } else if ((s.cstat & SPRITE_INVISIBLE) && gameoptions.activeitemrespawn == 1) {
            return false;
        }
        return true;
    }
    if (s.status == 6)
        return std::find(std::begin(sleepingstandingtiles), std::end(sleepingstandingtiles), s.tile) !=
               std::end(sleepingstandingtiles);
    return false;
}

void advance_action_timing() {
    if (curstate->actionpointer == 0) return;
    const int32_t* action = script_record(curstate->actionpointer, ACTIONRECWORDS);
    if (!action) return;   // a stored address outside the code animates nothing
    curspriteptr->lotag = (int16_t)(curspriteptr->lotag + ACTIONTICKSPERTIC);
    if (curspriteptr->lotag > action[ACTION_DELAY]) {
        curstate->actioncount = wadd(curstate->actioncount, 1);
        curspriteptr->lotag = 0;
        curstate->actionframe = wadd(curstate->actionframe, action[ACTION_INCREMENT]);
    }
    int64_t span = (int64_t)action[ACTION_FRAMES] * action[ACTION_INCREMENT];
    if (std::abs((int64_t)curstate->actionframe) >= std::abs(span)) curstate->actionframe = 0;
}

}  // namespace

scriptopclass script_op_class(int32_t op) {
    if (op < 0 || op >= NUMSCRIPTKEYWORDS) return OPC_INVALID;
    return opclasses.c[op];
}

int32_t script_code_end() { return std::clamp<int32_t>(scriptcode[0], 0, MAXSCRIPTSIZE); }

int32_t script_word(int32_t address) {
    if (address < 1 || address >= script_code_end()) {
        scriptstop = SCRIPT_DELETE;
        return 0;
    }
    return scriptcode[address];
}

const int32_t* script_record(int32_t address, int words) {
    if (address < 1 || (int64_t)address + words > script_code_end()) return nullptr;
    return scriptcode + address;
}

playerrec* script_player() { return curplayer >= 0 && curplayer < MAXPLAYERS ? &playertab[curplayer] : nullptr; }

int script_player_sprite_index() {
    playerrec* p = script_player();
    if (!p || p->spriteindex < 0 || p->spriteindex >= MAXSPRITES) return -1;
    if (spritetab[p->spriteindex].status >= MAXSTATUS) return -1;   // a freed slot is no sprite
    return p->spriteindex;
}

spriterec* script_player_sprite() {
    int s = script_player_sprite_index();
    return s >= 0 ? &spritetab[s] : nullptr;
}

void branch_on_condition(bool condition) {
    if (condition) {
        scriptip += 2;   // past the last parameter and the jump word
        execute_script_op();
        return;
    }
    int32_t target = follow_address(scriptip + 1);
    if (target < 0) return;
    scriptip = target;
    if (scriptcode[scriptip] == OP_ELSE) {
        scriptip += 2;
        execute_script_op();
    }
}

bool execute_script_op() {
    if (scriptstop != SCRIPT_RUN) return true;
    if (++steps > MAXSCRIPTSTEPS) {
        stop_runaway("runs too many instructions in one tic");
        return true;
    }
    int32_t op = script_word(scriptip);
    if (scriptstop != SCRIPT_RUN) return true;
    if (nesting >= MAXSCRIPTNESTING) {
        stop_runaway("nests blocks or states too deeply");
        return true;
    }
    nesting++;
    bool ended = false;
    switch (script_op_class(op)) {
    case OPC_INVALID:
        // the actor is deleted; scriptip stays on the word
        scriptstop = SCRIPT_DELETE;
        break;
    case OPC_ACTOR:
        ended = execute_actor_command(op);
        break;
    case OPC_WORLD:
        ended = execute_world_command(op);
        break;
    case OPC_CONTROL:
        switch (op) {
        case OP_ENDA:
        case OP_ENDS:
        case OP_BREAK:
            // scriptip stays: each enclosing block meets the same break again
            ended = true;
            break;
        case OP_ELSE: {
            // reached in sequence after a then-statement: skip the else-statement
            int32_t target = follow_address(scriptip + 1);
            if (target >= 0) scriptip = target;
            break;
        }
        case OP_LEFTBRACE:
            scriptip++;
            while (!execute_script_op()) {}
            break;
        case OP_RIGHTBRACE:
            scriptip++;
            ended = true;
            break;
        case OP_STATE: {
            int32_t target = follow_address(scriptip + 1);
            if (target < 0) break;
            int32_t back = scriptip + 2;
            scriptip = target;
            while (!execute_script_op()) {}
            scriptip = back;
            break;
        }
        case OP_KILLIT:
            scriptstop = SCRIPT_DELETE;
            break;
        }
        break;
    }
    nesting--;
    return ended;
}

void run_actor_script(int sprite, int player, int32_t distance) {
    if (sprite < 0 || sprite >= MAXSPRITES) return;
    spriterec& s = spritetab[sprite];
    if (s.status < 0 || s.status >= MAXSTATUS) return;   // a free slot has no actor
    curplayerdist = distance;
    curplayer = (int16_t)player;
    cursprite = (int16_t)sprite;
    curspriteptr = &s;
    curstate = &actortab[sprite];
    if (s.tile < 0 || s.tile >= MAXACTORTILES) return;
    int32_t header = tileactorentry[s.tile];
    if (header == 0) return;

    scriptstop = SCRIPT_RUN;
    scriptip = header + ACTORHEADERWORDS;
    nesting = 0;
    steps = 0;
    guardlogged = false;

    // a sprite in no sector is removed (an enemy counts as killed)
    if (s.sector < 0 || s.sector >= MAXSECTORS) {
        if (sprite_is_enemy(s))
            if (playerrec* p = script_player()) p->kills++;
        delete_current_sprite();
        return;
    }

    advance_action_timing();

    while (!execute_script_op()) {}

    if (scriptstop == SCRIPT_DELETE) {
        if (playerrec* p = script_player())
            if (p->stomptarget == cursprite) p->stomptarget = -1;
        delete_current_sprite();
        return;
    }

    run_actor_movement(cursprite, curplayer, curplayerdist);

    // The movement may have deleted the sprite: a freed slot is on no list and never sleeps.
    if (!sprite_sleeps_here(s, sprite_is_enemy(s))) return;
    actorrec& a = actortab[sprite];
    if (a.sleeptimer > 1) a.sleeptimer--;
    else if (a.sleeptimer == 1) relink_sprite_status(sprite, 2);
}
