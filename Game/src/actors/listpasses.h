// Four status-list passes of the tic: the players' sprites and decoy
// holograms (list 10), hanging objects that drop and shatter (list 12),
// short-lived effects, debris, puddles and casings (list 5), and, last of all
// passes, ambient sound sprites and respawn markers (list 11). Each pass
// fetches the next sprite before it handles one, so a handled sprite may be
// deleted. Called once a tic by the tic runner.
#pragma once

void tick_player_sprites();
void tick_falling_objects();
void tick_effect_sprites();
void tick_ambient_sprites();
