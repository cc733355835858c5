// Saved games: writer and reader of the 75 items, file names, the network
// request, slot header, slot titles and the thumbnail scratch file. Called by
// the tic runner, menus, local keys, packets and start-up. A save or a load
// costs one pass over about 1 MB of tables through the stream coder.
//
// Design:
//  1. A save never replaces a slot's file until the new one is whole: it is
//     written to "<name>.new", every write and the close checked, then
//     renamed over the slot. Any failure removes the new file and leaves the
//     old save as it was; "GAME SAVED" is shown only after the rename.
//  2. A load never changes the world until the whole file was read and
//     checked: every item goes into `staged` (memory form: script addresses
//     back as word indices, height animations as world references), every
//     count, index, list link and relocation is checked there, and only then
//     is the world replaced. The checks that need the world's own invariant
//     checkers (sprite lists, script area, player records) run on the
//     replaced world with the old one kept aside; a failure puts it back.
//  3. No raw pointer is stored: script words the compiler marked as addresses,
//     tile entries and actor pointers are written as byte offsets from the
//     start of the code (4 x word index); height animations as byte offsets
//     from the start of the sector table.
#include "saves/savegame.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "actors/actor.h"
#include "cache1d.h"
#include "compress.h"
#include "engine_hooks.h"
#include "geometry.h"
#include "hud/hud_layers.h"
#include "hud/hud_messages.h"
#include "hud/overlays.h"
#include "hud/statusbar.h"
#include "multivoc.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "player/playertic.h"
#include "render/render.h"
#include "render/screen.h"
#include "script/script_compiler.h"
#include "script/script_data.h"
#include "sectors/effector_setup.h"
#include "sectors/sectorops.h"
#include "shell/gameoptions.h"
#include "shell/levelentry_shell.h"
#include "shell/pacing.h"
#include "shell/program.h"
#include "sim/levelentry.h"
#include "sim/newgame.h"
#include "sim/pending.h"   // sharedtext
#include "sim/ticrunner.h"
#include "sim/waiting_calls.h"
#include "sound/soundglue.h"
#include "tiles.h"
#include "timer.h"
#include "view/view.h"
#include "world.h"

// The file stores SAVETITLECHARS title bytes with no terminator, so the code that copies a title
// in here puts a 0 at index SAVETITLECHARS. save_game takes the title it writes from this table,
// so the slot's text must be in place before the save is made.
char savetitles[SAVESLOTS][SAVETITLELEN];
// Filled by read_save_header once the version, the five values after it and the thumbnail were all
// read. After a failed call they still describe the slot read before.
int32_t headerplayers, headervolume, headerlevel, headerskill;
char saveheadertitle[SAVETITLECHARS + 1];
// Set after a save was renamed into place or a load was committed. A refused save or load leaves
// the previous slot number here.
int16_t lastsaveslot = -1;
// Counted as episode x LEVELSPERVOLUME + level. rebuild_after_load compares it with the old
// level's number to decide whether the music follows the loaded level.
uint8_t songindex = 0;
// Cleared at the start of save_game, load_saved_game and stage_save_from_slot. It stays empty when
// this machine accepted a network load that the agreement then refused, and load_saved_game picks
// its log text by that.
char savemessage[400];

namespace {
constexpr int16_t QUOTE_WRONGVERSION = 114, QUOTE_SAVED = 122, QUOTE_WRONGPLAYERS = 124;
constexpr int32_t SCRIPTAREABYTES = MAXSCRIPTSIZE * 4;   // offsets below this lie in the code
// Byte positions of the two heights inside a sector record. A stored height animation is sector x
// sizeof(sectorrec) plus one of these, so moving either field within sectorrec changes what an
// existing save means.
constexpr int32_t CEILZOFFSET = (int32_t)offsetof(sectorrec, ceilheight);
constexpr int32_t FLOORZOFFSET = (int32_t)offsetof(sectorrec, floorheight);
// Item sizes come from these arrays and constants, so changing one would silently change the file
// layout. These checks stop the build instead, and whoever changes a size must also deal with
// SAVEVERSION. The 128 bytes of sectorseenbits are one bit for each of 1024 sectors.
static_assert(MAXPLAYERS == 16 && MAXNETPLAYERS == 16, "the file holds 16 player records and links");
static_assert(sizeof(playerstarts) == 256 && sizeof(animwalls) == 4096 && sizeof(fragtable) == 512);
static_assert(sizeof(lightcyclerecs) == 12 * 256 && sizeof(sectorseenbits) == 128);
static_assert(MAXSECTORPOINTS == 2048 && MAXMOVERS == 64 && MAXCLOUDS == 128 && MAXMIRRORS == 64);

// The whole saved state in memory form. One is the staging area of a load,
// one keeps the old world while a load's last checks run.
struct savedworld {
    // Compared but not restored: stage_save_from_slot refuses a file whose count differs from the
    // number playing, so apply_world leaves gameplayercount alone.
    int32_t playercount;
    // Exactly SAVETITLECHARS bytes, with no room for a terminator. Code that copies it into a
    // string must add the 0 itself.
    char title[SAVETITLECHARS];
    int32_t volume, level, skill;
    uint8_t thumbnail[SAVETHUMBBYTES];
    int16_t wallcount;
    wallrec walls[MAXWALLS];
    int16_t sectorcount;
    sectorrec sectors[MAXSECTORS];
    spriterec sprites[MAXSPRITES];
    int16_t sectlisthead[MAXSECTORS + 1], sectlistprev[MAXSPRITES], sectlistnext[MAXSPRITES];
    int16_t statlisthead[MAXSTATUS + 1], statlistprev[MAXSPRITES], statlistnext[MAXSPRITES];
    int16_t cyclercount;
    lightcyclerec cyclers[MAXCYCLERS];
    // Player records are held as the byte image made by player_records_to_bytes, not as playerrec
    // structures. They go back through player_records_from_bytes, which can refuse them.
    uint8_t players[PLAYERTABBYTES];
    playerstartrec starts[MAXPLAYERSTARTS];
    int16_t animwallcount;
    animwallrec animwalls[MAXANIMWALLS];
    int32_t pointdx[MAXSECTORPOINTS], pointdy[MAXSECTORPOINTS];
    int16_t bodyringpos, bodyringsize;
    int16_t bodyring[MAXBODYRING];
    int16_t mirrorcount;
    int16_t mirrorwalls[MAXMIRRORS], mirrorsectors[MAXMIRRORS];
    uint8_t sectorseen[MAXSECTORS / 8];
    uint8_t tileactortype[MAXACTORTILES];
    char usermap[USERMAPNAMELEN];
    int16_t cloudcount;
    int16_t cloudsectors[MAXCLOUDS], cloudpanx[MAXCLOUDS], cloudpany[MAXCLOUDS];
    // Runs parallel to scriptcode: a nonzero mark says that the word at the same index is an
    // address. Such a word is a word index in memory and 4 times that in the file.
    uint8_t scriptflags[MAXSCRIPTSIZE];
    int32_t scriptcode[MAXSCRIPTSIZE];
    int32_t tileactorentry[MAXACTORTILES];
    actorrec actors[MAXACTORS];
    int32_t gametics;
    int16_t skybits;
    int16_t skyoffsets[256];
    int32_t movercount;
    int16_t moversector[MAXMOVERS];
    // A packed reference with the kind of height in the upper 16 bits and the sector in the lower
    // 16. The entries below movercount are the ones in use.
    worldref moverpointer[MAXMOVERS];
    int32_t movergoal[MAXMOVERS], moverspeed[MAXMOVERS];
    uint8_t quaketimer;
    int16_t returnlevel, secretexitlevel;
    int32_t monsterrespawn, itemrespawn, inventoryrespawn;
    uint8_t invulnerable;
    int32_t runmode, crosshairs, nomonsters;
    int16_t levelentered;
    uint8_t gameendflag;
    int32_t matchmode, markers, friendlyfire;
    int16_t viewscreensprite;
    int16_t linkfirst;
    int16_t linknext[MAXNETPLAYERS];
    uint8_t startcount;
    int16_t fragtable[MAXPLAYERS][MAXPLAYERS];
    uint32_t randstate;
    uint16_t ticrandom;
    int32_t skyscale;
};
// write_save_stream borrows this area for its own capture, so a save discards a load that was
// staged but not committed. Both copies are static because tables of this size could overflow the
// stack.
savedworld staged;   // the file being loaded
int16_t refusalquote = QUOTE_WRONGVERSION;   // the quote of the last refusal
savedworld kept;     // the world before the load, until the load is accepted
// Set when read_world has accepted `staged`, and cleared when another load starts staging or a
// save reuses the area. commit_staged_save does nothing without it.
bool stagedok = false;

// ---- messages ----
void fail(const char* fmt, const char* what, long a = 0, long b = 0) {
    // The format must use its arguments in the order %s, %ld, %ld. It may leave out trailing ones,
    // since printf ignores surplus arguments, so callers with one number or none can use the same
    // helper.
    snprintf(savemessage, sizeof savemessage, fmt, what, a, b);
}

// ---- the world <-> memory form ----
void capture_world(savedworld& s) {
    // Title and thumbnail are not filled in here: write_save_stream adds them for a save, and the
    // `kept` copy does without because apply_world doesn't use them. A field added to savedworld
    // has to be added here and in apply_world, or a rolled back load would write stale data over
    // the world.
    s.playercount = gameoptions.gameplayercount;
    s.volume = gameoptions.gamevolume;
    s.level = gameoptions.gamelevel;
    s.skill = gameoptions.skill;
    s.wallcount = wallcount;
    memcpy(s.walls, walltab, sizeof s.walls);
    s.sectorcount = sectorcount;
    memcpy(s.sectors, sectortab, sizeof s.sectors);
    memcpy(s.sprites, spritetab, sizeof s.sprites);
    memcpy(s.sectlisthead, sectlisthead, sizeof s.sectlisthead);
    memcpy(s.sectlistprev, sectlistprev, sizeof s.sectlistprev);
    memcpy(s.sectlistnext, sectlistnext, sizeof s.sectlistnext);
    memcpy(s.statlisthead, statlisthead, sizeof s.statlisthead);
    memcpy(s.statlistprev, statlistprev, sizeof s.statlistprev);
    memcpy(s.statlistnext, statlistnext, sizeof s.statlistnext);
    s.cyclercount = cyclercount;
    memcpy(s.cyclers, lightcyclerecs, sizeof s.cyclers);
    player_records_to_bytes(s.players);
    memcpy(s.starts, playerstarts, sizeof s.starts);
    s.animwallcount = animwallcount;
    memcpy(s.animwalls, animwalls, sizeof s.animwalls);
    memcpy(s.pointdx, sectorpointdx, sizeof s.pointdx);
    memcpy(s.pointdy, sectorpointdy, sizeof s.pointdy);
    s.bodyringpos = bodyringpos;
    s.bodyringsize = bodyringsize;
    memcpy(s.bodyring, bodyring, sizeof s.bodyring);
    s.mirrorcount = mirrorcount;
    memcpy(s.mirrorwalls, mirrorwalls, sizeof s.mirrorwalls);
    memcpy(s.mirrorsectors, mirrorsectors, sizeof s.mirrorsectors);
    memcpy(s.sectorseen, sectorseenbits, sizeof s.sectorseen);
    memcpy(s.tileactortype, tileactortype, sizeof s.tileactortype);
    memcpy(s.usermap, usermapname, sizeof s.usermap);
    s.cloudcount = cloudcount;
    memcpy(s.cloudsectors, cloudsectors, sizeof s.cloudsectors);
    memcpy(s.cloudpanx, cloudpanx, sizeof s.cloudpanx);
    memcpy(s.cloudpany, cloudpany, sizeof s.cloudpany);
    memcpy(s.scriptflags, scriptrelocflags, sizeof s.scriptflags);
    memcpy(s.scriptcode, scriptcode, sizeof s.scriptcode);
    memcpy(s.tileactorentry, tileactorentry, sizeof s.tileactorentry);
    memcpy(s.actors, actortab, sizeof s.actors);
    s.gametics = gametics;
    s.skybits = skybits;
    memcpy(s.skyoffsets, skyoffsets, sizeof s.skyoffsets);
    s.movercount = movercount;
    memcpy(s.moversector, moversector, sizeof s.moversector);
    memcpy(s.moverpointer, moverpointer, sizeof s.moverpointer);
    memcpy(s.movergoal, movergoal, sizeof s.movergoal);
    memcpy(s.moverspeed, moverspeed, sizeof s.moverspeed);
    s.quaketimer = quaketimer;
    s.returnlevel = gameoptions.returnlevel;
    s.secretexitlevel = gameoptions.secretexitlevel;
    s.monsterrespawn = gameoptions.activemonsterrespawn;
    s.itemrespawn = gameoptions.activeitemrespawn;
    s.inventoryrespawn = gameoptions.activeinventoryrespawn;
    s.invulnerable = invulnerable;
    s.runmode = gameoptions.runmode;
    s.crosshairs = gameoptions.crosshairs;
    s.nomonsters = gameoptions.activenomonsters;
    s.levelentered = gameoptions.levelentered;
    s.gameendflag = gameendflag;
    s.matchmode = gameoptions.matchmode;
    s.markers = gameoptions.markers;
    s.friendlyfire = gameoptions.friendlyfire;
    s.viewscreensprite = viewscreensprite;
    s.linkfirst = playerlinkfirst;
    memcpy(s.linknext, playerlinknext, sizeof s.linknext);
    s.startcount = playerstartcount;
    memcpy(s.fragtable, fragtable, sizeof s.fragtable);
    s.randstate = gamerandstate;
    s.ticrandom = ticrandom;
    s.skyscale = skyscale;
}

// Everything but the player records (replaced first, by their own checked reader).
void apply_world(const savedworld& s) {
    // Used both to install `staged` and to put `kept` back. It checks nothing, so its argument
    // must have passed read_world or come from capture_world. The caller has to replace the player
    // records before this call.
    gameoptions.gamevolume = s.volume;
    gameoptions.gamelevel = s.level;
    gameoptions.skill = s.skill;
    wallcount = s.wallcount;
    memcpy(walltab, s.walls, sizeof s.walls);
    // Bumped with each replacement of the wall table, a rollback included, so that anything
    // remembered under the earlier number can be told from the walls now in place.
    wallgeneration++;
    sectorcount = s.sectorcount;
    memcpy(sectortab, s.sectors, sizeof s.sectors);
    memcpy(spritetab, s.sprites, sizeof s.sprites);
    memcpy(sectlisthead, s.sectlisthead, sizeof s.sectlisthead);
    memcpy(sectlistprev, s.sectlistprev, sizeof s.sectlistprev);
    memcpy(sectlistnext, s.sectlistnext, sizeof s.sectlistnext);
    // Has to come after the sprites and the three sector list tables were copied, so that it works
    // from the loaded lists and not from a mix of old and new ones.
    rebuild_sector_sprite_index();
    memcpy(statlisthead, s.statlisthead, sizeof s.statlisthead);
    memcpy(statlistprev, s.statlistprev, sizeof s.statlistprev);
    memcpy(statlistnext, s.statlistnext, sizeof s.statlistnext);
    cyclercount = s.cyclercount;
    memcpy(lightcyclerecs, s.cyclers, sizeof s.cyclers);
    memcpy(playerstarts, s.starts, sizeof s.starts);
    animwallcount = s.animwallcount;
    memcpy(animwalls, s.animwalls, sizeof s.animwalls);
    memcpy(sectorpointdx, s.pointdx, sizeof s.pointdx);
    memcpy(sectorpointdy, s.pointdy, sizeof s.pointdy);
    bodyringpos = s.bodyringpos;
    bodyringsize = s.bodyringsize;
    memcpy(bodyring, s.bodyring, sizeof s.bodyring);
    mirrorcount = s.mirrorcount;
    memcpy(mirrorwalls, s.mirrorwalls, sizeof s.mirrorwalls);
    memcpy(mirrorsectors, s.mirrorsectors, sizeof s.mirrorsectors);
    memcpy(sectorseenbits, s.sectorseen, sizeof s.sectorseen);
    memcpy(tileactortype, s.tileactortype, sizeof s.tileactortype);
    memcpy(usermapname, s.usermap, sizeof s.usermap);
    cloudcount = s.cloudcount;
    memcpy(cloudsectors, s.cloudsectors, sizeof s.cloudsectors);
    memcpy(cloudpanx, s.cloudpanx, sizeof s.cloudpanx);
    memcpy(cloudpany, s.cloudpany, sizeof s.cloudpany);
    memcpy(scriptrelocflags, s.scriptflags, sizeof s.scriptflags);
    memcpy(scriptcode, s.scriptcode, sizeof s.scriptcode);
    memcpy(tileactorentry, s.tileactorentry, sizeof s.tileactorentry);
    memcpy(actortab, s.actors, sizeof s.actors);
    gametics = s.gametics;
    skybits = s.skybits;
    memcpy(skyoffsets, s.skyoffsets, sizeof s.skyoffsets);
    movercount = s.movercount;
    memcpy(moversector, s.moversector, sizeof s.moversector);
    memcpy(moverpointer, s.moverpointer, sizeof s.moverpointer);
    memcpy(movergoal, s.movergoal, sizeof s.movergoal);
    memcpy(moverspeed, s.moverspeed, sizeof s.moverspeed);
    quaketimer = s.quaketimer;
    gameoptions.returnlevel = s.returnlevel;
    gameoptions.secretexitlevel = s.secretexitlevel;
    // each switch read in force also sets its chosen copy
    gameoptions.activemonsterrespawn = gameoptions.monsterrespawn = s.monsterrespawn;
    gameoptions.activeitemrespawn = gameoptions.itemrespawn = s.itemrespawn;
    gameoptions.activeinventoryrespawn = gameoptions.inventoryrespawn = s.inventoryrespawn;
    invulnerable = s.invulnerable;
    gameoptions.runmode = s.runmode;
    gameoptions.crosshairs = s.crosshairs;
    gameoptions.activenomonsters = gameoptions.nomonsters = s.nomonsters;
    // The value lives both in a global and in gameoptions. capture_world reads the gameoptions
    // copy, so both are set here to keep them equal after a load.
    gameoptions.levelentered = levelentered = s.levelentered;
    gameendflag = s.gameendflag;
    gameoptions.matchmode = gameoptions.matchmodesel = s.matchmode;
    gameoptions.markers = gameoptions.markerssel = s.markers;
    gameoptions.friendlyfire = gameoptions.friendlyfiresel = s.friendlyfire;
    viewscreensprite = s.viewscreensprite;
    playerlinkfirst = s.linkfirst;
    memcpy(playerlinknext, s.linknext, sizeof s.linknext);
    playerstartcount = s.startcount;
    memcpy(fragtable, s.fragtable, sizeof s.fragtable);
    gamerandstate = s.randstate;
    ticrandom = s.ticrandom;
    skyscale = s.skyscale;
}

// ---- relocation ----
bool script_address(int32_t v) { return v > 0 && v < MAXSCRIPTSIZE; }
// A stored offset back to a word index; -1 when it is no word of the code.
int32_t offset_to_word(int32_t off) {
    // Refuses 0, negative offsets, offsets at or past the end of the code and offsets that aren't
    // a multiple of 4. Offset 148 gives word 37, while 150 gives -1. Word 0 can't be named, which
    // leaves 0 free to mean no address in the entry table.
    if (off <= 0 || off >= SCRIPTAREABYTES || (off & 3) != 0) return -1;
    return off >> 2;
}
bool actor_has_script(const spriterec& s, const int32_t* entries) {
    // The tile is checked against the table before it is used as an index, so a sprite with a tile
    // outside the table simply counts as having no script.
    return s.tile >= 0 && s.tile < MAXACTORTILES && entries[s.tile] != 0;
}
int32_t mover_to_offset(worldref ref) {
    // Sector 3's ceiling height becomes 3 x sizeof(sectorrec) + CEILZOFFSET. read_world divides by
    // the record size to get 3 back and reads the field from the remainder. A kind other than
    // WORLDREF_CEILZ is written as the floor, so new kinds of reference would need their own case
    // here and in the reader.
    const uint32_t kind = ref >> 16;
    const int32_t sector = (int32_t)(ref & 0xFFFFu);
    return sector * (int32_t)sizeof(sectorrec) + (kind == WORLDREF_CEILZ ? CEILZOFFSET : FLOORZOFFSET);
}

// ---- writing ----
struct itemwriter {
    // The stream stays the caller's to close. The first failed write clears ok and turns the later
    // items into no-ops, so write_world can list its items without testing each one and report
    // once at the end.
    FILE* f;
    bool ok = true;
    void item(const void* data, int32_t size, int32_t count) {
        if (ok && write_compressed(data, size, count, f) != 0) ok = false;
    }
    template <typename T>
    void value(const T& v) {
        // The size in the file is the size of the variable's type. Widening an int16_t field of
        // savedworld therefore changes the file format, even though this call looks the same.
        item(&v, (int32_t)sizeof v, 1);
    }
};

int write_world(FILE* f, const savedworld& s) {
    // Scratch tables for the converted values, so that `s` keeps its memory form while the offsets
    // are written. They are static because of their size, which means that two calls must not
    // overlap.
    static int32_t words[MAXSCRIPTSIZE];
    static int32_t entries[MAXACTORTILES];
    static uint8_t actorflags[MAXACTORS];
    static actorrec actors[MAXACTORS];
    itemwriter w{f};
    // From here on the order, element size and count of the items are the file format. read_world
    // has to list the same items in the same order, apart from the first two, which
    // stage_save_from_slot reads.
    w.value(SAVEVERSION);
    w.value(s.playercount);
    w.item(s.title, SAVETITLECHARS, 1);
    w.value(s.volume);
    w.value(s.level);
    w.value(s.skill);
    w.item(s.thumbnail, 160, 100);
    w.value(s.wallcount);
    w.item(s.walls, sizeof(wallrec), MAXWALLS);
    w.value(s.sectorcount);
    w.item(s.sectors, sizeof(sectorrec), MAXSECTORS);
    w.item(s.sprites, sizeof(spriterec), MAXSPRITES);
    w.item(s.sectlisthead, 2, MAXSECTORS + 1);
    w.item(s.sectlistprev, 2, MAXSPRITES);
    w.item(s.sectlistnext, 2, MAXSPRITES);
    w.item(s.statlisthead, 2, MAXSTATUS + 1);
    w.item(s.statlistprev, 2, MAXSPRITES);
    w.item(s.statlistnext, 2, MAXSPRITES);
    w.value(s.cyclercount);
    w.item(s.cyclers, sizeof(lightcyclerec), MAXCYCLERS);
    w.item(s.players, PLAYERTABBYTES, 1);
    w.item(s.starts, sizeof s.starts, 1);
    w.value(s.animwallcount);
    w.item(s.animwalls, sizeof s.animwalls, 1);
    w.item(s.pointdx, 4, MAXSECTORPOINTS);
    w.item(s.pointdy, 4, MAXSECTORPOINTS);
    w.value(s.bodyringpos);
    w.value(s.bodyringsize);
    // The one item whose length varies: its count is the value written just before it, so the size
    // has to precede the ring in the file.
    w.item(s.bodyring, 2, s.bodyringsize);
    w.value(s.mirrorcount);
    w.item(s.mirrorwalls, 2, MAXMIRRORS);
    w.item(s.mirrorsectors, 2, MAXMIRRORS);
    w.item(s.sectorseen, 1, sizeof s.sectorseen);
    w.item(s.tileactortype, 1, MAXACTORTILES);
    w.item(s.usermap, USERMAPNAMELEN, 1);
    w.value(s.cloudcount);
    w.item(s.cloudsectors, sizeof s.cloudsectors, 1);
    w.item(s.cloudpanx, sizeof s.cloudpanx, 1);
    w.item(s.cloudpany, sizeof s.cloudpany, 1);
    // script words: the compiler's address marks decide, never the value
    for (int i = 0; i < MAXSCRIPTSIZE; i++) words[i] = s.scriptflags[i] ? s.scriptcode[i] * 4 : s.scriptcode[i];
    w.item(s.scriptflags, 1, MAXSCRIPTSIZE);
    w.item(words, 4, MAXSCRIPTSIZE);
    // An entry of 0 means that the tile has no actor script. It stays 0 after the multiplication,
    // and the reader skips it instead of treating it as an address.
    for (int t = 0; t < MAXACTORTILES; t++) entries[t] = s.tileactorentry[t] * 4;
    w.item(entries, 4, MAXACTORTILES);
    memcpy(actors, s.actors, sizeof actors);
    for (int i = 0; i < MAXACTORS; i++) {
        actorflags[i] = 0;
        // An actor slot whose sprite has no script keeps its three fields as plain numbers with
        // marks of 0, and the reader then copies them back unconverted.
        if (!actor_has_script(s.sprites[i], s.tileactorentry)) continue;
        actorrec& a = actors[i];
        // Bits 1, 2 and 4 record which of the three fields were turned into offsets. With
        // movepointer 250, an aipointer of 0 and actionpointer 40, the file holds 1000, 0 and 160
        // and the mark is 3. Without the mark the reader couldn't tell a converted value from a
        // plain number.
        if (script_address(a.movepointer)) a.movepointer *= 4, actorflags[i] |= 1;
        if (script_address(a.actionpointer)) a.actionpointer *= 4, actorflags[i] |= 2;
        if (script_address(a.aipointer)) a.aipointer *= 4, actorflags[i] |= 4;
    }
    w.item(actorflags, 1, MAXACTORS);
    w.item(actors, sizeof(actorrec), MAXACTORS);
    w.value(s.gametics);
    w.value(s.skybits);
    w.item(s.skyoffsets, 2, 256);
    w.value(s.movercount);
    w.item(s.moversector, 2, MAXMOVERS);
    int32_t pointers[MAXMOVERS];
    for (int i = 0; i < MAXMOVERS; i++)
        pointers[i] = i < s.movercount ? mover_to_offset(s.moverpointer[i]) : (int32_t)s.moverpointer[i];
    w.item(pointers, 4, MAXMOVERS);
    w.item(s.movergoal, 4, MAXMOVERS);
    w.item(s.moverspeed, 4, MAXMOVERS);
    w.value(s.quaketimer);
    w.value(s.returnlevel);
    w.value(s.secretexitlevel);
    w.value(s.monsterrespawn);
    w.value(s.itemrespawn);
    w.value(s.inventoryrespawn);
    w.value(s.invulnerable);
    w.value(s.runmode);
    w.value(s.crosshairs);
    w.value(s.nomonsters);
    w.value(s.levelentered);
    w.value(s.gameendflag);
    w.value(s.matchmode);
    w.value(s.markers);
    w.value(s.friendlyfire);
    w.value(s.viewscreensprite);
    w.value(s.linkfirst);
    w.item(s.linknext, sizeof s.linknext, 1);
    w.value(s.startcount);
    w.item(s.fragtable, sizeof s.fragtable, 1);
    w.value(s.randstate);
    w.value(s.ticrandom);
    w.value(s.skyscale);
    return w.ok ? 0 : -1;
}

// ---- reading ----
struct itemreader {
    // A file handle from open_game_file, which the caller closes.
    int slot;
    bool ok = true;
    const char* failed = nullptr;   // the item that was cut short or damaged
    void item(void* data, int32_t size, int32_t count, const char* name) {
        if (!ok) return;
        // After the first failure nothing more is read, so `failed` names the first damaged item.
        // The variables of later items keep what they held before and must not be used until ok
        // has been tested.
        if (read_compressed(data, size, count, slot) < 0) {
            ok = false;
            failed = name;
        }
    }
    template <typename T>
    void value(T& v, const char* name) {
        item(&v, (int32_t)sizeof v, 1, name);
    }
};

bool in_range(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// Items 3 to 75 into `s` (items 1 and 2 were read by the caller). 0, or 1
// with savemessage set.
int read_world(itemreader& r, savedworld& s) {
    // Holds the stored byte offsets until the sector count has been checked; they become
    // references in s.moverpointer at the end of the function.
    static int32_t pointers[MAXMOVERS];
    static uint8_t actorflags[MAXACTORS];
    r.item(s.title, SAVETITLECHARS, 1, "title");
    r.value(s.volume, "episode");
    r.value(s.level, "level");
    r.value(s.skill, "skill");
    r.item(s.thumbnail, 160, 100, "thumbnail");
    r.value(s.wallcount, "wall count");
    r.item(s.walls, sizeof(wallrec), MAXWALLS, "walls");
    r.value(s.sectorcount, "sector count");
    r.item(s.sectors, sizeof(sectorrec), MAXSECTORS, "sectors");
    r.item(s.sprites, sizeof(spriterec), MAXSPRITES, "sprites");
    r.item(s.sectlisthead, 2, MAXSECTORS + 1, "sector list heads");
    r.item(s.sectlistprev, 2, MAXSPRITES, "sector list links");
    r.item(s.sectlistnext, 2, MAXSPRITES, "sector list links");
    r.item(s.statlisthead, 2, MAXSTATUS + 1, "status list heads");
    r.item(s.statlistprev, 2, MAXSPRITES, "status list links");
    r.item(s.statlistnext, 2, MAXSPRITES, "status list links");
    r.value(s.cyclercount, "light cycler count");
    r.item(s.cyclers, sizeof(lightcyclerec), MAXCYCLERS, "light cyclers");
    r.item(s.players, PLAYERTABBYTES, 1, "player records");
    r.item(s.starts, sizeof s.starts, 1, "player starts");
    r.value(s.animwallcount, "animated wall count");
    r.item(s.animwalls, sizeof s.animwalls, 1, "animated walls");
    r.item(s.pointdx, 4, MAXSECTORPOINTS, "sector points");
    r.item(s.pointdy, 4, MAXSECTORPOINTS, "sector points");
    r.value(s.bodyringpos, "body ring position");
    r.value(s.bodyringsize, "body ring size");
    // This count is checked at once, ahead of the other counts, because the next item uses it as
    // its length. A larger value would make the read run past the ring's array.
    if (r.ok && !in_range(s.bodyringsize, 0, MAXBODYRING)) {
        fail("%s %ld outside 0..%ld", "body ring size", s.bodyringsize, MAXBODYRING);
        return 1;
    }
    // the writer writes one element for a count of 0: read it into the ring's room
    r.item(s.bodyring, 2, s.bodyringsize, "body ring");
    r.value(s.mirrorcount, "mirror count");
    r.item(s.mirrorwalls, 2, MAXMIRRORS, "mirror walls");
    r.item(s.mirrorsectors, 2, MAXMIRRORS, "mirror sectors");
    r.item(s.sectorseen, 1, sizeof s.sectorseen, "seen sectors");
    r.item(s.tileactortype, 1, MAXACTORTILES, "actor types");
    r.item(s.usermap, USERMAPNAMELEN, 1, "user map name");
    r.value(s.cloudcount, "cloud count");
    r.item(s.cloudsectors, sizeof s.cloudsectors, 1, "cloud sectors");
    r.item(s.cloudpanx, sizeof s.cloudpanx, 1, "cloud panning");
    r.item(s.cloudpany, sizeof s.cloudpany, 1, "cloud panning");
    r.item(s.scriptflags, 1, MAXSCRIPTSIZE, "script marks");
    r.item(s.scriptcode, 4, MAXSCRIPTSIZE, "script code");
    r.item(s.tileactorentry, 4, MAXACTORTILES, "actor entries");
    r.item(actorflags, 1, MAXACTORS, "actor marks");
    r.item(s.actors, sizeof(actorrec), MAXACTORS, "actors");
    r.value(s.gametics, "game clock");
    r.value(s.skybits, "sky bits");
    r.item(s.skyoffsets, 2, 256, "sky offsets");
    r.value(s.movercount, "height animation count");
    r.item(s.moversector, 2, MAXMOVERS, "height animation sectors");
    r.item(pointers, 4, MAXMOVERS, "height animation targets");
    r.item(s.movergoal, 4, MAXMOVERS, "height animation goals");
    r.item(s.moverspeed, 4, MAXMOVERS, "height animation speeds");
    r.value(s.quaketimer, "quake timer");
    r.value(s.returnlevel, "return level");
    r.value(s.secretexitlevel, "secret exit level");
    r.value(s.monsterrespawn, "respawn switches");
    r.value(s.itemrespawn, "respawn switches");
    r.value(s.inventoryrespawn, "respawn switches");
    r.value(s.invulnerable, "invulnerability");
    r.value(s.runmode, "run mode");
    r.value(s.crosshairs, "crosshairs");
    r.value(s.nomonsters, "no monsters");
    r.value(s.levelentered, "level entered");
    r.value(s.gameendflag, "game end flag");
    r.value(s.matchmode, "game mode");
    r.value(s.markers, "markers");
    r.value(s.friendlyfire, "friendly fire");
    r.value(s.viewscreensprite, "view screen");
    r.value(s.linkfirst, "player links");
    r.item(s.linknext, sizeof s.linknext, 1, "player links");
    r.value(s.startcount, "player start count");
    r.item(s.fragtable, sizeof s.fragtable, 1, "frag table");
    r.value(s.randstate, "random state");
    r.value(s.ticrandom, "tic random");
    r.value(s.skyscale, "sky scale");
    // One test covers the whole run of reads above. It has to stand before the checks below, which
    // would otherwise judge fields left over from an earlier use of `s`.
    if (!r.ok) {
        fail("the file is cut short or damaged at: %s", r.failed);
        return 1;
    }

    // ---- counts ----
    struct countcheck {
        const char* name;
        int32_t value, lo, hi;
    };
    // The loops further down use these counts as limits, so the counts are settled first. An empty
    // body ring allows position 0 alone, while a ring of 50 allows 0 to 49. The two exit levels
    // may equal LEVELSPERVOLUME, one more than a level number may be.
    const countcheck counts[] = {
        {"episode", s.volume, 0, MAXVOLUMES - 1},
        {"level", s.level, 0, LEVELSPERVOLUME - 1},
        {"skill", s.skill, 0, 4},
        {"wall count", s.wallcount, 0, MAXWALLS},
        {"sector count", s.sectorcount, 1, MAXSECTORS},
        {"light cycler count", s.cyclercount, 0, MAXCYCLERS},
        {"animated wall count", s.animwallcount, 0, MAXANIMWALLS},
        {"body ring position", s.bodyringpos, 0, s.bodyringsize > 0 ? s.bodyringsize - 1 : 0},
        {"mirror count", s.mirrorcount, 0, MAXMIRRORS},
        {"cloud count", s.cloudcount, 0, MAXCLOUDS},
        {"height animation count", s.movercount, 0, MAXMOVERS - 1},
        {"sky bits", s.skybits, 0, 8},
        {"view screen", s.viewscreensprite, -1, MAXSPRITES - 1},
        {"player start count", s.startcount, 0, MAXPLAYERSTARTS},
        {"game clock", s.gametics, 0, INT32_MAX},
        {"return level", s.returnlevel, 0, LEVELSPERVOLUME},
        {"secret exit level", s.secretexitlevel, 0, LEVELSPERVOLUME},
    };
    for (const countcheck& c : counts)
        if (!in_range(c.value, c.lo, c.hi)) {
            fail("%s %ld outside its table", c.name, c.value);
            return 1;
        }

    // ---- the map's own links ----
    for (int i = 0; i < s.sectorcount; i++) {
        const sectorrec& sec = s.sectors[i];
        if (sec.firstwall < 0 || sec.walls < 0 || sec.firstwall + sec.walls > s.wallcount) {
            fail("%s %ld: walls outside the wall table", "sector", i);
            return 1;
        }
    }
    for (int i = 0; i < s.wallcount; i++) {
        const wallrec& w = s.walls[i];
        // nextpoint must name a wall, while the links to the neighbouring wall and sector may also
        // be -1.
        if (!in_range(w.nextpoint, 0, s.wallcount - 1) || !in_range(w.otherwall, -1, s.wallcount - 1) ||
            !in_range(w.othersector, -1, s.sectorcount - 1)) {
            fail("%s %ld: a link outside the map", "wall", i);
            return 1;
        }
    }
    // sprite fields that name lists; the lists themselves are walked after the
    // replacement by the world's own checker
    auto link_ok = [](int16_t v) { return in_range(v, -1, MAXSPRITES - 1); };
    for (int i = 0; i < MAXSPRITES; i++) {
        const spriterec& sp = s.sprites[i];
        // A free slot is marked twice, with status MAXSTATUS and sector MAXSECTORS. A slot that
        // has one of these without the other is refused, and so is a used sprite whose sector lies
        // outside this map.
        const bool free = sp.status == MAXSTATUS;
        if (!in_range(sp.status, 0, MAXSTATUS) || (free ? sp.sector != MAXSECTORS : !in_range(sp.sector, 0, s.sectorcount - 1)) ||
            !link_ok(s.sectlistprev[i]) || !link_ok(s.sectlistnext[i]) || !link_ok(s.statlistprev[i]) ||
            !link_ok(s.statlistnext[i])) {
            fail("%s %ld: a list link outside the world", "sprite", i);
            return 1;
        }
    }
    for (int i = 0; i <= MAXSECTORS; i++)
        if (!link_ok(s.sectlisthead[i]) || !link_ok(s.statlisthead[i])) {
            fail("%s %ld: a list head outside the world", "list", i);
            return 1;
        }

    // ---- tables that name walls, sectors and sprites ----
    for (int i = 0; i < s.animwallcount; i++)
        if (!in_range(s.animwalls[i].wall, 0, s.wallcount - 1)) {
            fail("%s %ld names no wall of the map", "animated wall", i);
            return 1;
        }
    for (int i = 0; i < s.cyclercount; i++)
        if (!in_range(s.cyclers[i].sector, 0, s.sectorcount - 1)) {
            fail("%s %ld names no sector of the map", "light cycler", i);
            return 1;
        }
    for (int i = 0; i < s.mirrorcount; i++)
        if (!in_range(s.mirrorwalls[i], 0, s.wallcount - 1) || !in_range(s.mirrorsectors[i], 0, s.sectorcount - 1)) {
            fail("%s %ld names no wall or sector of the map", "mirror", i);
            return 1;
        }
    for (int i = 0; i < s.cloudcount; i++)
        if (!in_range(s.cloudsectors[i], 0, s.sectorcount - 1)) {
            fail("%s %ld names no sector of the map", "cloud", i);
            return 1;
        }
    for (int i = 0; i < s.bodyringsize; i++)
        if (!in_range(s.bodyring[i], -1, MAXSPRITES - 1)) {
            fail("%s %ld names no sprite slot", "body ring entry", i);
            return 1;
        }
    // Entries past the ring's size are not in the file. They are set to -1 here so that the slots
    // of an earlier load don't reach the world through apply_world.
    for (int i = s.bodyringsize; i < MAXBODYRING; i++) s.bodyring[i] = -1;
    for (int i = 0; i < s.startcount; i++)
        if (!in_range(s.starts[i].sector, 0, s.sectorcount - 1)) {
            fail("%s %ld names no sector of the map", "player start", i);
            return 1;
        }
    // player links: a chain of distinct players that ends
    {
        if (!in_range(s.linkfirst, 0, MAXNETPLAYERS - 1)) {
            fail("%s %ld outside 0..15", "first player", s.linkfirst);
            return 1;
        }
        // The links are range-checked before the walk below, which uses them as indices. This
        // covers all 16 entries, including those that the chain doesn't reach.
        for (int p = 0; p < MAXNETPLAYERS; p++)
            if (!in_range(s.linknext[p], -1, MAXNETPLAYERS - 1)) {
                fail("%s %ld: a link outside 0..15", "player", p);
                return 1;
            }
        // There are 16 players, so a 17th step proves that the chain returns to a player it
        // already passed. For a chain 0, 2, 1, -1 the count is 3, and it has to equal the player
        // count of the file.
        int steps = 0;
        for (int p = s.linkfirst; p >= 0; p = s.linknext[p])
            if (++steps > MAXNETPLAYERS) {
                fail("%s%ld", "the player links go round in a circle", 0);
                return 1;
            }
        if (steps != s.playercount) {
            fail("%s: %ld linked, %ld in the game", "player links", steps, s.playercount);
            return 1;
        }
    }
    // The name comes from the file as raw bytes, so its last byte is forced to 0 to make it a
    // proper string whatever was stored.
    s.usermap[USERMAPNAMELEN - 1] = 0;

    // ---- relocations ----
    for (int i = 0; i < MAXSCRIPTSIZE; i++) {
        // Offsets become word indices in place, so this pass may run just once on freshly read
        // data: a second pass would divide the addresses again. A marked word that holds 0 is
        // refused, since offset_to_word takes no zero.
        if (s.scriptflags[i] > 1) {
            fail("%s %ld: a mark other than 0 or 1", "script word", i);
            return 1;
        }
        if (!s.scriptflags[i]) continue;
        int32_t word = offset_to_word(s.scriptcode[i]);
        if (word < 0) {
            fail("%s %ld: an address outside the code", "script word", i);
            return 1;
        }
        s.scriptcode[i] = word;
    }
    for (int t = 0; t < MAXACTORTILES; t++) {
        if (s.tileactorentry[t] == 0) continue;
        int32_t word = offset_to_word(s.tileactorentry[t]);
        if (word < 0) {
            fail("%s %ld: an entry outside the code", "tile", t);
            return 1;
        }
        s.tileactorentry[t] = word;
    }
    for (int i = 0; i < MAXACTORS; i++) {
        const uint8_t f = actorflags[i];
        // The saver uses three bits, so 7 is the highest valid mark.
        if (f > 7) {
            fail("%s %ld: marks other than the three pointers", "actor", i);
            return 1;
        }
        actorrec& a = s.actors[i];
        int32_t* fields[3] = {&a.movepointer, &a.actionpointer, &a.aipointer};
        // Bit b belongs to fields[b], in the order the writer used: 1 for move, 2 for action, 4
        // for ai. Fields without their bit keep the stored number as it is.
        for (int b = 0; b < 3; b++) {
            if (!(f & (1 << b))) continue;
            int32_t word = offset_to_word(*fields[b]);
            if (word < 0) {
                fail("%s %ld: a pointer outside the code", "actor", i);
                return 1;
            }
            *fields[b] = word;
        }
    }
    for (int i = 0; i < MAXMOVERS; i++) {
        if (i >= s.movercount) {
            // A slot past the count is never read; the saver wrote what the
            // game held there (an ended animation's target), so the loaded
            // world is the saved one to the byte.
            s.moverpointer[i] = (worldref)pointers[i];
            continue;
        }
        // The quotient is the sector and the remainder must be exactly one of the two height
        // positions. An offset into another field of the record is refused, because the animation
        // would write its heights there.
        const int32_t off = pointers[i];
        const int32_t sector = off / (int32_t)sizeof(sectorrec), field = off % (int32_t)sizeof(sectorrec);
        if (off < 0 || sector >= s.sectorcount || (field != CEILZOFFSET && field != FLOORZOFFSET) ||
            !in_range(s.moversector[i], 0, s.sectorcount - 1)) {
            fail("%s %ld: a target outside the sector table", "height animation", i);
            return 1;
        }
        s.moverpointer[i] = field == CEILZOFFSET ? ceilz_ref(sector) : floorz_ref(sector);
    }
    return 0;
}

// ---- files ----
// Opens the staging file of a save beside the slot's file: never through a link.
FILE* create_new_file(const char* path) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link. O_TRUNC
    // lets a leftover from an interrupted save be reused.
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "wb");
    // When fdopen succeeds the stream owns the descriptor and fclose releases both. When it fails
    // the descriptor is still ours and would leak without this close.
    if (!f) close(fd);
    return f;
}

void set_local_quote(int16_t quote) { player_set_quote(quote, myconnectindex, 1); }

// Start of a load refused after its first items: the clock goes on as before.
void resume_after_refusal() {
    // Mirrors the condition under which load_saved_game switched input sampling off. Setting
    // lastticclock to the present keeps the time spent reading the file from being made up as
    // extra tics.
    if (gameoptions.demomode != 2) {
        lastticclock = timerclock;
        inputsampling = 1;
    }
}

// Section 2 of the load: the world and every table derived from it.
void rebuild_after_load(int32_t oldvolume, int32_t oldlevel) {
    // Runs after commit_staged_save, when gameoptions already describes the loaded level. That is
    // why the caller has to note the old episode and level beforehand and pass them in.
    playerrec& me = playertab[myconnectindex];
    if (me.chasecam) chasecamdist = chasecamclock = 0;
    viewedplayer = myconnectindex;

    // The marks are cleared before the precache pass so that tiles marked for the previous level
    // aren't loaded along with the new level's.
    memset(tilemarkbits, 0, sizeof tilemarkbits);
    unlock_sound_cache();
    precache_level_sounds_and_tiles();
    load_marked_tiles();

    // If the music was the old level's own, the number moves to the loaded level's. If another
    // song had been chosen, songindex doesn't match and that song goes on.
    if (songindex == oldvolume * LEVELSPERVOLUME + oldlevel)
        songindex = (uint8_t)(gameoptions.gamevolume * LEVELSPERVOLUME + gameoptions.gamelevel);
    call_start_level_music(songindex);

    gameoptions.demomode = 0;
    // An assignment, not an added bit: whatever other mode bits the loaded record carried are
    // dropped and the player comes back in the running level.
    me.modebits = MODE_LEVELRUNNING;
    // load_saved_game stopped the voices before the commit, so a sound that should be running for
    // a jetpack in use has to be started again.
    if (me.jetpackon && sprite_in_use(me.spriteindex))
        emit_sound_from(50, me.spriteindex, me.locx, me.locy, me.locz);

    // every player's palette, not only the local one: another player's view
    // (co-operative view) installs that player's palette
    for (int p = 0; p < MAXPLAYERS; p++) playertab[p].palptr = PALPTR_BASE;
    for (int p = playerlinkfirst; p >= 0; p = playerlinknext[p]) pick_player_view_palette((int16_t)p);
    palettetinted = 1;
    apply_view_window_size();

    MV_SwitchEchoOff();

    // The loaded tiles reflect the parental lock of the game that saved them, so they are adjusted
    // to the setting in force now. Without the lock a wall takes the tile kept in extravalue,
    // where a negative value means that there is none. With it, the listed tiles are swapped for
    // their replacements.
    for (int i = 0; i < animwallcount; i++) {
        wallrec& w = walltab[animwalls[i].wall];
        if (!gameoptions.parentallock) {
            if (w.extravalue >= 0) w.tile = w.extravalue;
        } else if (w.tile == 1280) {
            w.tile = 1293;
        } else if (w.tile == 1289 || w.tile == 1298) {
            w.tile = 268;
        }
    }

    // the smoothing list, from the effectors and the running animations
    interp_reset();
    for (int i = statlisthead[3]; i >= 0; i = statlistnext[i]) {
        const int16_t sec = spritetab[i].sector;
        switch (spritetab[i].lotag) {
        case 0: case 5: case 6: case 11: case 14: case 15: case 16: case 26: case 30:
            interp_track_sector_walls((int16_t)i);
            break;
        case 17: case 25:
            interp_track(floorz_ref(sec));
            interp_track(ceilz_ref(sec));
            break;
        case 31: interp_track(floorz_ref(sec)); break;
        case 32: interp_track(ceilz_ref(sec)); break;
        default: break;
        }
    }
    // Gives the entries collected so far their present value as the saved one. References for
    // which worldref_value returns null are passed over.
    for (int32_t k = 0; k < interpcount; k++)
        if (const int32_t* v = worldref_value(interpaddrs[k])) interpsaved[k] = *v;
    for (int i = movercount - 1; i >= 0; i--) interp_track(moverpointer[i]);

    // sector points past the last one in use are free for effectors made later
    sectorpointcount = 0;
    // The count isn't saved, so it is taken from the highest entry with a nonzero offset: if that
    // is index 9, the count becomes 10. With nothing but zeros it stays 0.
    for (int i = MAXSECTORPOINTS - 1; i >= 0; i--)
        if (sectorpointdx[i] != 0 || sectorpointdy[i] != 0) {
            sectorpointcount = i + 1;
            break;
        }

    for (uint8_t& a : playeractive) a = 1;
    // the every-second-tic work keeps its phase: the counter follows the game clock
    const int32_t step = ticclockticks() > 0 ? ticclockticks() : 1;
    ticcounter8 = (uint8_t)(gametics / step);
    reset_local_prediction();
    inputsampling = 1;
    clear_input_fifos();
    waitforeverybody();

    // the game clock goes on from the saved value; the pacing clocks follow it
    timerclock = gametics;
    lastticclock = gametics;
    cloudpanclock = 0;
    inputsampling = 1;
}

}  // namespace

// ---- names ----
void single_save_name(int32_t slot, char out[16]) {
    // Slot 3 gives "game3.sav". The slot must not be negative, because the remainder would be
    // negative too and yield a character below '0'; the callers in this file check the range
    // first.
    snprintf(out, 16, "game%c.sav", (char)('0' + (slot % SAVESLOTS)));
}

void network_save_name(int32_t slot, int32_t player, int32_t playercount, char out[16]) {
    // The template fixes the positions: index 4 is the slot letter, 6 and 7 are the player's
    // digits. Slot 2 with player 11 of 12 gives "gameC_11.sav", and slot 0 with player 3 of 4
    // gives "gameA_03.sav". The tens digit stays 0 in games of fewer than ten players.
    snprintf(out, 16, "gameA_00.sav");
    out[4] = (char)('A' + (slot % SAVESLOTS));
    player = player < 0 ? 0 : player % 100;
    if (playercount >= 10) out[6] = (char)('0' + player / 10);
    out[7] = (char)('0' + player % 10);
}

void current_save_name(int32_t slot, char out[16]) {
    // Every save and load of a network game uses the network name on every
    // machine, numbered by the machine's own player: the same file is found
    // whoever asked for the save and whoever asks for the load, the player who
    // picks a slot from the menu outside a level included, and the menus list
    // the saves that a load of the slot opens.
    if (netplayercount > 1)
        network_save_name(slot, myconnectindex, std::max<int32_t>(gameoptions.gameplayercount, netplayercount), out);
    else
        single_save_name(slot, out);
}

bool save_file_name(int32_t slot, char* out, size_t size) {
    if (slot < 0 || slot >= SAVESLOTS) return false;
    char bare[16];
    current_save_name(slot, bare);
    int n = gamedir[0] ? snprintf(out, size, "%s/%s", gamedir, bare) : snprintf(out, size, "%s", bare);
    // snprintf returns the length that the full name needs, so a value of `size` or more means
    // that it was cut off. Such a name is refused, since it would point at a different file.
    return n >= 0 && (size_t)n < size;
}

// ---- thumbnail scratch file ----
int write_thumbnail_temp(const uint8_t* pixels) {
    // A fixed name in the working folder: never followed through a link, so a
    // planted link cannot make the game overwrite another file.
    int fd = open(THUMBNAILTEMPNAME, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        console_log("Cannot write %s: %s\n", THUMBNAILTEMPNAME, strerror(errno));
        return -1;
    }
    ssize_t done = 0;
    // write may take fewer bytes than it was given, so the loop goes on from where the last call
    // ended. An error or a return of 0 ends it early, and the comparison of `done` with the full
    // size below reports that.
    while (done < SAVETHUMBBYTES) {
        ssize_t n = write(fd, pixels + done, (size_t)(SAVETHUMBBYTES - done));
        if (n <= 0) break;
        done += n;
    }
    // close is called whether or not the writes succeeded, and its result counts because some
    // write errors are not reported until then.
    int closed = close(fd);
    if (done != SAVETHUMBBYTES || closed != 0) {
        console_log("Cannot write %s\n", THUMBNAILTEMPNAME);
        return -1;
    }
    return 0;
}

// ---- save ----
int write_save_stream(FILE* stream, const char* title) {
    // Works on a copy of the live world, so writing never alters the game itself. The return value
    // covers the writes to the stream; flushing and closing it are left to the caller.
    capture_world(staged);
    memset(staged.title, 0, sizeof staged.title);
    // The area was zeroed first, so a short title is padded with zeros and a null title is stored
    // as an empty one. A longer title is cut at SAVETITLECHARS.
    if (title) memcpy(staged.title, title, strnlen(title, SAVETITLECHARS));
    // The thumbnail is taken from the tile only when it is loaded and has enough pixels for the
    // copy. Otherwise a blank picture is stored and the save still goes ahead.
    const uint8_t* pixels = tilepixels[THUMBNAILVIEWTILE];
    if (pixels && (int32_t)tilewidth[THUMBNAILVIEWTILE] * tileheight[THUMBNAILVIEWTILE] >= SAVETHUMBBYTES)
        memcpy(staged.thumbnail, pixels, SAVETHUMBBYTES);
    else
        memset(staged.thumbnail, 0, SAVETHUMBBYTES);
    stagedok = false;   // the staging area now holds this world, not a file read
    return write_world(stream, staged);
}

int save_game(int32_t slot) {
    savemessage[0] = 0;
    // Bit 0x80 marks a complemented slot: slot 3 arrives as ~3, that is -4, and complementing it
    // again gives 3. Nothing is written now. The request is left in the three netsave variables,
    // with netsaveop 1 for a save, and -1 tells the caller that no save was made yet.
    if (slot & 0x80) {
        netsavestate = 1;
        netsaveop = 1;
        netsaveslot = (~slot) & 0xFF;
        return -1;
    }
    waitforeverybody();
    char path[300], temp[320];
    if (!save_file_name(slot, path, sizeof path)) {
        fail("%s%ld", "no such save slot: ", slot);
        waitforeverybody();   // every machine meets both barriers, whatever happened here
        return -1;
    }
    // path holds at most 299 characters, so the four of ".new" always fit into temp. The new file
    // lies in the same folder as the slot's file, which rename needs in order to swap them in one
    // step.
    snprintf(temp, sizeof temp, "%s.new", path);
    inputsampling = 0;
    int rc = -1;
    FILE* f = create_new_file(temp);
    if (!f) {
        snprintf(savemessage, sizeof savemessage, "Cannot create %.300s: %s", temp, strerror(errno));
    } else {
        // In the steps that follow, the call stands to the left of `&& ok`, so it runs even after
        // an earlier failure. The stream is thus closed exactly once on every path.
        bool ok = write_save_stream(f, savetitles[slot]) == 0;
        ok = fflush(f) == 0 && ok;
        // fflush hands the data to the system and fsync asks for it to reach the disk. Both must
        // come before the rename, or a power cut could leave the slot's name on an incomplete
        // file.
        ok = fsync(fileno(f)) == 0 && ok;
        ok = fclose(f) == 0 && ok;
        if (ok && rename(temp, path) == 0) {
            rc = 0;
        } else {
            snprintf(savemessage, sizeof savemessage, "Cannot write %.300s: %s", path, strerror(errno));
            // Reached when a write step or the rename failed. The partial file is removed and the
            // slot's own file has not been touched.
            unlink(temp);
        }
    }
    if (rc != 0) {
        console_log("%s (the slot keeps its old save)\n", savemessage);
    } else {
        lastsaveslot = (int16_t)slot;
        if (gameoptions.gameplayercount < 2) {
            snprintf(quotetexts[QUOTE_SAVED], QUOTELEN, "GAME SAVED");
            set_local_quote(QUOTE_SAVED);
        }
    }
    inputsampling = 1;
    waitforeverybody();
    // The time spent writing and waiting is written off, so the game doesn't run a burst of tics
    // to catch up after the save.
    lastticclock = timerclock;
    return rc;
}

// ---- load ----
int stage_save_from_slot(int fileslot) {
    // Fills `staged` and leaves the world as it was, returning 0 when the file can be committed
    // and 1 when it is refused. The file handle stays open for the caller to close.
    stagedok = false;
    savemessage[0] = 0;
    itemreader r{fileslot};
    int32_t version = 0;
    // The version comes first because the meaning of everything after it depends on it. A file of
    // another version is refused before a further item is read.
    r.value(version, "version");
    refusalquote = QUOTE_WRONGVERSION;
    if (!r.ok || version != SAVEVERSION) {
        snprintf(savemessage, sizeof savemessage, "version %d, not %d", version, SAVEVERSION);
        return 1;
    }
    r.value(staged.playercount, "player count");
    // The file holds the game's player count, computer players included; a
    // game on one machine has only its own player connected, so comparing
    // with the connected players refused every save of a game with computer
    // players.
    const int32_t playing = netplayercount > 1 ? netplayercount : gameoptions.gameplayercount;
    // The player count quote is chosen only if the count itself was read. A file that breaks off
    // at this point keeps the wrong-version quote set above.
    if (r.ok && staged.playercount != playing) refusalquote = QUOTE_WRONGPLAYERS;
    if (!r.ok || staged.playercount != playing) {
        snprintf(savemessage, sizeof savemessage, "saved by %d players, %d are playing", staged.playercount, playing);
        return 1;
    }
    if (read_world(r, staged) != 0) return 1;
    stagedok = true;
    return 0;
}

int commit_staged_save() {
    if (!stagedok) return 1;
    // The old world is copied before the first replacement, because the checks below work on the
    // live tables and may still turn the load down.
    capture_world(kept);
    // The player records go first because their reader can refuse them without having changed
    // anything. A refusal here therefore needs no rollback.
    if (player_records_from_bytes(staged.players) != 0) {
        snprintf(savemessage, sizeof savemessage, "player records: %s", playerrecerror);
        return 1;   // nothing was replaced
    }
    apply_world(staged);
    const char* bad = nullptr;
    // These checkers read the global tables, which is why they run after apply_world. The first
    // complaint is kept and the later checks are skipped.
    if (check_sprite_lists() != 0) bad = "the sprite lists are broken";
    else if (check_script_area() != 0) bad = "the script code is damaged";
    for (int p = playerlinkfirst; !bad && p >= 0; p = playerlinknext[p])
        if (!sprite_in_use(playertab[p].spriteindex)) bad = "a player has no sprite";
    if (bad) {
        snprintf(savemessage, sizeof savemessage, "%s", bad);
        // Puts the old world back in the same order as it was replaced: player records first, then
        // the rest.
        player_records_from_bytes(kept.players);
        apply_world(kept);
        return 1;
    }
    check_body_ring();
    return 0;
}

int load_saved_game(int32_t slot) {
    savemessage[0] = 0;
    // The same complemented slot as in save_game, left as a request with netsaveop 0 for a load.
    // The -1 returned here means that nothing was loaded yet.
    if (slot & 0x80) {
        netsavestate = 1;
        netsaveop = 0;
        netsaveslot = (~slot) & 0xFF;
        return -1;
    }
    char path[16];
    if (slot < 0 || slot >= SAVESLOTS) return -1;
    // The bare name is used, without the game folder, because open_game_file does its own search.
    current_save_name(slot, path);
    const bool network = netplayercount > 1;
    int fileslot = open_game_file(path, 0);   // the game folder first, then the usual search
    if (fileslot < 0) {
        snprintf(savemessage, sizeof savemessage, "%s not found", path);
        if (network) {
            // the others are at the barrier, then wait for this machine's result: meet them and refuse
            waitforeverybody();
            call_net_agree_on_load(-1);
        }
        return -1;
    }
    // Input is not sampled while the file is read. In demo mode 2 sampling is left as it is, and
    // resume_after_refusal follows the same rule.
    if (gameoptions.demomode != 2) inputsampling = 0;
    int rc = stage_save_from_slot(fileslot);
    // Everything needed is now in `staged`, so the file can be closed before the machines agree
    // and before the world changes.
    file_close(fileslot);
    if (network) {
        redrawborder = redrawstatusbar = 1;
        apply_view_window_size();
        draw_view_border();
        draw_menu_text(160, 100, 0, "LOADING...");
        finish_frame();
    }
    // Every machine reaches the barrier, loaded or refused, and they agree
    // before any of them replaces its world.
    waitforeverybody();
    // The agreed result replaces this machine's own. A machine that staged the file without
    // trouble still refuses it if the agreement says so, which keeps the worlds of the game alike.
    rc = call_net_agree_on_load(rc);
    if (rc != 0) {
        console_log("%s: refused: %s\n", path, savemessage[0] ? savemessage : "another machine refused it");
        set_local_quote(refusalquote);
        resume_after_refusal();
        return 1;
    }
    // Sounds and music are stopped once the load has been agreed on, so a refusal up to this point
    // leaves them playing.
    stop_voices_and_unlock_sounds();
    call_soundtrack_halt();

    // Has to be read before the commit, which overwrites both values with those of the loaded
    // game.
    const int32_t oldvolume = gameoptions.gamevolume, oldlevel = gameoptions.gamelevel;
    if (commit_staged_save() != 0) {
        console_log("%s: refused: %s\n", path, savemessage);
        set_local_quote(QUOTE_WRONGVERSION);
        resume_after_refusal();
        return 1;
    }
    // A network load puts the title in sharedtext and leaves the slot list alone; otherwise the
    // slot's own entry is refreshed. Either buffer needs SAVETITLECHARS + 1 bytes for the
    // terminator added below.
    char* title = network ? sharedtext : savetitles[slot];
    memcpy(title, staged.title, SAVETITLECHARS);
    title[SAVETITLECHARS] = 0;
    // The menu's choices follow the loaded game, so that the menus show its episode, level and
    // skill from now on.
    gameoptions.menuvolume = gameoptions.gamevolume;
    gameoptions.menulevel = gameoptions.gamelevel;
    gameoptions.menuskill = gameoptions.skill;

    tilelock[THUMBNAILSLOTTILE] = 1;
    // The cache is given the addresses of the pixel pointer and the lock byte, so the lock is set
    // beforehand. The block is kept for later previews, and a tile of 100 by 160 has the same
    // 16000 bytes as the stored 160 by 100 item.
    if (!tilepixels[THUMBNAILSLOTTILE]) allocache(&tilepixels[THUMBNAILSLOTTILE], SAVETHUMBBYTES, &tilelock[THUMBNAILSLOTTILE]);
    tilewidth[THUMBNAILSLOTTILE] = 100;
    tileheight[THUMBNAILSLOTTILE] = 160;
    memcpy(tilepixels[THUMBNAILSLOTTILE], staged.thumbnail, SAVETHUMBBYTES);

    rebuild_after_load(oldvolume, oldlevel);
    lastsaveslot = (int16_t)slot;
    return 0;
}

// ---- slot header and titles ----
int read_save_header(int32_t slot) {
    // Reads just the first seven items, enough for a menu preview, and leaves the world alone.
    // Returns 0 when the header was read, 1 when the file is damaged or of another version, and -1
    // when the slot is out of range or has no file.
    if (slot < 0 || slot >= SAVESLOTS) return -1;
    char bare[16];
    current_save_name(slot, bare);
    int fileslot = open_game_file(bare, 0);
    if (fileslot < 0) return -1;
    tilelock[THUMBNAILSLOTTILE] = 255;
    itemreader r{fileslot};
    int32_t version = 0, players = 0, volume = 0, level = 0, skill = 0;
    char title[SAVETITLECHARS];
    static uint8_t thumb[SAVETHUMBBYTES];
    r.value(version, "version");
    // The later items are read only for the current version, since their layout is known for that
    // one alone. The values go into locals first, so a file that breaks off halfway doesn't leave
    // a header mixed from two slots.
    if (r.ok && version == SAVEVERSION) {
        r.value(players, "player count");
        r.item(title, SAVETITLECHARS, 1, "title");
        r.value(volume, "episode");
        r.value(level, "level");
        r.value(skill, "skill");
        r.item(thumb, 160, 100, "thumbnail");
    }
    file_close(fileslot);
    if (!r.ok || version != SAVEVERSION) {
        set_local_quote(QUOTE_WRONGVERSION);
        return 1;
    }
    headerplayers = players;
    headervolume = volume;
    headerlevel = level;
    headerskill = skill;
    memcpy(saveheadertitle, title, SAVETITLECHARS);
    saveheadertitle[SAVETITLECHARS] = 0;
    if (!tilepixels[THUMBNAILSLOTTILE]) allocache(&tilepixels[THUMBNAILSLOTTILE], SAVETHUMBBYTES, &tilelock[THUMBNAILSLOTTILE]);
    tilewidth[THUMBNAILSLOTTILE] = 100;
    tileheight[THUMBNAILSLOTTILE] = 160;
    memcpy(tilepixels[THUMBNAILSLOTTILE], thumb, SAVETHUMBBYTES);
    return 0;
}

void read_save_slot_titles() {
    for (int slot = 0; slot < SAVESLOTS; slot++) {
        char path[300];
        // A slot without a usable name or file is skipped and keeps whatever title it had. The
        // same goes for a file whose first three items can't be read.
        if (!save_file_name(slot, path, sizeof path)) continue;
        FILE* f = fopen(path, "rb");
        if (!f) continue;
        int32_t version = 0, players = 0;
        char title[SAVETITLECHARS];
        // The && chain reads version, player count and title in file order and stops at the first
        // failure. Four further versions are accepted for the title alone: such a slot shows its
        // name in the list, but stage_save_from_slot refuses to load it unless its version is
        // SAVEVERSION.
        if (read_compressed_element(&version, 4, f) == 4 &&
            (version == SAVEVERSION || version == 27 || version == 28 || version == 116 || version == 117) &&
            read_compressed_element(&players, 4, f) == 4 && read_compressed_element(title, SAVETITLECHARS, f) == SAVETITLECHARS) {
            memcpy(savetitles[slot], title, SAVETITLECHARS);
            savetitles[slot][SAVETITLECHARS] = 0;
        }
        fclose(f);
    }
}
