// The demo behaviour script (GAME.CON, DEFS.CON, ACTORS.CON). Our own design;
// it must compile without errors or warnings (tests/game/script_demo_test.cpp).
#include "demoscript.h"

#include "demoenemies.h"

namespace {

// Returns a copy of the text with a carriage return put before each line feed: "a\nb" grows from 3
// characters to 4. The input must be a non-null, zero-terminated string with bare line feeds, as
// the raw literals below are written; text that already had both characters would end up with two
// carriage returns per line.
std::string crlf(const char* lf) {
    std::string out;
    for (const char* p = lf; *p; p++) {
        if (*p == '\n') out += '\r';
        out += *p;
    }
    return out;
}

// Everything between the raw string's delimiters goes into the file, its // lines included, so a
// note placed inside becomes script text. DEFS.CON is included first because gamestartup uses
// MAXHEALTH and the sound lines use the SND_ names. The gamestartup values are told apart by
// position alone: leaving one out shifts all that follow. Quotes 130 to 136 are the ones the
// actors show through the Q_ names, so renumbering one means changing DEFS.CON too. A sound line
// that names a new file needs that file in sound_file_names as well.
const char* const gamecon = R"(// Demo behaviour script: constants, names, quotes, sounds.
// The actors live in ACTORS.CON, shared names in DEFS.CON.

include DEFS.CON

// visibility, impact damage, max health, start armour, (unused), respawn time,
// running speed, gravity, seven blast radii, max ammo 1..9, max ammo 11,
// tile 621 takes hits, shot 1641 vely, own shots hurt, body ring, tile 2567 style
gamestartup 512 10 MAXHEALTH 0 0 768
            53000 176
            1500 1500 1500 1400 1500 1500 1400
            200 50 200 200 50 50 99 10 99
            50 0 3 0 64 0

definevolumename 0 THE DEMO RUN
definevolumename 1 SIDE STREETS
definevolumename 2 UNDERWORKS
definevolumename 3 FAR SIGNAL
defineskillname 0 STROLL
defineskillname 1 JOG
defineskillname 2 SPRINT
defineskillname 3 MARATHON

definelevelname 0 0 E1L1.MAP 02:00 01:15 FIVE ROOMS
definelevelname 0 1 E1L2.MAP 03:00 02:00 EFFECTS GALLERY

// songs: the titles and menus, a match's end; then one per level of episode 1
music 0 TITLE.MID FANFARE.MID
music 1 STREETS.MID GALLERY.MID

definesound SND_BLIP   BLIP.WAV    0    0  80 0    0
definesound SND_THUD   THUD.VOC -100  100 100 0    0
definesound SND_ZAP    ZAP.WAV   -50   50 120 0    0
definesound SND_CHIME  CHIME.WAV   0    0 150 0 -256
definesound SND_CLICK  CLICK.WAV   0    0  60 2    0
definesound SND_WHOOSH WHOOSH.WAV -200 200 90 0    0
definesound SND_GROWL  GROWL.VOC -300    0 140 0    0
definesound SND_HUM    HUM.WAV     0    0  50 2  512
// sounds the game plays by number: a hard landing, a moving sector starting
// and stopping (doors, lifts), a switch
definesound 42         THUD.VOC  -50   50 120 0    0
definesound 71         WHOOSH.WAV -100 100 110 0    0
definesound 73         THUD.VOC    0    0 110 0    0
definesound 76         CLICK.WAV   0    0 120 0    0
// the title screen's hit and the game-start sound after the titles
definesound 14         BLIP.WAV    0    0 255 0    0
definesound 213        BLIP.WAV    0    0 255 0    0

definequote 0 WELCOME TO THE DEMO
definequote 1 AREA MAP OFF
definequote 2 SWITCHED ON
definequote 3 MEDKIT
definequote 4 LOCKED
definequote 5 ALL ITEMS
definequote 6 BOOTS
definequote 7 SHAKEN UP
definequote 8 UNLOCKED
definequote 9 HIDDEN PLACE FOUND
definequote 12 ADRENALINE
definequote 15 SWITCHED OFF
definequote 17 BACK IN ONE PIECE
definequote 18 VULNERABLE AGAIN
definequote 20 CROSSHAIR ON
definequote 21 CROSSHAIR OFF
definequote 22 NOT ON THIS SKILL
definequote 23 MESSAGES ON
definequote 24 MESSAGES OFF
definequote 26 MUSIC
definequote 37 FAST AND BRIGHT
definequote 44 MOUSE AIM OFF
definequote 45 MOUSE AIM ON
definequote 47 DECOY OUT
definequote 48 DECOY GONE
definequote 49 NO DECOY
definequote 50 NO FUEL
definequote 52 LIFT PACK ON
definequote 53 LIFT PACK OFF
definequote 70 NEEDS A BLUE KEY
definequote 71 NEEDS A RED KEY
definequote 72 NEEDS A YELLOW KEY
definequote 73 WEAPON AWAY
definequote 74 WEAPON READY
definequote 75 BOOTS WEARING THIN
definequote 76 BREATHER ON
definequote 79 NOTHING HAPPENS
definequote 80 KICK
definequote 81 OTHER WEAPONS SHOWN
definequote 82 OTHER WEAPONS HIDDEN
definequote 83 MAP FOLLOWS
definequote 84 MAP FREE
definequote 85 WALKING
definequote 86 RUNNING
definequote 88 LIFT PACK
definequote 89 BREATHER
definequote 90 SHIELD
definequote 91 SCANNER
definequote 99 NICE TRY
definequote 100 FIELDS DOWN
definequote 101 GOGGLES
definequote 102 THE END
definequote 103 -
definequote 105 NOTHING HERE
definequote 106 GOGGLES ON
definequote 107 GOGGLES OFF
definequote 109 VIEW FROM BEHIND
definequote 110 VIEW FROM INSIDE
definequote 111 AREA MAP ON
definequote 112 WALLS SOLID
definequote 113 -
definequote 114 SAVE FROM ANOTHER VERSION
definequote 115 -
definequote 116 -
definequote 118 CANNOT SAVE WHILE DOWN
definequote 119 ALL WEAPONS
definequote 120 STOCKED UP
definequote 121 ALL KEYS
definequote 122 GAME SAVED
definequote 124 SAVE FOR ANOTHER PLAYER COUNT
definequote 130 THE ORB MENDS YOU
definequote 131 A DRONE IS DOWN
definequote 132 KEY CARD TAKEN
definequote 133 AMMUNITION
definequote 134 MEDKIT TAKEN
definequote 135 DOWN. PRESS OPEN TO START AGAIN
definequote 136 THE WAY HOME IS OPEN

include ACTORS.CON
include ENEMIES.CON
)";

// Holds only names for numbers, so its place before the other scripts is what lets them use these.
// The move flags are separate bits and combine by adding: the drone's attack uses FACEPLAYER,
// GETH, SEEKPLAYER and DODGEBULLET, 1 + 2 + 512 + 4096 = 4611. A new flag therefore needs an
// unused power of two. The ifp flags are a second set that reuses the same values, 1 being
// FACEPLAYER in a move and PSTANDING in ifp, so the two must not be mixed. The SND_ numbers 0 to 7
// follow the order of the list in sound_file_names.
const char* const defscon = R"(// Names shared by the demo scripts.

define MAXHEALTH 100

// sound numbers
define SND_BLIP 0
define SND_THUD 1
define SND_ZAP 2
define SND_CHIME 3
define SND_CLICK 4
define SND_WHOOSH 5
define SND_GROWL 6
define SND_HUM 7

// quote numbers of the actors
define Q_ORB 130
define Q_DRONEDOWN 131
define Q_KEYCARD 132
define Q_AMMO 133
define Q_MEDKIT 134
define Q_DOWN 135
define Q_FINALE 136

// weapons and pick-ups
define PISTOL_WEAPON 1
define TILE_AMMOCRATE 21
define TILE_CLIP 40
define TILE_MEDKIT 100

// move flags
define FACEPLAYER 1
define GETH 2
define GETV 4
define RANDOMANGLE 8
define FACEPLAYERSLOW 16
define SPIN 32
define SEEKPLAYER 512
define DODGEBULLET 4096

// ifp flags
define PSTANDING 1
define PWALKING 2
define PRUNNING 4
define PDUCKING 8

// actor tiles
define TILE_DRONE 3600
define TILE_BEACON 3610
define TILE_ORB 3620
define TILE_ROVER 3630
define TILE_FINALE 3660
)";

// Actions and moves stand before the ai lines that name them, and those before their actors. The
// drone and the rover start from ai 0 and then switch by distance with a gap between the limits:
// the drone attacks within 7000 and gives up beyond 10000, so it does not flicker between states
// at one border. For the player, APLAYERDOWN serves as the memory of being down: its block ends in
// break, without which ifdead would repeat the sound and quote, and resetcount makes ifcount 30
// measure from the fall. Pick-ups end in killit so that each gives once.
const char* const actorscon = R"(// The demo's own actors.

/* Drone: hovers toward the player, zaps when close, falls apart when
   its strength is gone. */
action ADRONEFLY 0 2 1 1 10
action ADRONEHURT 2 1 1 1 12
action ADRONEDEAD 3 1 1 1 1
move MDRONECRUISE 140 0
move MDRONECHARGE 260 0
move MDRONEHOLD
ai AIDRONEPATROL ADRONEFLY MDRONECRUISE FACEPLAYERSLOW RANDOMANGLE
ai AIDRONEATTACK ADRONEFLY MDRONECHARGE FACEPLAYER GETH SEEKPLAYER DODGEBULLET
ai AIDRONEWAIT ADRONEHURT MDRONEHOLD FACEPLAYER

state sdronedown
  sound SND_ZAP
  quote Q_DRONEDOWN
  addkills 1
  killit
ends

state sdronezap
  ifcount 45
  {
    sound SND_ZAP
    addphealth -4
    resetcount
  }
ends

useractor 1 TILE_DRONE 30 ADRONEFLY
  ifai 0 ai AIDRONEPATROL
  ifhitweapon
  {
    ifdead state sdronedown
    else
    {
      sound SND_THUD
      ai AIDRONEWAIT
    }
  }
  else ifai AIDRONEPATROL
  {
    ifpdistl 7000 ifcansee
    {
      sound SND_GROWL
      ai AIDRONEATTACK
    }
  }
  else ifai AIDRONEATTACK
  {
    ifpdistg 10000 ai AIDRONEPATROL
    else ifpdistl 1400 state sdronezap
  }
  else ifai AIDRONEWAIT
  {
    ifactioncount 2 ai AIDRONEATTACK
  }
enda

// Beacon: a light that pulses and hums now and then.
action ABEACONPULSE 0 4 1 1 16
actor TILE_BEACON 0 ABEACONPULSE
  ifcount 120
  {
    soundonce SND_HUM
    resetcount
  }
enda

// Orb: heals a player who walks into it, unless already at full health.
action AORBSPIN 0 4 1 1 6
actor TILE_ORB 0 AORBSPIN
  ifpdistl 800 ifphealthl MAXHEALTH
  {
    addphealth 20
    quote Q_ORB
    sound SND_CHIME
    killit
  }
  ifp PDUCKING ifpdistl 1200 spritepal 1
  else spritepal 0
enda

// Rover: a little walker that wanders the rooms, takes a new heading when
// blocked or now and then, and stops to watch a player who comes close.
action AROVERWALK 0 4 1 1 6
action AROVERSTAND 0 1 1 1 1
move MROVERWALK 120 0
move MROVERSTOP
ai AIROVERWALK AROVERWALK MROVERWALK GETH RANDOMANGLE
ai AIROVERWATCH AROVERSTAND MROVERSTOP FACEPLAYER
actor TILE_ROVER 20 AROVERWALK MROVERWALK GETH
  fall
  ifai 0 ai AIROVERWALK
  else ifai AIROVERWALK
  {
    ifpdistl 1500 ifcansee ai AIROVERWATCH
    else ifnotmoving ai AIROVERWALK
    else ifcount 90 ai AIROVERWALK
  }
  else ifai AIROVERWATCH
  {
    ifpdistg 2500 ai AIROVERWALK
  }
enda

// The player: the game moves the player; the script takes the hits the
// player suffers and, once the player is down, waits a second for the open
// key: alone the level starts again, with others the player comes back at a
// start.
action APLAYERUP 0 1 1 1 1
action APLAYERDOWN 0 1 1 1 1
actor 1405 MAXHEALTH APLAYERUP
  ifaction APLAYERDOWN
  {
    ifcount 30 ifhitspace
    {
      action APLAYERUP
      resetplayer
    }
    break
  }
  ifhitweapon nullop
  ifdead
  {
    sound SND_THUD
    quote Q_DOWN
    action APLAYERDOWN
    resetcount
  }
enda

// Pick-ups: a player who comes near takes one, unless it has nothing to give.
actor TILE_AMMOCRATE 0
  ifpdistl 900
  {
    addammo PISTOL_WEAPON 48
    quote Q_AMMO
    sound SND_CLICK
    killit
  }
enda
actor TILE_CLIP 0
  ifpdistl 900
  {
    addammo PISTOL_WEAPON 24
    quote Q_AMMO
    sound SND_CLICK
    killit
  }
enda
actor TILE_MEDKIT 0
  ifpdistl 900 ifphealthl MAXHEALTH
  {
    addphealth 40
    quote Q_MEDKIT
    sound SND_CHIME
    killit
  }
enda

// Finale: the goal of the episode's last level, a column of light on its
// exit pad. A player who comes near ends the episode: its ending, then the
// level's statistics, 50 tics later or as soon as the pad is stepped on. It
// answers once.
action AFINALEGLOW 0 4 1 1 8
actor TILE_FINALE 0 AFINALEGLOW
  ifpdistl 2048
  {
    endofgame 52
    quote Q_FINALE
    sound SND_CHIME
    killit
  }
enda

// Key card: a player who comes near takes it; its palette names the key.
actor 60 0
  ifpdistl 1024
  {
    addinventory 6 1
    quote Q_KEYCARD
    sound SND_CHIME
    killit
  }
enda

// Shots: a shot tile's strength is the damage it deals. A bullet's impact
// deals the hit-scan weapons' damage and is gone the tic after it struck;
// the shotgun's seven pellets and the chaingun's rounds strike as the same
// impact with their own strength.
actor 2595 8
  killit
enda
actor 2613 5
enda
actor 2536 7
enda
// the kick's strike and the spark gun's flash: gone the tic after they struck
actor 2521 10
  killit
enda
actor 2448 12
  killit
enda
// the puff where a bullet struck: gone half a second on, or a long match
// fills the sprite table with them
actor 2329 0
  ifcount 16 killit
enda
// rockets (the blast falls off with distance) and the frost shot
actor 2605 140
enda
actor 1641 100
enda
// the enemies' shot
actor 1636 10
enda
)";

}  // namespace

std::vector<demoscriptfile> demo_script_files() {
    // The names must be spelt as in the include lines of GAME.CON, which is the script that pulls
    // in the other three; a renamed or added file has to be changed in both places. Each call
    // builds new strings that belong to the caller. The enemies' text needs to last only through
    // the crlf call, which copies it, so taking c_str() of the returned value is enough.
    return {{"GAME.CON", crlf(gamecon)}, {"DEFS.CON", crlf(defscon)}, {"ACTORS.CON", crlf(actorscon)},
            {"ENEMIES.CON", crlf(demo_enemies_script().c_str())}};
}

std::vector<std::string> demoscript::sound_file_names() {
    // Kept by hand beside the definesound lines of GAME.CON. Those lines define fourteen sounds
    // from these eight files, because the six given by bare number reuse BLIP, THUD, WHOOSH and
    // CLICK with other settings; for example, 42 and 73 both play THUD.VOC. Each file is listed
    // once, so a further sound made from one of them needs no change here.
    return {"BLIP.WAV", "THUD.VOC", "ZAP.WAV", "CHIME.WAV", "CLICK.WAV", "WHOOSH.WAV", "GROWL.VOC", "HUM.WAV"};
}
