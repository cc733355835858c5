// Cheat codes: a two-key prefix (V then T) in single play, then a word typed
// from the table below, which acts at once on the local player. Called once a
// frame by the frame loop (and demo playback) before the local keys. Also the
// toggles the cheats set and other modules read.
#pragma once
#include <cstdint>

inline constexpr int NUMCHEATWORDS = 26;
inline constexpr int CHEATWORDLEN = 14;
inline constexpr int CHEATTYPEDMAX = 11;          // more typed characters end the typing
inline constexpr uint8_t CHEATKEY_FIRST = 0x2F;   // V
inline constexpr uint8_t CHEATKEY_SECOND = 0x14;  // T

extern const char cheatwords[NUMCHEATWORDS][CHEATWORDLEN];
extern char cheattyped[CHEATTYPEDMAX + 1];
extern uint8_t cheattypedlength;
extern uint8_t noclipping;
extern uint8_t cachedebugshown;
extern uint8_t fullmapshown;

void handle_cheat_typing();
// The cheat's number for a typed text: the first word it matches, with
// *complete set when the text has reached the word's end; -1 when none.
int32_t cheat_match(const char* typed, int32_t length, bool* complete);
// Runs cheat `n` for the local player.
void run_cheat(int32_t n);
// The chase view flipped for the local player (the F7 key and a cheat).
void flip_chase_view();
