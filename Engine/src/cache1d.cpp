// File layer: loose files and group files behind 64 open-file slots, and the
// engine's two checksums (CRC-32 and the map's CRC-16). Every data reader of
// the program opens its files here; writers use the standard library directly.
//
// Invariants:
//  1. A slot is free when openfilehandle[slot] == -1. A used slot is loose
//     (openfilegroup == LOOSEGROUP, handle = OS descriptor) or a group entry
//     (openfilegroup = group index, handle = entry index, openfilepos = read
//     position), or an entry of a group closed since (CLOSEDGROUP: reads 0).
//  2. Groups 0..groupcount-1 are open with a checked directory: every entry
//     size >= 0 and 16 + 16 N + the sum of the sizes <= the file's length.
//  3. groupfilepos[g] is where the OS position of group g stands, counted from
//     the start of its data area, or -1 when unknown (the next read seeks).
#include "cache1d.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "engine_hooks.h"
#include "platform/platform.h"
#include "timer.h"

static_assert(GROUPNAMELEN == 12, "the directory entry is a 12-byte name and a 4-byte size");

int32_t groupcount = 0;
uint32_t grpcrcs[MAXGROUPFILES];
char grouperror[400];
char gamedir[256];
int32_t debugfileaccess = 0;
int64_t filelayerseeks = 0;

namespace {
constexpr char GROUPMAGIC[12] = {'V', 'e', 'l', 'm', 'o', 'r', 'a', 't', 'h', 'i', 'a', 'n'};
constexpr int DIRENTRYSIZE = 16;
constexpr int GROUPHEADERSIZE = 16;
constexpr uint8_t LOOSEGROUP = 255;
constexpr uint8_t CLOSEDGROUP = 254;   // the entry's group was closed under it
constexpr size_t CRCPIECE = 1000000;   // the start-up CRC pass reads in pieces this size

// ---- group state (program lifetime; emptied by close_group_files) ----
int32_t grouphandles[MAXGROUPFILES] = {-1, -1, -1, -1};
int32_t groupentrycounts[MAXGROUPFILES];
std::unique_ptr<uint8_t[]> groupdirs[MAXGROUPFILES];     // N x 16 bytes, names NUL-ended
std::unique_ptr<int64_t[]> groupoffsets[MAXGROUPFILES];  // N + 1 offsets into the data area
int64_t groupfilepos[MAXGROUPFILES];

// ---- open-file slots ----
uint8_t openfilegroup[MAXOPENFILES];
int32_t openfilehandle[MAXOPENFILES] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int32_t openfilepos[MAXOPENFILES];

int readfailcountdown = 0;   // fault injection: 0 = off

int32_t get_le32(const uint8_t* p) {
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

// One OS read, looping over short reads and interruptions; -1 on error.
ssize_t os_read(int fd, void* buffer, size_t length) {
    if (readfailcountdown > 0 && --readfailcountdown == 0) {
        errno = EIO;
        return -1;
    }
    size_t done = 0;
    while (done < length) {
        ssize_t n = read(fd, (uint8_t*)buffer + done, length - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return done ? (ssize_t)done : -1;
        }
        if (n == 0) break;
        done += (size_t)n;
    }
    return (ssize_t)done;
}

off_t os_seek(int fd, off_t pos, int whence) {
    filelayerseeks++;
    return lseek(fd, pos, whence);
}

int refuse_group(int fd, const char* path, const char* fault) {
    snprintf(grouperror, sizeof grouperror, "%s: %s", path, fault);
    if (fd >= 0) close(fd);
    return -1;
}

// Directory name compare: a-z folded to upper case, at most 13 positions; the
// request matches when it ends before a difference (so a prefix finds a name).
bool name_matches(const char* request, const uint8_t* stored) {
    for (int i = 0; i < GROUPNAMELEN + 1; i++) {
        uint8_t r = (uint8_t)request[i];
        if (r == 0) return true;
        uint8_t s = stored[i];
        if (r >= 'a' && r <= 'z') r -= 'a' - 'A';
        if (s >= 'a' && s <= 'z') s -= 'a' - 'A';
        if (r != s) return false;
    }
    return true;
}

bool slot_in_use(int slot) { return slot >= 0 && slot < MAXOPENFILES && openfilehandle[slot] != -1; }

bool entry_valid(int slot) {
    int g = openfilegroup[slot];
    return g < groupcount && grouphandles[g] >= 0 && openfilehandle[slot] < groupentrycounts[g];
}

int64_t entry_size(int g, int e) { return groupoffsets[g][e + 1] - groupoffsets[g][e]; }
}  // namespace

void file_inject_read_failure(int nth) { readfailcountdown = nth > 0 ? nth : 0; }

int load_group_file(const char* path) {
    console_log("Loading %s ...\n", path);
    grouperror[0] = 0;
    if (groupcount >= MAXGROUPFILES)
        return refuse_group(-1, path, "too many group files open (4 max)");
    int g = groupcount;
    grpcrcs[g] = 0;
    int fd = open(path, O_RDONLY);
    if (fd < 0) {
        char msg[160];
        snprintf(msg, sizeof msg, "cannot be opened (%s)", strerror(errno));
        return refuse_group(-1, path, msg);
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return refuse_group(fd, path, "not a regular file");
    const int64_t filelen = st.st_size;

    uint8_t header[GROUPHEADERSIZE];
    if (os_read(fd, header, sizeof header) != (ssize_t)sizeof header)
        return refuse_group(fd, path, "too short for a group file header");
    if (memcmp(header, GROUPMAGIC, sizeof GROUPMAGIC) != 0)
        return refuse_group(fd, path, "not a group file (bad magic)");
    const int32_t n = get_le32(header + 12);
    // N is checked against the file before anything is allocated from it.
    if (n < 0 || (int64_t)n > (filelen - GROUPHEADERSIZE) / DIRENTRYSIZE) {
        char msg[96];
        snprintf(msg, sizeof msg, "entry count %d does not fit in the file", (int)n);
        return refuse_group(fd, path, msg);
    }
    std::unique_ptr<uint8_t[]> dir(new (std::nothrow) uint8_t[(size_t)n * DIRENTRYSIZE + 1]);
    std::unique_ptr<int64_t[]> offsets(new (std::nothrow) int64_t[(size_t)n + 1]);
    if (!dir || !offsets) {
        close(fd);
        fatal_error_exit(1, "Not enough memory for file grouping system\n");
    }
    if (os_read(fd, dir.get(), (size_t)n * DIRENTRYSIZE) != (ssize_t)n * DIRENTRYSIZE)
        return refuse_group(fd, path, "directory cannot be read");

    const int64_t dataarea = GROUPHEADERSIZE + (int64_t)n * DIRENTRYSIZE;
    int64_t total = 0;
    for (int32_t i = 0; i < n; i++) {
        uint8_t* entry = dir.get() + (size_t)i * DIRENTRYSIZE;
        int32_t size = get_le32(entry + GROUPNAMELEN);
        entry[GROUPNAMELEN] = 0;   // every name now ends within 13 bytes
        if (size < 0 || total + size > filelen - dataarea) {
            char msg[112];
            snprintf(msg, sizeof msg, "entry %d (%.12s) size %d runs past the end of the file", (int)i,
                     (const char*)entry, (int)size);
            return refuse_group(fd, path, msg);
        }
        offsets[i] = total;
        total += size;
    }
    offsets[n] = total;

    // CRC-32 of the whole file, trailing bytes included.
    if (os_seek(fd, 0, SEEK_SET) != 0) return refuse_group(fd, path, "cannot seek");
    std::unique_ptr<uint8_t[]> piece(new (std::nothrow) uint8_t[CRCPIECE]);
    if (!piece) {
        close(fd);
        fatal_error_exit(1, "Not enough memory for file grouping system\n");
    }
    uint32_t crc = 0;
    for (;;) {
        ssize_t got = os_read(fd, piece.get(), CRCPIECE);
        if (got < 0) return refuse_group(fd, path, "read error while computing its checksum");
        if (got == 0) break;
        crc = crc32_update(piece.get(), (size_t)got, crc);
    }

    grouphandles[g] = fd;
    groupentrycounts[g] = n;
    groupdirs[g] = std::move(dir);
    groupoffsets[g] = std::move(offsets);
    groupfilepos[g] = -1;   // the CRC pass left the OS position at the end: the next read must seek
    grpcrcs[g] = crc;
    groupcount++;
    return fd;
}

void close_group_files() {
    for (int g = groupcount - 1; g >= 0; g--) {
        if (grouphandles[g] >= 0) close(grouphandles[g]);
        grouphandles[g] = -1;
        groupdirs[g].reset();
        groupoffsets[g].reset();
        groupentrycounts[g] = 0;
    }
    groupcount = 0;
    // Slots still open on entries read nothing from now on; file_close frees them.
    for (int s = 0; s < MAXOPENFILES; s++)
        if (openfilehandle[s] != -1 && openfilegroup[s] != LOOSEGROUP) openfilegroup[s] = CLOSEDGROUP;
}

int group_entry_count(int group) {
    if (group < 0 || group >= groupcount) return 0;
    return groupentrycounts[group];
}

const char* group_entry_name(int group, int entry) {
    if (entry < 0 || entry >= group_entry_count(group)) return nullptr;
    return (const char*)groupdirs[group].get() + (size_t)entry * DIRENTRYSIZE;
}

int32_t group_entry_size(int group, int entry) {
    if (entry < 0 || entry >= group_entry_count(group)) return -1;
    return (int32_t)entry_size(group, entry);
}

int file_open(const char* name, int groupsonly) {
    int slot = MAXOPENFILES - 1;
    while (slot >= 0 && openfilehandle[slot] != -1) slot--;
    if (slot < 0) fatal_error_exit(1, "Too Many files open!\n");
    if (!name) return -1;

    if (!groupsonly) {
        std::string found = plat_find_file_nocase(name);
        if (!found.empty()) {
            int fd = open(found.c_str(), O_RDONLY);
            if (fd >= 0) {
                openfilegroup[slot] = LOOSEGROUP;
                openfilehandle[slot] = fd;
                openfilepos[slot] = 0;
                console_log("Reading external %s \n", name);
                return slot;
            }
        }
    }
    for (int g = groupcount - 1; g >= 0; g--) {
        if (grouphandles[g] < 0) continue;
        for (int e = groupentrycounts[g] - 1; e >= 0; e--) {
            if (name_matches(name, groupdirs[g].get() + (size_t)e * DIRENTRYSIZE)) {
                openfilegroup[slot] = (uint8_t)g;
                openfilehandle[slot] = e;
                openfilepos[slot] = 0;
                return slot;
            }
        }
    }
    return -1;
}

int32_t file_read(int slot, void* buffer, int32_t length) {
    if (!slot_in_use(slot) || length <= 0 || !buffer) return 0;
    if (openfilegroup[slot] == LOOSEGROUP) {
        ssize_t got = os_read(openfilehandle[slot], buffer, (size_t)length);
        return got < 0 ? 0 : (int32_t)got;
    }
    if (!entry_valid(slot)) return 0;
    const int g = openfilegroup[slot], e = openfilehandle[slot];
    const int64_t size = entry_size(g, e), pos = openfilepos[slot];
    if (pos < 0 || pos >= size) return 0;
    const int64_t want = length < size - pos ? length : size - pos;
    const int64_t start = groupoffsets[g][e] + pos;
    if (groupfilepos[g] != start) {
        const int64_t dataarea = GROUPHEADERSIZE + (int64_t)groupentrycounts[g] * DIRENTRYSIZE;
        if (os_seek(grouphandles[g], (off_t)(dataarea + start), SEEK_SET) < 0) {
            groupfilepos[g] = -1;
            return 0;
        }
    }
    ssize_t got = os_read(grouphandles[g], buffer, (size_t)want);
    if (got < 0) {
        groupfilepos[g] = -1;
        return 0;
    }
    groupfilepos[g] = start + got;
    openfilepos[slot] = (int32_t)(pos + got);
    return (int32_t)got;
}

int32_t file_length(int slot) {
    if (!slot_in_use(slot)) return -1;
    if (openfilegroup[slot] == LOOSEGROUP) {
        struct stat st;
        if (fstat(openfilehandle[slot], &st) != 0) return -1;
        return st.st_size > INT32_MAX ? INT32_MAX : (int32_t)st.st_size;
    }
    if (!entry_valid(slot)) return 0;
    return (int32_t)entry_size(openfilegroup[slot], openfilehandle[slot]);
}

int32_t file_seek_relative(int slot, int32_t delta) {
    if (!slot_in_use(slot)) return -1;
    if (openfilegroup[slot] == LOOSEGROUP) {
        off_t p = os_seek(openfilehandle[slot], delta, SEEK_CUR);
        return p < 0 || p > INT32_MAX ? -1 : (int32_t)p;
    }
    // Only the slot's position moves; the next read seeks. A move before the
    // start is refused like the OS refuses it for a loose file.
    int64_t p = (int64_t)openfilepos[slot] + delta;
    if (p < 0 || p > INT32_MAX) return -1;
    openfilepos[slot] = (int32_t)p;
    return (int32_t)p;
}

int32_t file_tell(int slot) {
    if (!slot_in_use(slot)) return -1;
    if (openfilegroup[slot] == LOOSEGROUP) {
        off_t p = lseek(openfilehandle[slot], 0, SEEK_CUR);
        return p < 0 || p > INT32_MAX ? -1 : (int32_t)p;
    }
    return openfilepos[slot];
}

void file_close(int slot) {
    if (!slot_in_use(slot)) return;
    if (openfilegroup[slot] == LOOSEGROUP) close(openfilehandle[slot]);
    openfilehandle[slot] = -1;
}

int open_game_file(const char* name, int groupsonly) {
    if (!name) return -1;
    std::string path = name;
    if (gamedir[0] && !groupsonly) {
        std::string found = plat_find_file_nocase(plat_join_path(gamedir, name));
        if (!found.empty() && plat_file_exists_rw(found)) path = found;
    }
    int slot = file_open(path.c_str(), groupsonly);
    if (debugfileaccess)
        console_log("FILE ACCESS: [read] File: (%s) Result: %d, clock: %d\n", path.c_str(), slot,
                    (int)timerclock);
    return slot;
}

// ---- checksums ----

namespace {
struct crc32_table_t {
    uint32_t v[256];
    constexpr crc32_table_t() : v() {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            v[i] = c;
        }
    }
};
constexpr crc32_table_t crc32_table;

struct crc16_table_t {
    uint16_t v[256];
    constexpr crc16_table_t() : v() {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            for (int k = 0; k < 8; k++) c = (c & 1) ? 0x8408u ^ (c >> 1) : c >> 1;
            v[i] = (uint16_t)c;
        }
    }
};
constexpr crc16_table_t crc16_table;
}  // namespace

uint32_t crc32_update(const void* data, size_t length, uint32_t previous) {
    const uint8_t* p = (const uint8_t*)data;
    uint32_t c = ~previous;
    for (size_t i = 0; i < length; i++) c = crc32_table.v[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}

uint16_t crc16_block(const void* data, size_t length) {
    const uint8_t* p = (const uint8_t*)data;
    uint16_t c = 0xFFFF;
    for (size_t i = 0; i < length; i++) c = (uint16_t)(crc16_table.v[(c ^ p[i]) & 0xFF] ^ (c >> 8));
    c = (uint16_t)~c;
    return (uint16_t)((c << 8) | (c >> 8));
}
