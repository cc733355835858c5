// Seeds for sdl_event_fuzz and grpsearch_fuzz (see shellseeds.h).
#include "shellseeds.h"

#include <SDL/SDL.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "grpwriter.h"

namespace {

// Writes seed files into one folder for each of four fuzz targets. The helpers append to a byte
// vector: add_event adds whole SDL records and add_file a group file with its index and length;
// write_bytes then saves the vector and returns false on a short write or a failed close. The
// event and group-search writer carries on after a failure and reports it at the end, while the
// command writer stops at the first one.
bool write_bytes(const std::string& path, const std::vector<uint8_t>& b) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
    // fclose stands first so that it runs even after a short write.
    return fclose(f) == 0 && ok;
}

// Copies the whole union, unused bytes included, so records have a fixed size and the layout of
// the platform that builds the seeds.
void add_event(std::vector<uint8_t>& out, const SDL_Event& e) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&e);
    out.insert(out.end(), p, p + sizeof e);
}

SDL_Event key(int sym, bool down, unsigned mod = 0) {
    SDL_Event e;
    // Zeroing keeps the bytes that a key event doesn't use the same from run to run, since
    // add_event writes them out too.
    memset(&e, 0, sizeof e);
    e.type = e.key.type = (uint8_t)(down ? SDL_KEYDOWN : SDL_KEYUP);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = (SDLKey)sym;
    e.key.keysym.mod = (SDLMod)mod;
    return e;
}

// One group-search input: files (name index, bytes), then the keys.
void add_file(std::vector<uint8_t>& out, int which, const std::vector<uint8_t>& bytes) {
    // The length field has 16 bits, low byte first, so longer files are cut to 65535 bytes. A file
    // of 300 bytes stores 44, then 1.
    size_t len = bytes.size() < 65535 ? bytes.size() : 65535;
    out.push_back((uint8_t)which);
    out.push_back((uint8_t)len);
    out.push_back((uint8_t)(len >> 8));
    out.insert(out.end(), bytes.begin(), bytes.begin() + (long)len);
}

}  // namespace

bool write_event_and_group_search_seeds(const std::string& dir) {
    bool ok = true;
    const std::string ev = dir + "/sdl_event_fuzz";
    mkdir(ev.c_str(), 0755);
    std::vector<uint8_t> keys;
    for (int sym : {SDLK_a, SDLK_RETURN, SDLK_KP_ENTER, SDLK_PAUSE, SDLK_UP, SDLK_RCTRL, SDLK_F12}) {
        add_event(keys, key(sym, true));
        add_event(keys, key(sym, false));
    }
    add_event(keys, key(SDLK_RETURN, true, KMOD_LSHIFT));
    add_event(keys, key(SDLK_RETURN, false));
    add_event(keys, key(SDLK_m, true, KMOD_LCTRL));   // the grab chord
    // The &= still evaluates the write after an earlier failure, so the remaining files are
    // attempted.
    ok &= write_bytes(ev + "/keys.bin", keys);
    std::vector<uint8_t> mouse;
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = e.motion.type = SDL_MOUSEMOTION;
    e.motion.xrel = 300, e.motion.yrel = -200;
    add_event(mouse, e);
    // SDL reports wheel steps as buttons 4 and 5, so this range covers the wheel as well as the
    // ordinary buttons.
    for (int b = 1; b <= 6; b++) {
        memset(&e, 0, sizeof e);
        e.type = e.button.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = (uint8_t)b;
        add_event(mouse, e);
        // The release reuses the press record, which keeps the button number.
        e.type = e.button.type = SDL_MOUSEBUTTONUP;
        add_event(mouse, e);
    }
    memset(&e, 0, sizeof e);
    e.type = e.jball.type = SDL_JOYBALLMOTION;
    e.jball.xrel = 1000;
    add_event(mouse, e);
    add_event(mouse, key(SDLK_RETURN, true, KMOD_LALT));   // the full-screen chord
    ok &= write_bytes(ev + "/mouse.bin", mouse);

    const std::string gs = dir + "/grpsearch_fuzz";
    mkdir(gs.c_str(), 0755);
    const std::vector<grp_entry> smallentries = {{"E1L1.MAP", {1, 2, 3}}, {"VASKSW.BIN", {}}};
    const std::vector<grp_entry> conentries = {{"GAME.CON", {'a', 'b'}}};
    std::vector<uint8_t> small = build_group(smallentries);
    grp_faults cut;
    cut.truncate = 20;
    std::vector<uint8_t> damaged = build_group(conentries, cut);
    std::vector<uint8_t> one;
    // The leading byte is the number of add_file records that follow, and the bytes after the last
    // record are the typed keys. Keep it equal to the calls: 1 here, 4 and 2 below.
    one.push_back(1);
    add_file(one, 0, small);
    one.push_back('y');
    ok &= write_bytes(gs + "/one.bin", one);
    std::vector<uint8_t> three;
    three.push_back(4);
    add_file(three, 1, small);
    add_file(three, 2, damaged);
    add_file(three, 3, small);
    add_file(three, 10, small);   // not a vask3d*.grp name
    for (char k : {'x', '3', 'Y'}) three.push_back((uint8_t)k);
    ok &= write_bytes(gs + "/three.bin", three);
    std::vector<uint8_t> bad;
    bad.push_back(2);
    add_file(bad, 0, damaged);
    add_file(bad, 4, small);
    bad.push_back('1');
    ok &= write_bytes(gs + "/damaged.bin", bad);
    return ok;
}

bool write_shell_command_seeds(const std::string& dir) {
    const std::string c = dir + "/cmdline_fuzz", k = dir + "/console_fuzz";
    mkdir(c.c_str(), 0755);
    mkdir(k.c_str(), 0755);
    auto put = [](const std::string& path, const std::string& text) {
        return write_file_bytes(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    };
    // The explicit lengths keep the embedded NULs, where a plain literal would end at the first.
    // "/l3", "/v2", "/s4" and "/r" with three NULs make 14. The "-y" literal is split because \0
    // followed by 2 would be read as one octal escape.
    const std::string cmdlines[] = {
        std::string("/l3\0/v2\0/s4\0/r", 14),
        std::string("-y\0" "20000\0/u34\0/q4\0/c2\0/t2", 25),
        std::string("-map\0/home/u/x.map\0-name\0/ME\0-net\0net.cfg", 41),
        std::string("/ddemo5\0/i0\0/f4\0/nm\0/ns\0/m\0/a\0/w\0/z", 33),
        std::string("-game_dir\0folder\0/xGAME.CON\0/q0", 31),
        "/?",
    };
    int i = 0;
    for (const std::string& s : cmdlines)
        if (!put(c + "/args" + std::to_string(i++), s)) return false;
    const char* const lines[] = {
        "cmdlist\nhelp level\nHELP QUIT\n",
        "transconsole 0\nenablecubic 1\ndebugsound\ntickrate 0\nticksperframe 121\n",
        "level 1 2\nlevel 2 11\nlevel 1 9\nlevel 5 1\nname BOB\nname ABCDEFGHIJKL\n",
        "vtrate 5\nvtrate 12x\nvtrate off\nmaxmidireverb 2\nselectmididevice -3\nlistmididevices\n",
        "/clear\n\\quit\nplaymusic song.mid\n",
    };
    // Restarts the numbering, as these files go to another folder.
    i = 0;
    for (const char* l : lines)
        if (!put(k + "/lines" + std::to_string(i++), l)) return false;
    return true;
}
