// Sector-effector set-up at spawn (the tile-1 branch of spawn_sprite): each
// kind's partner search, wall-point records and starting state, and the
// moving-sector point tables the effector pass reads. Level state: the point
// count is reset by level set-up before the map sprites are spawned.
#pragma once
#include <cstdint>

inline constexpr int MAXSECTORPOINTS = 2048;

// Wall points of moving sectors, as offsets from their effector at set-up.
extern int32_t sectorpointdx[MAXSECTORPOINTS], sectorpointdy[MAXSECTORPOINTS];
extern int32_t sectorpointcount;

// Sets up the map effector i (tile 1) by its lotag and puts it on its list.
// A missing pivot or locator sector, or more wall points than the tables
// hold, ends the program with the map position in the message.
void setup_sector_effector(int16_t i);
// Ends the program with "Too many moving sectors at (x,y)." unless n more
// point entries fit.
void claim_sector_points(int32_t n, int32_t x, int32_t y);
// After every map sprite is spawned: a train (kinds 6 and 14) whose locator
// sector holds no locator at all stands still; the log names it and its channel.
void report_trains_without_locators();
