// The status display of the viewed player: the full status bar along the
// bottom (redrawn only where a shown value changed), the mini HUD over the
// view, the inventory bar and, in a free-for-all game, the frag bar at the top.
// Called once a frame by the frame overlays; the full bar costs nothing when
// nothing changed, the mini HUD and inventory bar some twenty pictures.
#pragma once
#include <cstdint>

#include "player/player.h"

// What the full status bar last drew (program state, zero at start; a
// complete redraw refreshes it). Weapon entries are by weapon number 1..9.
struct sbarshownrec {
    int16_t frags[MAXPLAYERS];   // the frag-bar check keeps the others', the status bar the local player's
    int16_t keycards;
    int16_t health;
    int16_t armour;
    int16_t heldweapon;
    int16_t ammo[10];
    uint8_t owned[10];
    uint8_t invitem;
    int16_t holosprite;
    uint8_t jetpackon;
    uint8_t nightvisionon;
    int16_t amounts[7];          // first aid, speed item, hologram, jetpack, night vision, breathing gear, boots
};
extern sbarshownrec sbarshown;
// Frags of player i against player j (the totals screen reads it; the player tic counts).
extern int16_t fragtable[MAXPLAYERS][MAXPLAYERS];

// Pictures.
inline constexpr int16_t TILE_FRAGFRAME = 2458, TILE_KEYCARD = 2471, TILE_FRAGSTRIP = 2465;
inline constexpr int16_t BIGDIGITS_BASE = 2424;     // + character code
inline constexpr int16_t SMALLDIGITS_BASE = 2962;   // + character code
inline constexpr int16_t TILE_SLOTDIGIT1 = 3011, TILE_SLOTDIGIT0 = 3010, TILE_SBAR_COLON = 3020,
                         TILE_SBAR_SLASH = 3021;
inline constexpr int16_t TILE_MINI_HEALTH = 30, TILE_MINI_AMMO = 31, TILE_MINI_ITEM = 33, TILE_INV_MARKER = 20;
inline constexpr int16_t TILE_GAUGE_ARMOUR = 54;
// Inventory icons by item number 1..7 (0 unused).
inline constexpr int16_t inventoryicons[8] = {0, 2460, 2469, 2470, 2467, 2461, 2468, 2463};

// Mask bits of the parts of the full bar.
inline constexpr uint32_t SBAR_HEALTH = 0x1, SBAR_ARMOUR = 0x2, SBAR_AMMO = 0x400, SBAR_ITEMPICTURE = 0x1000,
                          SBAR_ITEMAMOUNT = 0x2000, SBAR_ITEM = 0x800, SBAR_KEYS = 0x4000, SBAR_FRAGS = 0x8000,
                          SBAR_WEAPON9 = 0x10000, SBAR_ALL = 0xFFFFFFFFu;

void sbar_draw();
void sbar_draw_big_number(int32_t x, int32_t value, uint32_t flags);
void sbar_draw_small_number(int32_t x, int32_t value, uint32_t flags);
// slot: the line's digit less one (0 shows '1'); -1 shows '0'.
void sbar_draw_weapon_slot(int32_t slot, int32_t x, int32_t y, int32_t ammo, int32_t max, int32_t shade);
void sbar_draw_weapon_slot_wide(int32_t slot, int32_t y, int32_t ammo, int32_t max, int32_t shade);
void sbar_draw_weapon_table(int32_t player, uint32_t mask);
void hud_draw_inventory_icons(int32_t player);
void hud_draw_frag_bar();
// The health the bar shows: lasthealth, but 1 while the sprite has palette 1 and lasthealth is below 2.
int32_t sbar_shown_health(const playerrec& p);
// The percentage of an item (1..7) the bar shows; 0 for anything else.
int32_t sbar_item_percent(const playerrec& p, int32_t item);
// Program start and new game: nothing shown yet.
void sbar_reset();
