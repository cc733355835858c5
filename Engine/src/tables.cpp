// Math tables, tables.dat and palette.dat readers, brightness, video-mode
// entry and engine shutdown. Called by the start-up and shutdown of the shell,
// the palette fades and the display driver's mode changes.
#include "tables.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cache1d.h"
#include "engine_hooks.h"
#include "sdl_driver.h"
#include "tiles.h"

int16_t sinelookup[SINETABLESIZE];
int16_t arctanlookup[ARCTANTABLESIZE];
uint16_t sqrtroots[4096];
uint16_t sqrtshift[4352];
int32_t reciprocaltable[2048];
uint8_t tinyfont[1024];
uint8_t brightnesstable[BRIGHTNESSLEVELS][64];
uint8_t basepalette[PALETTEBYTES];
int16_t shadecount = 0;
uint8_t* shadetables[MAXPALOOKUPS];
uint8_t* blendtable = nullptr;
uint8_t paletteloaded = 0;
int32_t brightnesslevel = 0;
uint8_t brightnesspalette[256 * 4];
char tableserror[200];

namespace {

bool mathtablesbuilt = false;
// Where the palette tables came from: the heap (ours to free) or the cache
// (locked 255 when the heap refused; freed with the cache).
bool shadeonheap = false, blendonheap = false;
uint8_t shadecachelock = 0, blendcachelock = 0;

[[gnu::format(printf, 1, 2)]] int table_fault(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(tableserror, sizeof tableserror, fmt, ap);
    va_end(ap);
    console_log("%s\n", tableserror);
    return -1;
}

void build_root_tables() {
    for (uint32_t i = 0; i < 4096; i++) {
        uint32_t d = 0x20000 + i * 0x40000, c = 0x40000000, f = 0x20000000;
        while (f != 0) {
            if (d >= c) {
                d -= c;
                c += 4 * f;
            }
            c = (c - f) >> 1;
            f >>= 2;
        }
        if (d >= c) c++;
        sqrtroots[i] = (uint16_t)(c & ~1u);
    }
    for (uint32_t i = 0; i < 4096; i++) {
        uint32_t b = 0;
        for (uint32_t t = 1; t <= i; t <<= 2) b++;
        sqrtshift[i] = (uint16_t)((2 * b) | ((10 - b) << 8));
        if (i < 256) sqrtshift[4096 + i] = (uint16_t)((12 + 2 * b) | ((4 - b) << 8));
    }
    for (int64_t j = 0; j < 2048; j++) reciprocaltable[j] = (int32_t)(((int64_t)1 << 41) / (2048 + j));
}

// The root and reciprocal tables depend on nothing: build them when the
// program loads, so a square root taken before start-up (a tool placing
// sprites on a slope) reads a real table instead of indexing with zeros.
struct root_tables_at_load {
    root_tables_at_load() { build_root_tables(); }
} root_tables_at_load_instance;

int16_t le16(const uint8_t* p) { return (int16_t)(uint16_t)(p[0] | p[1] << 8); }

// Reads exactly len bytes or fails.
bool read_all(int slot, void* buf, int32_t len) { return file_read(slot, buf, len) == len; }

void free_palette_tables() {
    if (shadeonheap) free(shadetables[0]);
    if (blendonheap) free(blendtable);
    shadecachelock = blendcachelock = 0;   // cache copies are released to the cache
    shadetables[0] = nullptr;
    blendtable = nullptr;
    shadeonheap = blendonheap = false;
}

// Heap first; when the heap refuses, a fixed cache object (fatal if none fits).
uint8_t* palette_table_memory(int64_t bytes, bool& onheap, uint8_t& cachelock, uint8_t*& owner) {
    owner = (uint8_t*)malloc((size_t)bytes);
    onheap = owner != nullptr;
    if (!owner) {
        cachelock = 255;
        allocache(&owner, bytes, &cachelock);
    }
    return owner;
}

}  // namespace

int read_tables_file() {
    int slot = open_game_file("tables.dat", 0);
    if (slot < 0) return table_fault("tables.dat: not found");
    int32_t len = file_length(slot);
    static uint8_t buf[TABLESDATSIZE];
    if (len < TABLESDATSIZE || !read_all(slot, buf, TABLESDATSIZE)) {
        file_close(slot);
        return table_fault("tables.dat: %ld bytes, expected %ld", (long)len, (long)TABLESDATSIZE);
    }
    file_close(slot);
    return load_tables_image(buf, TABLESDATSIZE);
}

int load_tables_image(const uint8_t* buf, size_t len) {
    if (len < (size_t)TABLESDATSIZE)
        return table_fault("tables.dat: %ld bytes, expected %ld", (long)len, (long)TABLESDATSIZE);
    for (int i = 0; i < SINETABLESIZE; i++) sinelookup[i] = le16(buf + 2 * i);
    for (int k = 0; k < ARCTANSTORED; k++) {
        arctanlookup[k] = le16(buf + 4096 + 2 * k);
        arctanlookup[ARCTANTABLESIZE - 1 - k] = (int16_t)-arctanlookup[k];
    }
    memcpy(tinyfont, buf + 6400, sizeof tinyfont);
    memcpy(brightnesstable, buf + 7424, sizeof brightnesstable);
    return 0;
}

int init_math_tables() {
    if (mathtablesbuilt) return 0;
    mathtablesbuilt = true;
    // the root and reciprocal tables were built when the program loaded
    return read_tables_file();
}

int32_t approx_reciprocal(int32_t x) {
    float f = (float)x;
    uint32_t w;
    memcpy(&w, &f, sizeof w);
    uint32_t j = (w >> 12) & 0x7FF;
    uint32_t s = ((w + 0x800000u) >> 23) & 31;
    int32_t r = reciprocaltable[j] >> s;
    return (w & 0x80000000u) ? ~r : r;
}

int read_palette_file() {
    int slot = open_game_file("palette.dat", 0);
    if (slot < 0) return table_fault("palette.dat: not found");
    int32_t len = file_length(slot);
    uint8_t pal[PALETTEBYTES], cnt[2];
    if (!read_all(slot, pal, PALETTEBYTES) || !read_all(slot, cnt, 2)) {
        file_close(slot);
        return table_fault("palette.dat: %ld bytes, too short for the palette and shade count", (long)len);
    }
    int32_t n = le16(cnt);
    if (n < 1) {
        file_close(slot);
        return table_fault("palette.dat: shade count %ld, expected at least 1", (long)n);
    }
    int64_t need = PALETTEBYTES + 2 + 256 * (int64_t)n + BLENDTABLESIZE;
    if (len < need) {
        file_close(slot);
        return table_fault("palette.dat: %ld bytes, %ld shade rows and the translucency table need %ld",
                           (long)len, (long)n, (long)need);
    }
    free_palette_tables();
    palette_table_memory(256 * (int64_t)n, shadeonheap, shadecachelock, shadetables[0]);
    palette_table_memory(BLENDTABLESIZE, blendonheap, blendcachelock, blendtable);
    bool ok = read_all(slot, shadetables[0], 256 * n) && read_all(slot, blendtable, BLENDTABLESIZE);
    file_close(slot);
    if (!ok) {
        free_palette_tables();
        return table_fault("palette.dat: read error");
    }
    memcpy(basepalette, pal, sizeof basepalette);
    shadecount = (int16_t)n;
    paletteloaded = 1;
    return 0;
}

void reset_engine_tables() {
    for (int i = 1; i < MAXPALOOKUPS; i++) shadetables[i] = nullptr;
    free_palette_tables();
    paletteloaded = 0;
    // Tiles still in a cache are given up (lock 0) so no eviction can later
    // clear a pointer that a new read has set.
    for (int t = 0; t < MAXTILES; t++) {
        tilepixels[t] = nullptr;
        tilelock[t] = 0;
    }
}

void apply_brightness(int32_t level, const uint8_t* palette) {
    int32_t l = level & 0xFF;
    if (l > BRIGHTNESSLEVELS - 1) l = BRIGHTNESSLEVELS - 1;
    brightnesslevel = l;
    const uint8_t* ramp = brightnesstable[l];
    // Colour values above 63 (a damaged palette) use the last ramp entry,
    // and outputs stay 6-bit for the driver's scaling.
    auto map = [ramp](uint8_t c) -> uint8_t {
        uint8_t v = ramp[c > 63 ? 63 : c];
        return v > 63 ? 63 : v;
    };
    for (int i = 0; i < 256; i++) {
        brightnesspalette[i * 4 + 0] = map(palette[i * 3 + 2]);
        brightnesspalette[i * 4 + 1] = map(palette[i * 3 + 1]);
        brightnesspalette[i * 4 + 2] = map(palette[i * 3 + 0]);
        brightnesspalette[i * 4 + 3] = 0;
    }
    upload_palette(brightnesspalette);
}

void apply_base_brightness() { apply_brightness(brightnesslevel, basepalette); }

int32_t enter_video_mode(int32_t width, int32_t height) { return change_video_mode(width, height); }

void engine_shutdown() {
    free_palette_tables();
    paletteloaded = 0;
    cache_free();
    close_art_file();
    close_video();
}
