// The large-page animation decoder (.anm files, 320 x 200, 256 colours): the
// decoder state that lives in the cache in front of the file image, the check
// of a file image, and the run-length delta decoder of one record. Called by
// the cutscene player; tests and the fuzz target call the checked forms on
// their own state. A record costs at most one pass over its page bytes.
//
// File layout (little-endian): header 0..127 (pages u16 at 6, records i32 at
// 8), palette at 256 (256 x {blue, green, red, unused}), page table at 1280
// (256 x {first record, record count, byte count}, u16 each), page n at
// 2816 + n x 65536: its own copy of the table entry, 2 unused bytes, one u16
// size per record, then the records.
#pragma once
#include <cstdint>
#include <span>

inline constexpr int32_t ANMWIDTH = 320, ANMHEIGHT = 200;
inline constexpr int32_t ANMFRAMEBYTES = ANMWIDTH * ANMHEIGHT;
inline constexpr int32_t ANMHEADERBYTES = 128;
inline constexpr int32_t ANMPALETTEOFFSET = 256;
inline constexpr int32_t ANMPAGETABLEOFFSET = 1280;
inline constexpr int32_t ANMMAXPAGES = 256;        // the page table's size (the header's count is 16 bits)
inline constexpr int32_t ANMPAGESOFFSET = 2816;
inline constexpr int32_t ANMPAGEBYTES = 65536;
inline constexpr int32_t ANMPAGEHEADERBYTES = 8;   // table entry copy and 2 unused bytes
inline constexpr int32_t ANMPAGEBODYMAX = ANMPAGEBYTES - ANMPAGEHEADERBYTES;
inline constexpr int64_t ANMMAXFILE = ANMPAGESOFFSET + (int64_t)ANMMAXPAGES * ANMPAGEBYTES;

struct anmpagerec {
    uint16_t firstrecord;
    uint16_t recordcount;
    uint16_t bytecount;
};
static_assert(sizeof(anmpagerec) == 6);

// The decoder state, one cache object followed directly by the file image.
struct anmstaterec {
    int32_t header[ANMHEADERBYTES / 4];   // the file's first 128 bytes
    anmpagerec pages[ANMMAXPAGES];        // the page table
    uint16_t currentpage;                 // 0xFFFF none
    anmpagerec current;                   // the current page's own header
    uint8_t pagebody[ANMPAGEBYTES];       // size table and records of the current page
    uint8_t frameimage[ANMPAGEBYTES];     // the 320 x 200 frame in rows; 64000 bytes used
    const uint8_t* fileimage;
    uint8_t palette[256 * 3];             // red, green, blue, 8-bit
    int32_t lastframe;                    // -1 none
    // Checked values of the loaded image (not in the file's own records).
    int32_t filelength;
    int32_t pagecount;                    // header's large-page count
    int32_t recordcount;                  // header's record (frame) count
    int32_t bodylength;                   // valid bytes of pagebody
    char error[96];                       // why the last step failed
};

extern anmstaterec* anmstate;   // the cache owner; null before the first animation or once evicted
extern uint8_t anmready;        // a file is loaded

// Fills the state from a whole file image (which must stay alive while the
// state is used): header, page table, palette, no current page, no frame.
// 0, or -1 with the reason in state.error (too short, more than 256 pages, a
// negative record count). Pages are checked when a frame first needs them.
int anm_load_image(anmstaterec& state, std::span<const uint8_t> image);
// Makes the page holding `frame` current and decodes that record onto the
// frame image. 0, or -1 with the reason in state.error.
int anm_decode_frame(anmstaterec& state, int32_t frame);
// Decodes record `frame` of the current page (body of `bodylength` bytes).
int anm_render_record(anmstaterec& state, int32_t frame, const uint8_t* body, int32_t bodylength);
// Frames 1..: brings the image to show step `frame` (records up to frame - 1),
// from the last decoded record when it lies before, else from record 0.
int anm_advance_to(anmstaterec& state, int32_t frame);

// The named entry points on `anmstate`; each ends the program with
// "ANIMLIB_<step>: Anim has not been initialized" when no file is loaded.
// They return -1 for a damaged file (reason in anmstate->error).
int drawframe(int32_t frame);
int renderframe(int32_t frame, const uint8_t* page);
void anm_require_ready(const char* step);
