// The real program in a real window plays the demo's last level to its end:
// started on the second level ("/v1 /l2") with the player standing on the
// deck a few steps from the exit pad (the level as the demo ships it, only
// its start moved), the Up key walks him to the episode's goal; the window
// must then show the episode's ending scene, its final picture and the
// level's statistics screen, each recognised against the same picture drawn
// in memory; F12 on the statistics screen saves an 8-bit BMP of it, with the
// statistics rows drawn; keys go on to the closing picture, after which the
// program stands on its title menu, still running. A key is pressed only on
// a screen the window was seen to show, so a slow machine skips none.
// Skips only when Xvfb is not installed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "SDL.h"
#include "demodata.h"
#include "demolevel2.h"
#include "hud/hud_layers.h"
#include "render/render.h"
#include "render/screen.h"
#include "screens/end_screens.h"
#include "sdl_driver.h"
#include "shell/gameoptions.h"
#include "window_game.h"

using namespace xvfbtest;
namespace fs = std::filesystem;

namespace {
constexpr int WIDTH = 640, HEIGHT = 480;

bool run_command(const std::string& command) { return system(command.c_str()) == 0; }

// The demo data set with the second level's start on the deck, 2800 units
// south of the exit pad's centre, facing north toward it.
bool write_finale_data(const fs::path& dir, std::string* err) {
    std::vector<grp_entry> entries = demo_group_entries();
    for (grp_entry& e : entries) {
        if (e.name != "E1L2.MAP") continue;
        mapbuilder b = build_demo_level2_map();
        b.set_start(demolevel2::GALLERY_END - 4096 + 768, 3072 + 768 + 2800, -20480 - 8192, 1536);
        e.data = b.serialize();
    }
    const std::vector<uint8_t> bytes = build_forged_group(entries, DEMOGRPCRC);
    std::ofstream f(dir / DEMOGRPNAME, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    if (!f) *err = "cannot write the demo group";
    return bool(f);
}

// The paletted frame of one end-screen picture as the program draws it at
// WIDTH x HEIGHT (design space over the whole screen).
std::vector<uint8_t> picture_frame(int16_t tile, int32_t x, int32_t y, uint32_t flags) {
    std::vector<uint8_t> frame(size_t(WIDTH) * HEIGHT, 0);
    if (set_render_frame(frame.data(), WIDTH, HEIGHT, WIDTH) < 0) return {};
    set_view_window(0, 0, WIDTH - 1, HEIGHT - 1);
    clear_view_window();
    show_screen_sprite(x << 16, y << 16, 65536, 0, tile, 0, 0, flags, 0, 0, WIDTH - 1, HEIGHT - 1);
    return frame;
}

// The share of the pixels of `shot` within a few steps of `want` per channel
// (the fades leave a picture a step or two off the palette), leaving out the
// pixels `live` marks (parts the screen animates on its own clock).
bool near_colour(uint32_t a, uint32_t b) {
    for (int c = 0; c < 24; c += 8)
        if (std::abs(int(a >> c & 255) - int(b >> c & 255)) > 12) return false;
    return true;
}
double likeness(const std::vector<uint32_t>& shot, const std::vector<uint32_t>& want, const std::vector<uint8_t>& live) {
    if (shot.size() != want.size() || want.empty()) return 0;
    size_t near = 0, counted = 0;
    for (size_t i = 0; i < want.size(); i++) {
        if (!live.empty() && live[i]) continue;
        counted++;
        near += near_colour(shot[i], want[i]);
    }
    return counted ? double(near) / double(counted) : 0;
}

// The statistics rows' panel, in design units (320 x 200 over the screen).
bool in_rows_panel(int x, int y) {
    return x > 6 * WIDTH / 320 && x < 190 * WIDTH / 320 && y > 60 * HEIGHT / 200 && y < 150 * HEIGHT / 200;
}

// What the statistics screen draws over its backdrop as time passes: the rows
// and, in the box at design (199, 31), the waiting and closing pictures.
std::vector<uint8_t> statistics_live_pixels() {
    int32_t boxw = 0, boxh = 0;
    for (int16_t t = STATSTILE_BACKDROP + 1; t <= STATSTILE_BACKDROP + 4; t++) {
        boxw = std::max<int32_t>(boxw, tilewidth[t]);
        boxh = std::max<int32_t>(boxh, tileheight[t]);
    }
    std::vector<uint8_t> live(size_t(WIDTH) * HEIGHT, 0);
    for (int y = 0; y < HEIGHT; y++)
        for (int x = 0; x < WIDTH; x++) {
            const int32_t dx = x * 320 / WIDTH, dy = y * 200 / HEIGHT;
            live[size_t(y) * WIDTH + x] = in_rows_panel(x, y) || (dx >= 199 && dx < 199 + boxw && dy >= 31 && dy < 31 + boxh);
        }
    return live;
}

struct stage {
    const char* name;
    std::vector<uint32_t> rgb;
    std::vector<uint8_t> live;   // empty: every pixel counts
};
}  // namespace

TEST(FinaleWindow, TheLastLevelEndsOnTheEpisodeEndingAndTheStatistics) {
    const windowgame::windowtools tools = windowgame::find_window_tools();
    if (!tools.skip.empty()) GTEST_SKIP() << tools.skip;
    ASSERT_TRUE(tools.missing.empty()) << tools.missing;
    const std::string &xvfb = tools.xvfb, &xwd = tools.xwd, &xdotool = tools.xdotool, &game = tools.game;

    fs::path dir = fs::temp_directory_path() / ("vask_finale_window_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string err;
    ASSERT_TRUE(write_finale_data(dir, &err)) << err;

    // the pictures, drawn in memory from the same data
    ASSERT_TRUE(windowgame::load_demo_in_process(dir));
    screenwidth = WIDTH;
    screenheight = HEIGHT;
    make_hud_preset_list_for(WIDTH, HEIGHT);
    hud_reset_layers();
    hud_update_layouts();
    const std::vector<uint8_t> statsframe = picture_frame(STATSTILE_BACKDROP, 0, 0, 0xDA);
    const stage stages[] = {
        {"the episode's ending scene", windowgame::frame_rgb(picture_frame(ENDTILE_EP1BACKDROP, 0, 50, 0xDA)), {}},
        {"the episode's final picture", windowgame::frame_rgb(picture_frame(ENDTILE_EP1FINAL, 0, 0, 0x5A)), {}},
        {"the statistics screen", windowgame::frame_rgb(statsframe), statistics_live_pixels()},
    };
    for (const stage& s : stages) ASSERT_EQ(s.rgb.size(), size_t(WIDTH) * HEIGHT) << s.name;

    xvfbserver server;
    ASSERT_TRUE(server.start(xvfb, "640x480x24")) << server.error;
    const pid_t pid = windowgame::start_game_window(game, dir, server.display(), {"/v1", "/l2"});
    ASSERT_GE(pid, 0);
    const std::string keys = "DISPLAY=" + server.display() + " " + xdotool + " ";
    auto alive = [&] { return waitpid(pid, nullptr, WNOHANG) == 0; };

    xwdimage img;
    std::string why = "no screenshot taken";
    // a screenshot of the window, false without one
    auto capture = [&] {
        return capture_window(xwd, server.display(), nullptr, (dir / "shot.xwd").string(), img, why) &&
               img.width == uint32_t(WIDTH) && img.height == uint32_t(HEIGHT);
    };
    // the share of the window like stage k, -1 without a screenshot
    auto like = [&](int k) { return capture() ? likeness(img.rgb, stages[k].rgb, stages[k].live) : -1.0; };
    // Captures until `done` holds, for at most `seconds`; false at the
    // deadline or when the program ended.
    auto wait_until = [&](int seconds, const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (; alive() && std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(std::chrono::milliseconds(200)))
            if (done()) return true;
        return false;
    };
    // Waits for stage k with no key pressed: a key sent before the window was
    // seen to show a screen could end that screen unseen (a loaded machine
    // shows a screen long before a screenshot finds it) and go on into the
    // title menu.
    double best = 0;
    auto reach = [&](int k) {
        best = 0;
        if (wait_until(90, [&] { return (best = std::max(best, like(k))) > 0.85; })) return true;
        ADD_FAILURE() << stages[k].name << " never showed (best likeness " << best << "; " << why << ")\ngame log:\n"
                      << windowgame::game_log(dir);
        return false;
    };
    // A key on stage k until the window leaves it: a key pressed while its
    // picture still fades in is dropped, as the program drops such keys.
    const auto key = [&] { run_command(keys + "key space"); };
    auto leave = [&](int k, int seconds) {
        for (int tries = 0; tries < 4; tries++) {
            key();
            if (wait_until(seconds, [&] { const double l = like(k); return l >= 0 && l < 0.85; })) return true;
        }
        ADD_FAILURE() << stages[k].name << " stayed on the screen through four keys";
        return false;
    };

    // the level: the map loads, then Up held walks the player north to the
    // goal; it is let go once the ending shows (a key held from before the
    // ending does not end it, only a new press does)
    ASSERT_TRUE(wait_until(60, [&] { return windowgame::game_log(dir).find("filename=") != std::string::npos; }))
        << "the level never loaded:\n" << windowgame::game_log(dir);
    run_command(keys + "mousemove 320 240 keydown Up");
    bool ok = reach(0);                          // the scene stays until a key
    run_command(keys + "keyup Up");
    ok = ok && leave(0, 10) && reach(1);         // then the final picture, until a key
    ok = ok && leave(1, 10) && reach(2);         // then the statistics
    if (ok) {
        // The rows come on the screen's own clock; F12 saves the screen as it
        // stands, so it is pressed once the window shows rows.
        auto rows_in_window = [&] {
            if (!capture()) return false;
            size_t rowpixels = 0;
            for (int y = 0; y < HEIGHT; y++)
                for (int x = 0; x < WIDTH; x++) {
                    const size_t i = size_t(y) * WIDTH + x;
                    rowpixels += in_rows_panel(x, y) && !near_colour(img.rgb[i], stages[2].rgb[i]);
                }
            return rowpixels > 2000;
        };
        ASSERT_TRUE(wait_until(60, rows_in_window)) << "the statistics rows never showed in the window";
        fs::path bmp;
        auto saved = [&] {
            std::error_code ec;
            for (auto& e : fs::directory_iterator(dir / "screenshots", ec))
                if (e.path().extension() == ".bmp") bmp = e.path();
            return !bmp.empty();
        };
        // held a moment: a press and its release read in one pass of the
        // screen (a slow build) would leave the key up when it looks
        for (int tries = 0; tries < 4 && !saved() && alive(); tries++) {
            run_command(keys + "keydown F12 sleep 0.3 keyup F12");
            wait_until(10, saved);
        }
        ASSERT_FALSE(bmp.empty()) << "F12 saved no screenshot on the statistics screen\n" << windowgame::game_log(dir);
        // the file is written while the screen runs: read once it is whole
        SDL_Surface* back = nullptr;
        wait_until(20, [&] { return (back = SDL_LoadBMP(bmp.c_str())) != nullptr; });
        ASSERT_NE(back, nullptr) << SDL_GetError();
        EXPECT_EQ(back->format->BitsPerPixel, 8);
        ASSERT_EQ(back->w, WIDTH);
        ASSERT_EQ(back->h, HEIGHT);
        // The backdrop as drawn in memory, and the rows on its panel: many
        // pixels there differ from the bare backdrop.
        size_t same = 0, rowpixels = 0;
        for (int y = 0; y < HEIGHT; y++)
            for (int x = 0; x < WIDTH; x++) {
                const uint8_t c = ((const uint8_t*)back->pixels)[y * back->pitch + x], want = statsframe[y * WIDTH + x];
                same += c == want;
                rowpixels += in_rows_panel(x, y) && c != want;
            }
        SDL_FreeSurface(back);
        if (getenv("VASK_KEEP_SHOT")) fs::copy_file(bmp, getenv("VASK_KEEP_SHOT"), fs::copy_options::overwrite_existing);
        EXPECT_GT(same, size_t(WIDTH) * HEIGHT / 2) << "the screenshot is not the statistics screen";
        EXPECT_GT(rowpixels, 2000u) << "the statistics rows are not drawn";

        // keys: every row, the closing picture, then the screen ends on the
        // title menu (the closing picture ends by itself: time for it)
        EXPECT_TRUE(leave(2, 20)) << "the statistics screen never ended";
        EXPECT_LT(like(0), 0.5) << "after the statistics the window shows the ending scene";
        EXPECT_LT(like(1), 0.5) << "after the statistics the window shows the final picture";
    }
    EXPECT_TRUE(alive()) << "the program ended:\n" << windowgame::game_log(dir);
    stop_child(pid, SIGINT);
    const std::string log = windowgame::game_log(dir);
    fs::remove_all(dir);
    EXPECT_EQ(log.find("not a level"), std::string::npos) << log;
}
