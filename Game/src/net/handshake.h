// The peers' handshake at start-up (exchange_versions_with_peers and
// send_text_to_peers are declared with the game packets, netgame.h); these
// are its steps, for start-up and tests.
#pragma once

// The local name, version record and check values into this machine's entries.
void net_fill_local_check_values();
// Packets 6, 133 (when auto-aim was refused), 131, 9, 134 and 10.
void net_send_handshake_packets();
// Version check: true (after the console list) when a player's version differs.
bool net_versions_differ();
// Data check: true (after the console list) when a group CRC or the script size differs.
bool net_data_differs();
