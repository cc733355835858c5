// Switches, activators, respawn markers, master switches and force fields:
// what happens on a channel (a `lotag`) when a player uses or shoots a
// switch, a key card finishes its animation, or something touches a sector.
// Called by the use action, shots, the key-card animation, effectors and the
// script; every call is a few scans of the world's lists.
#pragma once
#include <cstdint>

// True when the switch did something that ends the use (level end, a
// combination, a sound).
bool activate_switch(int16_t player, int16_t index, uint8_t is_sprite);
void operate_activators_by_tag(int16_t tag, int16_t player);
void operate_by_sector_touch(int16_t sector, int16_t sprite);
void operate_master_switches_by_tag(int16_t tag);
void toggle_force_fields_by_tag(int16_t sprite, int16_t tag);   // tag -1: every field
void operate_respawn_markers(int16_t tag);
bool activator_is_busy(int16_t tag);
// The switch tiles of both positions, four-position and combination parts.
bool is_switch_tile(int16_t tile);
