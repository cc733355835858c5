// What the network transport tells the game about the players: this
// machine's player index, the player count and the player link list.
// Program state: set once by the transport start (single player until then);
// a new game with computer players rebuilds the link list.
#pragma once
#include <cstdint>

inline constexpr int MAXNETPLAYERS = 16;

extern int16_t myconnectindex;                    // this machine's player, 0-based; 0 in single player
extern int16_t netplayercount;                    // players in the game including this one; 1 in single player
extern int16_t playerlinkfirst;                   // first player of the link list
extern int16_t playerlinknext[MAXNETPLAYERS];     // next player after each player, -1 after the last

// The single-player state: one player, index 0, the list {0}.
void net_reset_single_player();
