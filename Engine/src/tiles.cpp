// Art tiles: header loader (start-up, called by the shell), on-demand pixel
// reads (called by the drawers and the level precache) and tile animation
// (called per drawn object). Art files are outside input: every header is
// checked against the tables and the file's length before it is used.
#include "tiles.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cache1d.h"
#include "engine_hooks.h"

int16_t tilewidth[MAXTILES];
int16_t tileheight[MAXTILES];
int32_t tileanim[MAXTILES];
uint8_t* tilepixels[MAXTILES];
uint8_t tilelock[MAXTILES];
uint8_t tileartfile[MAXTILES];
int32_t tileartoffset[MAXTILES];
uint8_t tilesizelog2[MAXTILES];
uint8_t tilemarkbits[MAXTILES / 8];
int32_t artfilenum = -1;
int32_t artfileslot = -1;
int32_t artfilepos = 0;
char artfilename[16] = "tiles000.art";
int32_t animclock = 0;
char arterror[200];

namespace {

constexpr int32_t ARTHEADER = 16;
bool reopenlogged[MAXARTFILES];   // "cannot be opened again" is logged once per file

[[gnu::format(printf, 1, 2)]] int art_fault(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(arterror, sizeof arterror, fmt, ap);
    va_end(ap);
    console_log("%s\n", arterror);
    return -1;
}

void set_art_name(int32_t a) {
    artfilename[5] = (char)('0' + a / 100 % 10);
    artfilename[6] = (char)('0' + a / 10 % 10);
    artfilename[7] = (char)('0' + a % 10);
}

int32_t le32(const uint8_t* p) { return (int32_t)((uint32_t)p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24); }
int16_t le16(const uint8_t* p) { return (int16_t)(uint16_t)(p[0] | p[1] << 8); }

// Bytes a tile takes in the cache: its pixels, and for a side of 1 the
// power-of-two block (2^L(w) x 2^L(h)) that the flat drawers may address.
int64_t tile_cache_bytes(int32_t w, int32_t h) {
    int64_t b = (int64_t)w * h;
    int64_t block = ((int64_t)1 << tile_size_log2(w)) << tile_size_log2(h);
    return (w == 1 || h == 1) && block > b ? block : b;
}

// Reads one art file's header into the tables; -1 (nothing changed) when it is bad.
int load_art_header(int32_t a, int slot, int64_t& need) {
    const char* name = artfilename;
    const int64_t len = file_length(slot);
    uint8_t hdr[ARTHEADER];
    if (file_read(slot, hdr, ARTHEADER) != ARTHEADER)
        return art_fault("%s: %ld bytes, too short for an art header", name, (long)len);
    int32_t version = le32(hdr), first = le32(hdr + 8), last = le32(hdr + 12);
    if (version != 1) return art_fault("%s: version %ld, expected 1", name, (long)version);
    // last = first - 1 is an empty file (no tiles), such as a placeholder
    // that keeps the numbering of the files after it unbroken.
    if (first < 0 || last < first - 1 || last >= MAXTILES)
        return art_fault("%s: tiles %ld..%ld are outside 0..%ld", name, (long)first, (long)last,
                         (long)(MAXTILES - 1));
    const int32_t c = last - first + 1;
    const int64_t pixelstart = ARTHEADER + 8 * (int64_t)c;
    if (pixelstart > len)
        return art_fault("%s: header of %ld tiles needs %ld bytes, the file has %ld", name, (long)c,
                         (long)pixelstart, (long)len);
    std::vector<uint8_t> tab((size_t)(8 * c));
    if (file_read(slot, tab.data(), 8 * c) != 8 * c) return art_fault("%s: read error in the header", name);
    const uint8_t* xs = tab.data();
    const uint8_t* ys = xs + 2 * c;
    const uint8_t* anims = ys + 2 * c;
    int64_t total = 0;
    for (int32_t i = 0; i < c; i++) {
        int32_t w = le16(xs + 2 * i), h = le16(ys + 2 * i);
        if (w < 0 || h < 0)
            return art_fault("%s: tile %ld has a negative size %ld x %ld", name, (long)(first + i), (long)w,
                             (long)h);
        total += (int64_t)w * h;
    }
    if (pixelstart + total > len)
        return art_fault("%s: pixels of tiles %ld..%ld need %lld bytes, the file has %ld", name, (long)first,
                         (long)last, (long long)(pixelstart + total), (long)len);
    int64_t offset = pixelstart;
    for (int32_t i = 0; i < c; i++) {
        int32_t t = first + i;
        tilewidth[t] = le16(xs + 2 * i);
        tileheight[t] = le16(ys + 2 * i);
        tileanim[t] = le32(anims + 4 * i);
        tileartfile[t] = (uint8_t)a;
        tileartoffset[t] = (int32_t)offset;   // below the file's length, so within int32
        int64_t b = (int64_t)tilewidth[t] * tileheight[t];
        offset += b;
        if (b > 0) need += (tile_cache_bytes(tilewidth[t], tileheight[t]) + 15) & ~(int64_t)15;
    }
    return 0;
}

}  // namespace

int32_t tile_size_log2(int32_t s) {
    int32_t k = 15;
    while (k > 2 && ((int32_t)1 << k) > s) k--;
    return ((int32_t)1 << k) <= s ? k : 1;
}

void close_art_file() {
    if (artfileslot >= 0) file_close(artfileslot);
    artfileslot = -1;
    artfilenum = -1;
    artfilepos = 0;
}

int load_art_files() {
    close_art_file();
    memset(tileanim, 0, sizeof tileanim);
    memset(tilewidth, 0, sizeof tilewidth);
    memset(tileheight, 0, sizeof tileheight);
    int64_t need = 0;
    for (int32_t a = 0; a < MAXARTFILES; a++) {
        set_art_name(a);
        int slot = open_game_file(artfilename, 0);
        if (slot < 0) break;
        int r = load_art_header(a, slot, need);
        file_close(slot);
        if (r < 0) return -1;
    }
    console_log("Art files loaded\n");
    memset(tilemarkbits, 0, sizeof tilemarkbits);
    memset(reopenlogged, 0, sizeof reopenlogged);
    if (cache_start(need) < 0)
        return art_fault("art: no memory for the tile cache (%lld bytes wanted)", (long long)need);
    for (int32_t t = 0; t < MAXTILES; t++)
        tilesizelog2[t] = (uint8_t)(tile_size_log2(tilewidth[t]) | tile_size_log2(tileheight[t]) << 4);
    artfilenum = -1;
    artfileslot = -1;
    artfilepos = 0;
    return 0;
}

void cache_tile(int32_t tile) {
    if (tile < 0 || tile >= MAXTILES) return;
    const int32_t w = tilewidth[tile], h = tileheight[tile];
    if (w <= 0 || h <= 0) return;
    const int32_t b = w * h;
    if (tileartfile[tile] != artfilenum) {
        if (artfileslot >= 0) file_close(artfileslot);
        artfilenum = tileartfile[tile];
        artfilepos = 0;
        set_art_name(artfilenum);
        artfileslot = open_game_file(artfilename, 0);
        net_sample_and_send_input();
        if (artfileslot < 0) {
            // Removed since start-up: leave the tile unread and retry on the next call.
            if (!reopenlogged[artfilenum]) console_log("%s: cannot be opened again; its tiles stay empty\n", artfilename);
            reopenlogged[artfilenum] = true;
            artfilenum = -1;
            return;
        }
    }
    if (!tilepixels[tile]) {
        tilelock[tile] = TILECACHELOCK;
        allocache(&tilepixels[tile], tile_cache_bytes(w, h), &tilelock[tile]);
        memset(tilepixels[tile] + b, 0, (size_t)(tile_cache_bytes(w, h) - b));
    }
    if (artfilepos != tileartoffset[tile]) {
        int32_t pos = file_seek_relative(artfileslot, tileartoffset[tile] - artfilepos);
        net_sample_and_send_input();
        if (pos != tileartoffset[tile]) {
            // The file no longer matches its header: read nothing, show an empty tile.
            memset(tilepixels[tile], 0, (size_t)b);
            close_art_file();
            return;
        }
    }
    int32_t got = file_read(artfileslot, tilepixels[tile], b);
    net_sample_and_send_input();
    if (got < 0) got = 0;
    if (got < b) memset(tilepixels[tile] + got, 0, (size_t)(b - got));
    artfilepos = tileartoffset[tile] + got;
}

int32_t tile_anim_offset(int32_t tile) {
    if (tile < 0 || tile >= MAXTILES) return 0;
    const int32_t w = tileanim[tile];
    const int32_t n = w & 63;
    if (n == 0) return 0;
    const int32_t t = animclock >> ((w >> 24) & 15);
    int32_t r = 0;
    switch ((w >> 6) & 3) {
        case ANIM_OSCILLATE: {
            int32_t m = t % (2 * n);
            r = m < n ? m : 2 * n - m;
            break;
        }
        case ANIM_FORWARD: r = t % (n + 1); break;
        case ANIM_BACKWARD: r = -(t % (n + 1)); break;
        default: r = 0; break;
    }
    // An animation running off either end of the tile numbers stays on its first frame.
    int32_t target = tile + r;
    return target < 0 || target >= MAXTILES ? 0 : r;
}
