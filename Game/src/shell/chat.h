// Chat: the message line typed with the line editor (or taken from the
// console), the recipient prompt of a game of three or more players, and the
// chat packet. Called once a frame while the local player types a message
// (frame overlays, demo playback).
#pragma once
#include <cstdint>

inline constexpr int CHATLINEMAX = 30;
extern char chatline[CHATLINEMAX + 1];
extern int32_t chattarget;   // -1 none chosen yet, a player, or gameplayercount and above for all

void chat_type_and_send();
// The chat packet's bytes for `text` from the local player: type 4, then
// "NAME: text" without a terminator. Returns the length.
int32_t chat_packet(const char* text, uint8_t* out, int32_t capacity);
