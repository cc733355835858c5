// A player's weapons and inventory: giving ammunition and weapons, the next
// usable weapon by the player's preference order, the first held inventory
// item, and the item timers of the player tic. Called by the player tic, the
// weapon sequences, the action keys, the script and pick-ups; a few field
// updates a call.
#pragma once
#include <cstdint>

// Inventory item numbers (`curinvitem`), in the order the first held item is chosen.
inline constexpr uint8_t ITEM_NONE = 0, ITEM_FIRSTAID = 1, ITEM_STEROIDS = 2, ITEM_HOLO = 3, ITEM_JETPACK = 4,
                         ITEM_NIGHTVISION = 5, ITEM_SCUBA = 6, ITEM_BOOTS = 7;

// `ammo`[weapon] += amount, capped at the script's `maxammo`[weapon] (and kept
// within 0..32767). 0, or -1 for a weapon or player out of range (nothing changes).
int give_player_ammo(int16_t weapon, int16_t player, int32_t amount);
// Makes the weapon owned (6 also owns 11) and, unless the player picks up
// without switching, takes it into hand; plays the pick-up sound. 0, or -1
// for a weapon or player out of range (nothing changes).
int give_player_weapon(int16_t player, int16_t weapon);
// `curinvitem` = the first item held, else 0.
void select_first_inventory_item(int16_t player);
// The queued weapon, else the held one, else the first owned and loaded
// weapon of the player's `weaponorder` row, else the kick.
void switch_to_usable_weapon(int16_t player);
// The item timers of one tic; true while the idle voice sequence runs (the
// player tic then skips the weapon).
bool tick_player_item_timers(int16_t player);

// Weapon key of a `weaponorder` entry to a weapon number: 1 the kick, 0
// weapon 9, k weapon k - 1; -1 for an entry that names no weapon (the rows
// come from peers and demos).
int16_t weapon_of_order_key(int32_t key);
