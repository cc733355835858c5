// Game-function input layer and local controls: the 55 game functions, their
// key and device bindings, the device sampler and `read_local_controls`, which
// turns keys, mouse and joystick into the local player's input record once a
// tic. Called by the tic pacing (once a tic), the menus, the console and the
// setup file. Costs a few hundred operations a tic.
// Program state: bindings and masks live for the program; the remainders and
// the turn-held time carry from tic to tic.
#pragma once
#include <cstdint>

#include "shell/inputrec.h"

inline constexpr int32_t NUMGAMEFUNCTIONS = 55;

// Game function numbers (their names are also the setup file's keys).
enum : int32_t {
    GF_MOVE_FORWARD, GF_MOVE_BACKWARD, GF_TURN_LEFT, GF_TURN_RIGHT, GF_STRAFE, GF_FIRE, GF_OPEN, GF_RUN,
    GF_AUTORUN, GF_JUMP, GF_CROUCH, GF_LOOK_UP, GF_LOOK_DOWN, GF_LOOK_LEFT, GF_LOOK_RIGHT, GF_STRAFE_LEFT,
    GF_STRAFE_RIGHT, GF_AIM_UP, GF_AIM_DOWN, GF_WEAPON_1, GF_WEAPON_2, GF_WEAPON_3, GF_WEAPON_4, GF_WEAPON_5,
    GF_WEAPON_6, GF_WEAPON_7, GF_WEAPON_8, GF_WEAPON_9, GF_WEAPON_10, GF_INVENTORY, GF_INVENTORY_LEFT,
    GF_INVENTORY_RIGHT, GF_HOLO_VASK, GF_JETPACK, GF_NIGHTVISION, GF_MEDKIT, GF_TURNAROUND, GF_SENDMESSAGE,
    GF_MAP, GF_SHRINK_SCREEN, GF_ENLARGE_SCREEN, GF_CENTER_VIEW, GF_HOLSTER_WEAPON, GF_SHOW_OPPONENTS_WEAPON,
    GF_MAP_FOLLOW_MODE, GF_SEE_COOP_VIEW, GF_MOUSE_AIMING, GF_TOGGLE_CROSSHAIR, GF_STEROIDS, GF_QUICK_KICK,
    GF_NEXT_WEAPON, GF_PREVIOUS_WEAPON, GF_HIDE_WEAPON, GF_AUTO_AIM, GF_CONSOLE,
};
static_assert(GF_CONSOLE == NUMGAMEFUNCTIONS - 1);

extern const char* const gamefuncnames[NUMGAMEFUNCTIONS];

// Button bits of `inputrec.buttons`.
inline constexpr uint32_t BIT_JUMP = 1u << 0, BIT_CROUCH = 1u << 1, BIT_FIRE = 1u << 2, BIT_AIM_UP = 1u << 3,
                          BIT_AIM_DOWN = 1u << 4, BIT_RUN = 1u << 5, BIT_AUTOAIM = 1u << 6,
                          BIT_WEAPONAUTOSWITCH = 1u << 7, BIT_STEROIDS = 1u << 12, BIT_LOOK_UP = 1u << 13,
                          BIT_LOOK_DOWN = 1u << 14, BIT_NIGHTVISION = 1u << 15, BIT_MEDKIT = 1u << 16,
                          BIT_NETSAVE = 1u << 17, BIT_CENTER_VIEW = 1u << 18, BIT_HOLSTER = 1u << 19,
                          BIT_INVENTORY_LEFT = 1u << 20, BIT_PAUSE = 1u << 21, BIT_QUICK_KICK = 1u << 22,
                          BIT_MOUSEAIM = 1u << 23, BIT_HOLO = 1u << 24, BIT_JETPACK = 1u << 25,
                          BIT_QUIT = 1u << 26, BIT_INVENTORY_RIGHT = 1u << 27, BIT_TURNAROUND = 1u << 28,
                          BIT_OPEN = 1u << 29, BIT_INVENTORY = 1u << 30, BIT_ESCAPE = 1u << 31;
inline constexpr int32_t WEAPONBITSHIFT = 8;          // bits 8-11: weapon number, 0 none
inline constexpr uint32_t WEAPONBITS = 0xFu << WEAPONBITSHIFT;
inline constexpr int32_t NETSAVEOPSHIFT = 18, NETSAVESLOTSHIFT = 19;   // with BIT_NETSAVE: 1 save, else load; slot

inline constexpr uint8_t KEY_ESCAPE = 0x01, KEY_PAUSE = 0x59;

// Two keys per function; `bound` is non-zero when either key is set.
struct keymaprec {
    uint8_t bound;
    uint8_t key1, key2;   // keyboard-layer key numbers, 0 none
};
extern keymaprec keymap[NUMGAMEFUNCTIONS];

// Device masks: bit n set while function n is held through that device.
extern uint64_t mousebuttonmask, mousedirectionmask, joybuttonmask, joyhatmask;

// The analog sample of one read.
struct controlrec {
    int32_t strafe, spare1, forward, turn, look, spare2;
};

// Controller settings (the setup file reads and writes them).
inline constexpr int32_t CONTROLLER_MOUSE = 1, CONTROLLER_JOYSTICK = 2, CONTROLLER_GAMEPAD = 4,
                         CONTROLLER_JOYSTICK_MOUSE = 7;
extern int32_t controllertype;
extern int32_t mouseaimingmode;   // MouseAiming: 1 aim while Mouse_Aiming is held, 0 it toggles
extern int32_t mouseaimactive;    // AimingFlag
extern int32_t joystickenabled;

// State carried between tics.
extern inputrec localinput;         // the record built for the next tic
extern int32_t turnremainder;       // mouse turn below one unit of 64
extern int32_t lookremainder;       // mouse look below one unit of 186
extern int32_t lastsampleclock;     // timerclock of the last sample
extern int32_t turnheldtime;        // ticks a turn key has been held

// State of other modules that the controls read and write, kept here until
// those modules exist (each comment names who sets it).
extern uint8_t quitrequested;                  // the quit of the menus and the console
extern int32_t netsavestate, netsaveop, netsaveslot;   // saved games: a pending network save (op 1) or load
extern int32_t conveyorpushx, conveyorpushy;   // the sector-effector pass: conveyor push of the local player
extern int32_t mapfollowoff;                   // the overhead map does not follow the player

// The device reading behind input_read_controls. The default reads the
// driver's mouse state and the SDL joystick; tests install their own.
struct joystickstate {
    int32_t present;           // 0: no stick, nothing else is read
    uint8_t hats[6];           // 8 direction bits each
    int16_t axes[6];
    uint32_t buttons;          // bit b: button b down
};
struct controls_devices {
    // Motion since the last call (already scaled by 4) and the button bits; 0
    // when the mouse is not captured. Consumes the motion and the wheel bits.
    void (*read_mouse)(int32_t* dx, int32_t* dy, uint32_t* buttons);
    void (*read_joystick)(joystickstate* state);
};
void controls_set_devices(const controls_devices& devices);   // a null member restores the default
// An analog axis value times its scale (a setup value), truncated; a scale
// that is not a number gives 0 and a huge one saturates instead of overflowing.
int32_t scaled_axis(int32_t v, float scale);

int32_t input_function_active(int32_t n);
void input_bind_function_keys(int32_t n, int32_t key1, int32_t key2);
void input_clear_function(int32_t n);
void input_set_mouse_sensitivity_x(int32_t v);
void input_set_mouse_sensitivity_y(int32_t v);
void input_read_controls(controlrec* c);
void read_local_controls();
// Clears the pending mouse motion, the masks, the remainders and the previous
// device states (tests, and the start of a new game).
void reset_local_controls();
