// Base group-file search, choice and identification at start-up: finds
// vask3d*.grp, lets the player choose when there are several, opens it as the
// base group, probes the edition and identifies the file by its CRC-32.
// Program state: set once at start-up.
#pragma once
#include <cstdint>

struct grpeditionrec {
    uint32_t crc;
    const char* description;
    uint32_t size;
};

inline constexpr int MAXLISTEDGRPS = 9;   // the choice is one key, '1' to '9'
inline constexpr uint32_t DEMOGRPCRC = 0x56A5D3D0;   // the generated demo data set is forged to this CRC

extern const grpeditionrec grpeditions[];
extern const int grpeditioncount;          // rows before the "HACK/UNKNOWN" sentinel
extern uint8_t editionkind;
extern char basegrpname[256];

const char* grp_edition_name(uint32_t crc);
// Index of the known edition with this CRC, or -1.
int grp_edition_index(uint32_t crc);
// The whole start-up step; fatal when no base group can be found, chosen or
// opened, quits when the player refuses an unknown file.
void find_and_identify_base_group();
// The same step without its ends: the search, the choice (keys from `getkey`,
// null for the console), loading and identification, with their console lines.
inline constexpr int GRPSEARCH_OK = 0;       // the base group is open and identified (or accepted)
inline constexpr int GRPSEARCH_FAILED = 1;   // nothing found, chosen or loadable: grpsearchfatal says why
inline constexpr int GRPSEARCH_REFUSED = 2;  // the player refused a base group of unknown CRC
int search_base_group(int (*getkey)());
extern char grpsearchfatal[512];             // the fatal text of the last GRPSEARCH_FAILED
// The edition probes alone (files looked up through the file layer).
uint8_t probe_edition_kind();
