// The remote-sound lump file: loader (checked against the file's size),
// cached lump access with saturating locks, and playing a remote sound.
// Called by start-up, the Alt+F keys and the remote-sound packet.
#include "shell/rts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <span>

#include "cache1d.h"
#include "config/config.h"
#include "engine_hooks.h"
#include "fx_man.h"
#include "shell/gameoptions.h"
#include "shell/program.h"
#include "sim/ticrunner.h"
#include "sound/soundglue.h"

rtslumprec rtslumps[MAXRTSLUMPS];
int32_t numlumps = 0;
uint8_t* rtslumpdata[MAXRTSLUMPS];
uint8_t rtslocks[MAXRTSLUMPS];

namespace {
int32_t read_le32(const uint8_t* p) { return (int32_t)(p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24); }

int openfiles[MAXRTSLUMPS];   // each loaded file's descriptor
int openfilecount = 0;
// A damaged file: its descriptor closed, then the fatal end with the text.
[[noreturn, gnu::format(printf, 2, 3)]] void bad_file(int fd, const char* fmt, ...) {
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    close(fd);
    fatal_error_exit(1, "%s", text);
}
}  // namespace

void RTS_LoadLumpFile(const char* path) {
    char name[RTSPATHLEN];
    // A cut path would open another file: a path that does not fit is refused.
    if (snprintf(name, sizeof name, "%s", path) >= (int)sizeof name)
        fatal_error_exit(1, "Error opening %s: %s", path, strerror(ENAMETOOLONG));
    const int fd = open(name, O_RDONLY);
    if (fd < 0) fatal_error_exit(1, "Error opening %s: %s", name, strerror(errno));
    console_log("    Adding %s.\n", name);
    struct stat st {};
    const int64_t filesize = fstat(fd, &st) == 0 ? (int64_t)st.st_size : 0;

    uint8_t header[RTSHEADERBYTES];
    if (filesize < RTSHEADERBYTES) bad_file(fd, "File read failure reading %ld bytes", (long)RTSHEADERBYTES);
    read_file_in_chunks(fd, header, sizeof header);
    if (memcmp(header, "IWAD", 4) != 0) bad_file(fd, "RTS file %s doesn't have IWAD id\n", name);
    const int32_t count = read_le32(header + 4);
    const int32_t dirpos = read_le32(header + 8);
    // The count and directory come from the file: they must describe a
    // directory inside it before anything is sized from them.
    if (count < 0 || dirpos < 0 || (int64_t)dirpos + (int64_t)count * RTSDIRENTRYBYTES > filesize)
        bad_file(fd, "RTS file %s: its directory (%d lumps at %d) lies outside the file (%lld bytes)\n", name,
                         (int)count, (int)dirpos, (long long)filesize);
    if (count > MAXRTSLUMPS - numlumps)
        bad_file(fd, "RTS file %s has too many lumps (%d max)\n", name, (int)(MAXRTSLUMPS - numlumps));
    // A fixed buffer (the count is bounded above): the directory is never
    // sized on the stack from the file.
    static uint8_t dir[MAXRTSLUMPS * RTSDIRENTRYBYTES];
    const size_t dirbytes = (size_t)count * RTSDIRENTRYBYTES;
    if (lseek(fd, dirpos, SEEK_SET) != dirpos) bad_file(fd, "File read failure reading %ld bytes", (long)dirbytes);
    if (dirbytes) read_file_in_chunks(fd, dir, dirbytes);
    for (int32_t i = 0; i < count; i++) {
        const uint8_t* e = &dir[(size_t)i * RTSDIRENTRYBYTES];
        const int32_t pos = read_le32(e), size = read_le32(e + 4);
        if (pos < 0 || size < 0 || (int64_t)pos + size > filesize)
            bad_file(fd, "RTS file %s: lump %d (%d bytes at %d) lies outside the file (%lld bytes)\n", name,
                             (int)i, (int)size, (int)pos, (long long)filesize);
    }
    for (int32_t i = 0; i < count; i++) {
        const uint8_t* e = &dir[(size_t)i * RTSDIRENTRYBYTES];
        rtslumprec& l = rtslumps[numlumps + i];
        memcpy(l.name, e + 8, sizeof l.name);
        l.handle = fd;
        l.position = read_le32(e);
        l.size = read_le32(e + 4);
        rtslumpdata[numlumps + i] = nullptr;
        rtslocks[numlumps + i] = 0;
    }
    numlumps += count;
    if (openfilecount < MAXRTSLUMPS) openfiles[openfilecount++] = fd;
}

uint8_t* RTS_GetSound(int32_t n) {
    const uint32_t lump = (uint32_t)n + 1;
    if (lump >= (uint32_t)numlumps) fatal_error_exit(1, "RTS_GetSound: %i >= %i\n", (int)lump, (int)numlumps);
    uint8_t& lock = rtslocks[lump];
    if (rtslumpdata[lump]) {
        lock = lock >= CACHELOCKFIXED ? (uint8_t)(lock < 255 ? lock + 1 : 255) : CACHELOCKFIXED;
        return rtslumpdata[lump];
    }
    const rtslumprec& l = rtslumps[lump];
    lock = CACHELOCKFIXED;
    allocache(&rtslumpdata[lump], l.size > 0 ? l.size : 1, &lock);
    if (lseek(l.handle, l.position, SEEK_SET) != l.position)
        fatal_error_exit(1, "File read failure reading %ld bytes", (long)l.size);
    read_file_in_chunks(l.handle, rtslumpdata[lump], (size_t)l.size);
    return rtslumpdata[lump];
}

bool rts_sound_exists(int32_t n) { return n >= 1 && n < numlumps; }

void rts_unlock_sounds() {
    for (int32_t i = 0; i < numlumps; i++)
        if (rtslocks[i] > 199) rtslocks[i] = 199;
}

int32_t play_remote_sound(int32_t n) {
    if (!rts_sound_exists(n) || rtslumps[n].size <= 0) return 0;
    const uint8_t* data = RTS_GetSound(n - 1);
    const std::span<const uint8_t> image(data, (size_t)rtslumps[n].size);
    const int32_t handle = data[0] == 0x43 ? FX_StartVocPlaced(image, 0, 0, 0, 255, -n)
                                           : FX_StartWavPlaced(image, 0, 0, 0, 255, -n);
    return handle > 0 ? handle : 0;
}

int32_t play_remote_sound_packet(int32_t n) {
    if (!rts_sound_exists(n) || !soundtoggle || gameoptions.parentallock || fxdevice == FXDEVICE_NONE) return 0;
    const int32_t handle = play_remote_sound(n);
    rtscooldown = RTSCOOLDOWNTICS;
    return handle;
}

void start_remote_sounds() {
    console_log("RTS Manager Started.\n");
    if (!rtsfilename[0] || !file_is_accessible(rtsfilename)) return;
    RTS_LoadLumpFile(rtsfilename);
    if (numlumps > 0) console_log("Using .RTS file:%s\n", rtsfilename);
}

void rts_reset() {
    for (int i = 0; i < openfilecount; i++) close(openfiles[i]);
    openfilecount = 0;
    // Lock 0 hands the lumps' cache space back at once; the cache then no
    // longer writes to their pointers.
    for (int32_t i = 0; i < numlumps; i++) {
        rtslocks[i] = 0;
        rtslumpdata[i] = nullptr;
    }
    numlumps = 0;
}
