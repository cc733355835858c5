// genspriteremaps: lookup.dat into the shade tables of the extra palette
// numbers and the five extra palettes. Called once at start-up (and by
// tests); costs shadecount x 256 bytes and a table pass per remap entry.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cache1d.h"
#include "engine_hooks.h"
#include "player/player.h"
#include "sdl_driver.h"
#include "shell/program.h"
#include "sim/levelentry.h"

// Turns an image of lookup.dat into shade tables and palettes. genspriteremaps reads the file into
// memory and hands it to load_lookup_image, which checks the whole image before it writes a table
// or palette. Each remap entry gets a table from table_for, filled from shade table 0, and the
// palettes behind the entries are copied into the arrays below. A refused image leaves its reason
// in lookuperror, which genspriteremaps passes to quit_program_error. Shade table 0 must be loaded
// first, or the remap tables are skipped and only the palettes are set.
uint8_t waterpalette[PALETTEBYTES];
uint8_t nightpalette[PALETTEBYTES];
uint8_t titlepalette2[PALETTEBYTES];
uint8_t titlepalette1[PALETTEBYTES];
uint8_t endpalette[PALETTEBYTES];
char lookuperror[200];

namespace {

// Shade tables this module made (on the heap, or in the cache when the heap
// refuses); a later read frees or reuses them. Program state.
uint8_t* madetables[MAXPALOOKUPS];
// The shadecount each table was sized for; if shadecount differs later, table_for allocates a new
// table.
int16_t madeshades[MAXPALOOKUPS];
bool madeincache[MAXPALOOKUPS];
uint8_t cachelocks[MAXPALOOKUPS];

const char* const palettenames[LOOKUPPALETTES] = {"water", "night", "second title", "first title", "end"};
// Listed in the order of the palette blocks in the file and of palettenames: block k goes to
// target k.
uint8_t* const palettetargets[LOOKUPPALETTES] = {waterpalette, nightpalette, titlepalette2, titlepalette1,
                                                 endpalette};

// Returns -1 so that a check can store its message and leave in one statement. Text too long for
// lookuperror is cut.
[[gnu::format(printf, 1, 2)]] int refuse(const char* fmt, ...) {
    int n = snprintf(lookuperror, sizeof lookuperror, "LOOKUP.DAT: ");
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(lookuperror + n, sizeof lookuperror - (size_t)n, fmt, ap);
    va_end(ap);
    return -1;
}

// Gives the caller a table for palette p and installs it in shadetables. The contents are not
// cleared, so the caller must fill every row.
uint8_t* table_for(int p) {
    if (shadetables[p] && shadetables[p] == madetables[p] && madeshades[p] == shadecount) return shadetables[p];
    const int64_t bytes = (int64_t)shadecount * 256;
    if (madetables[p] && !madeincache[p]) free(madetables[p]);
    if (madeincache[p]) cachelocks[p] = 0;   // gives the old cache object back
    madetables[p] = static_cast<uint8_t*>(malloc((size_t)bytes));
    madeincache[p] = madetables[p] == nullptr;
    if (madeincache[p]) {
        cachelocks[p] = CACHELOCKFIXED;
        allocache(&madetables[p], bytes, &cachelocks[p]);
    }
    madeshades[p] = shadecount;
    shadetables[p] = madetables[p];
    return madetables[p];
}

// The brightness ramp of display kind 6 (a 16-level grey screen), limited to
// the rows the table has.
void build_grey_ramp(uint8_t* table) {
    for (int c = 0; c < 256; c++) {
        const uint8_t* rgb = &basepalette[c * 3];
        // Weighted brightness, with weights adding up to 10: colour 63,63,63 gives 630. Row 0 then
        // yields 630 * 32 >> 10 = 19, held to 15, and row 16 yields 9.
        int32_t f = 5 * rgb[1] + 3 * rgb[0] + 2 * rgb[2];
        for (int s = 0; s < 32 && s < shadecount; s++) {
            int32_t v = (f * (32 - s)) >> 10;
            table[s * 256 + c] = (uint8_t)(v < 0 ? 0 : v > 15 ? 15 : v);
        }
    }
}

}  // namespace

const uint8_t* palette_for_palptr(uint32_t palptr) {
    switch (palptr) {
    case PALPTR_WATER: return waterpalette;
    case PALPTR_NIGHT: return nightpalette;
    case PALPTR_TITLE2: return titlepalette2;
    case PALPTR_TITLE1: return titlepalette1;
    case PALPTR_END: return endpalette;
    default: return basepalette;
    }
}

int load_lookup_image(const uint8_t* data, size_t length) {
    lookuperror[0] = 0;
    if (!data || length < 1) return refuse("empty file (no remap count)");
    const int n = data[0];
    // One count byte, the entries, then the palettes. Bytes beyond this size are ignored.
    const size_t need = 1 + (size_t)n * LOOKUPENTRYBYTES + (size_t)LOOKUPPALETTES * PALETTEBYTES;
    if (length < need)
        return refuse("truncated: %d remap entries and five palettes need %zu bytes, the file has %zu", n, need,
                      length);
    // Every entry and palette is checked before anything is changed.
    for (int e = 0; e < n; e++) {
        const int p = data[1 + e * LOOKUPENTRYBYTES];
        // Table 0 is the source for every remap below, so an entry that overwrote it would spoil
        // the entries after it.
        if (p == 0) return refuse("remap entry %d is for palette 0, whose table comes from palette.dat", e);
    }
    const uint8_t* pals = data + 1 + (size_t)n * LOOKUPENTRYBYTES;
    for (int k = 0; k < LOOKUPPALETTES; k++)
        for (int b = 0; b < PALETTEBYTES; b++)
            if (pals[k * PALETTEBYTES + b] > 63)
                return refuse("%s palette: colour %d has the value %d (6-bit values are 0..63)", palettenames[k],
                              b / 3, pals[k * PALETTEBYTES + b]);

    if (paletteloaded && shadetables[0] && shadecount > 0) {
        for (int e = 0; e < n; e++) {
            const uint8_t* entry = data + 1 + e * LOOKUPENTRYBYTES;
            const int p = entry[0];
            const uint8_t* remap = entry + 1;
            uint8_t* table = table_for(p);
            const uint8_t* base = shadetables[0];
            // If remap[5] is 40, colour 5 takes the value of colour 40 in each shade row, and so
            // darkens as colour 40 does.
            for (int s = 0; s < shadecount; s++)
                for (int c = 0; c < 256; c++) table[s * 256 + c] = base[s * 256 + remap[c]];
            // The ramp goes by the plain colour number, so in the rows it fills it replaces the
            // remap just written.
            if (videomodekind == 6 && screenheight == 200) build_grey_ramp(table);
        }
    }
    for (int k = 0; k < LOOKUPPALETTES; k++) memcpy(palettetargets[k], pals + k * PALETTEBYTES, PALETTEBYTES);
    for (uint8_t* pal : {basepalette, nightpalette, waterpalette}) pal[765] = pal[766] = pal[767] = 0;
    return 0;
}

void genspriteremaps() {
    console_log("genspriteremaps()\n");
    int slot = open_game_file("lookup.dat", 0);
    if (slot < 0) quit_program_error("\nERROR: File 'LOOKUP.DAT' not found.");
    int32_t len = file_length(slot);
    std::vector<uint8_t> image(len > 0 ? (size_t)len : 0);
    int32_t got = len > 0 ? file_read(slot, image.data(), len) : 0;
    file_close(slot);
    // A failed read counts as no bytes. Left negative, the cast to size_t would give a huge length
    // and defeat the size check.
    if (got < 0) got = 0;
    if (load_lookup_image(image.data(), (size_t)got) < 0) {
        char msg[QUITMESSAGELEN];
        snprintf(msg, sizeof msg, "\nERROR: %s", lookuperror);
        quit_program_error(msg);
    }
}
