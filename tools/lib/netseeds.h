// Fuzz seed corpora of the network transports: configuration files, UDP
// datagram sequences and ENet event sequences. Called by `vaskgen seeds`.
#pragma once
#include <string>

// Writes <dir>/netconfig_fuzz, <dir>/udp_receive_fuzz and <dir>/enet_event_fuzz.
bool write_net_seeds(const std::string& dir);
