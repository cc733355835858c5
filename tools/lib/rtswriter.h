// Remote-sound (RTS) files of our own: the "IWAD" lump file with its header,
// lumps and directory, the demo data set's VASK.RTS of synthesized taunts, and
// the seed corpus of the RTS reader's fuzz target.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct rts_lump {
    std::string name;            // at most 8 characters are stored
    std::vector<uint8_t> bytes;
};

// Header, the lumps' data in order, then the directory.
std::vector<uint8_t> build_rts(const std::vector<rts_lump>& lumps);
// The demo set's file: lump 0 (never played) and ten taunts, VOC and WAV in turn.
std::vector<rts_lump> demo_rts_lumps();
inline constexpr const char* DEMORTSNAME = "VASK.RTS";
bool write_demo_rts(const std::string& dir);
bool write_rts_seeds(const std::string& dir);
