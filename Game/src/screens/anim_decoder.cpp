// The .anm decoder: file image check, page lookup and the run-length delta
// decoder. Called by the cutscene player (cutscene.cpp), the tests and the
// fuzz target. An animation file is outside input: every count, offset, copy,
// skip and fill is checked against the page and the 64000-byte image, and a
// damaged file gives an error text instead of a read or write out of bounds.
#include "screens/anim_decoder.h"

#include <cstdio>
#include <cstring>

#include "engine_hooks.h"

// Decodes a delta-coded animation held in memory, where each record changes only part of the
// picture left by the records before it. anm_load_image fills the state, anm_advance_to replays
// records in order, and anm_decode_frame finds the page of one record and hands its body to
// anm_render_record. All of them share one anmstaterec: the current page, the frame image and the
// error text. Loading must come first, and the file image must outlive the decoding because pages
// are copied from it on demand.
anmstaterec* anmstate = nullptr;
uint8_t anmready = 0;

namespace {
uint16_t u16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }

// Returns -1 so that a caller can store the reason and leave in one statement. A negative `frame`
// means the fault belongs to the whole file, so the text gets no "record N: " prefix.
int fail(anmstaterec& s, const char* what, int32_t frame) {
    if (frame >= 0)
        snprintf(s.error, sizeof s.error, "record %d: %s", (int)frame, what);
    else
        snprintf(s.error, sizeof s.error, "%s", what);
    return -1;
}

// Makes page `n` current: its own header and its body copied from the image.
int load_page(anmstaterec& s, int32_t n, int32_t frame) {
    // 64-bit arithmetic keeps the offset and the sums below from overflowing. Page 2 starts at
    // 2816 + 2 * 65536 = 133888.
    const int64_t at = ANMPAGESOFFSET + (int64_t)n * ANMPAGEBYTES;
    if (at + ANMPAGEHEADERBYTES > s.filelength) return fail(s, "page lies past the end of the file", frame);
    const uint8_t* page = s.fileimage + at;
    anmpagerec h{u16(page), u16(page + 2), u16(page + 4)};
    // The size table is not part of bytecount: 3 records with 100 bytes of data make a body of 106
    // bytes.
    const int64_t body = (int64_t)h.bytecount + 2 * (int64_t)h.recordcount;
    if (body > ANMPAGEBODYMAX) return fail(s, "page body larger than a page", frame);
    if (at + ANMPAGEHEADERBYTES + body > s.filelength) return fail(s, "page body cut short by the end of the file", frame);
    // The state changes only after every check has passed, so a rejected page leaves the previous
    // one current and intact.
    s.currentpage = (uint16_t)n;
    s.current = h;
    std::memcpy(s.pagebody, page + ANMPAGEHEADERBYTES, (size_t)body);
    s.bodylength = (int32_t)body;
    return 0;
}
}  // namespace

int anm_load_image(anmstaterec& s, std::span<const uint8_t> image) {
    s.error[0] = 0;
    s.fileimage = image.data();
    s.filelength = (int32_t)(image.size() > (size_t)ANMMAXFILE ? ANMMAXFILE : image.size());
    // No page index can equal 0xFFFF, since at most 256 pages are accepted, so the first decode
    // always loads its page.
    s.currentpage = 0xFFFF;
    s.current = {};
    s.bodylength = 0;
    s.lastframe = -1;
    if ((int64_t)image.size() > ANMMAXFILE) return fail(s, "file larger than 256 pages", -1);
    // This minimum also covers the palette (256 + 1024 = 1280) and the page table (1280 + 1536 =
    // 2816), so the reads below need no checks of their own.
    if (image.size() < (size_t)ANMPAGESOFFSET) return fail(s, "file shorter than its header and tables", -1);
    std::memcpy(s.header, image.data(), ANMHEADERBYTES);
    const uint8_t* t = image.data() + ANMPAGETABLEOFFSET;
    for (int i = 0; i < ANMMAXPAGES; i++) s.pages[i] = {u16(t + 6 * i), u16(t + 6 * i + 2), u16(t + 6 * i + 4)};
    const uint8_t* pal = image.data() + ANMPALETTEOFFSET;
    for (int i = 0; i < 256; i++) {
        s.palette[3 * i] = pal[4 * i + 2];
        s.palette[3 * i + 1] = pal[4 * i + 1];
        s.palette[3 * i + 2] = pal[4 * i];
    }
    s.pagecount = u16(image.data() + 6);
    const uint8_t* rc = image.data() + 8;
    // The bytes are widened to unsigned first, so that shifting the top one by 24 cannot overflow
    // a signed int.
    s.recordcount = (int32_t)((uint32_t)rc[0] | (uint32_t)rc[1] << 8 | (uint32_t)rc[2] << 16 | (uint32_t)rc[3] << 24);
    if (s.pagecount > ANMMAXPAGES) return fail(s, "more than 256 large pages", -1);
    if (s.recordcount < 0) return fail(s, "negative record count", -1);
    return 0;
}

int anm_render_record(anmstaterec& s, int32_t frame, const uint8_t* body, int32_t bodylength) {
    const int32_t k = frame - s.current.firstrecord;
    // Checked against the page's own header, which may disagree with the page table that
    // anm_decode_frame searched.
    if (k < 0 || k >= s.current.recordcount) return fail(s, "not in its page", frame);
    const int32_t sizes = 2 * s.current.recordcount;
    if (sizes > bodylength) return fail(s, "size table past the page body", frame);
    uint16_t offset = 0;   // the sizes add up in 16 bits, as stored
    // Records have no stored offsets, so the start is the sum of the sizes before it. With sizes
    // 10, 20 and 30, record 2 has offset 30 and starts at 6 + 30 = 36, ending at 66.
    for (int32_t i = 0; i < k; i++) offset = (uint16_t)(offset + u16(body + 2 * i));
    int32_t p = sizes + offset;
    // a record's codes stay within its own size (the next record starts there)
    const int32_t end = p + u16(body + 2 * k);
    if (end > bodylength) return fail(s, "record past the page body", frame);
    if (p + 4 > end) return fail(s, "record shorter than its header", frame);
    const uint8_t flag = body[p + 1];
    const int32_t extra = u16(body + p + 2);
    p += 4;
    // The extra block is padded to an even length, so 5 takes 6 bytes. This may carry p beyond the
    // end, which the first test in the loop catches.
    if (flag != 0) p += (extra + 1) & ~1;
    uint8_t* out = s.frameimage;
    int32_t o = 0;
    for (;;) {
        if (p >= end) return fail(s, "no end code before the record ends", frame);
        // The sign picks the kind of code: 3 copies three bytes, 0 starts a fill, and 0x85 (-123)
        // skips 5 pixels. 0x80 (-128) announces a 16-bit code.
        const int8_t c = (int8_t)body[p++];
        if (c > 0) {   // copy c bytes
            if (p + c > end) return fail(s, "copy reads past the record", frame);
            if (o + c > ANMFRAMEBYTES) return fail(s, "copy writes past the image", frame);
            std::memcpy(out + o, body + p, (size_t)c);
            p += c;
            o += c;
        } else if (c == 0) {   // n copies of a value
            if (p + 2 > end) return fail(s, "fill reads past the record", frame);
            const int32_t n = body[p];
            if (o + n > ANMFRAMEBYTES) return fail(s, "fill writes past the image", frame);
            std::memset(out + o, body[p + 1], (size_t)n);
            p += 2;
            o += n;
        } else if (c != -128) {   // skip c & 0x7F
            // Skipped pixels keep what earlier records drew, which is why records must be applied
            // in order.
            o += c & 0x7F;
            if (o > ANMFRAMEBYTES) return fail(s, "skip past the image", frame);
        } else {
            if (p + 2 > end) return fail(s, "long code reads past the record", frame);
            const int32_t w = u16(body + p);
            p += 2;
            // A zero word is the only successful way out of the loop; pixels after the last one
            // written stay as they were.
            if (w == 0) return 0;
            if (w < 0x8000) {
                o += w;
                if (o > ANMFRAMEBYTES) return fail(s, "skip past the image", frame);
            } else if (w < 0xC000) {
                // The top two bits choose the operation: 0x8005 copies 5 bytes, while 0xC00A
                // repeats one value 10 times.
                const int32_t n = w - 0x8000;
                if (p + n > end) return fail(s, "copy reads past the record", frame);
                if (o + n > ANMFRAMEBYTES) return fail(s, "copy writes past the image", frame);
                std::memcpy(out + o, body + p, (size_t)n);
                p += n;
                o += n;
            } else {
                const int32_t n = w - 0xC000;
                if (p + 1 > end) return fail(s, "fill reads past the record", frame);
                if (o + n > ANMFRAMEBYTES) return fail(s, "fill writes past the image", frame);
                std::memset(out + o, body[p], (size_t)n);
                p += 1;
                o += n;
            }
        }
    }
}

int anm_decode_frame(anmstaterec& s, int32_t frame) {
    int32_t n = -1;
    for (int32_t i = 0; i < s.pagecount && i < ANMMAXPAGES; i++) {
        const anmpagerec& e = s.pages[i];
        if (frame >= e.firstrecord && frame < e.firstrecord + e.recordcount) {
            n = i;
            break;
        }
    }
    if (n < 0) return fail(s, "no large page holds it", frame);
    // Consecutive records usually share a page, so the body is copied again only when the page
    // changes.
    if (n != s.currentpage && load_page(s, n, frame) < 0) return -1;
    return anm_render_record(s, frame, s.pagebody, s.bodylength);
}

int anm_advance_to(anmstaterec& s, int32_t frame) {
    // lastframe counts the records already applied. Going from 5 to 8 decodes records 5, 6 and 7;
    // going back to 3 starts over and decodes 0, 1 and 2.
    int32_t from = (s.lastframe == -1 || s.lastframe > frame) ? 0 : s.lastframe;
    for (int32_t r = from; r < frame; r++)
        if (anm_decode_frame(s, r) < 0) return -1;
    // Reached only when every record decoded, so after a failure lastframe keeps its old value.
    s.lastframe = frame;
    return 0;
}

void anm_require_ready(const char* step) {
    if (!anmready || !anmstate) fatal_error_exit(1, "ANIMLIB_%s: Anim has not been initialized\n", step);
}

int drawframe(int32_t frame) {
    anm_require_ready("drawframe");
    return anm_decode_frame(*anmstate, frame);
}

int renderframe(int32_t frame, const uint8_t* page) {
    anm_require_ready("renderframe");
    // The true length is known only for the state's own page body. Any other buffer must have
    // ANMPAGEBODYMAX readable bytes and match the current page's header, which still supplies the
    // record range.
    const int32_t length = page == anmstate->pagebody ? anmstate->bodylength : ANMPAGEBODYMAX;
    return anm_render_record(*anmstate, frame, page, length);
}
