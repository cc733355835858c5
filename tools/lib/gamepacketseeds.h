// Seed corpus for netpacket_fuzz: runs of game packets of every type from
// several senders, well-formed and cut short. Called by `vaskgen seeds`;
// false when a file cannot be written.
#pragma once
#include <string>

bool write_gamepacket_seeds(const std::string& dir);
