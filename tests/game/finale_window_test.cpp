// The real program in a real window plays the demo's last level to its end:
// started on the second level ("/v1 /l2") with the player standing on the
// deck a few steps from the exit pad (the level as the demo ships it, only
// its start moved), the Up key walks him to the episode's goal; the window
// must then show the episode's ending scene, its final picture and the
// level's statistics screen, each recognised against the same picture drawn
// in memory; F12 on the statistics screen saves an 8-bit BMP of it, with the
// statistics rows drawn; keys go on to the closing picture, after which the
// program stands on its title menu, still running.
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

// The share of pixels of `shot` within a few steps of `want` per channel
// (the fades leave a picture a step or two off the palette).
double likeness(const std::vector<uint32_t>& shot, const std::vector<uint32_t>& want) {
    if (shot.size() != want.size() || want.empty()) return 0;
    size_t near = 0;
    for (size_t i = 0; i < want.size(); i++) {
        bool ok = true;
        for (int c = 0; c < 24; c += 8) ok = ok && std::abs(int(shot[i] >> c & 255) - int(want[i] >> c & 255)) <= 12;
        near += ok;
    }
    return double(near) / double(want.size());
}

struct stage {
    const char* name;
    std::vector<uint32_t> rgb;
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
        {"the episode's ending scene", windowgame::frame_rgb(picture_frame(ENDTILE_EP1BACKDROP, 0, 50, 0xDA))},
        {"the episode's final picture", windowgame::frame_rgb(picture_frame(ENDTILE_EP1FINAL, 0, 0, 0x5A))},
        {"the statistics screen", windowgame::frame_rgb(statsframe)},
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
    // the share of the window like stage k, 0 without a screenshot
    auto like = [&](int k) {
        if (!capture_window(xwd, server.display(), nullptr, (dir / "shot.xwd").string(), img, why) ||
            img.width != uint32_t(WIDTH) || img.height != uint32_t(HEIGHT))
            return 0.0;
        return likeness(img.rgb, stages[k].rgb);
    };
    // Polls until stage k shows, doing `nudge` every second meanwhile.
    auto reach = [&](int k, int seconds, const std::function<void()>& nudge) {
        double best = 0;
        for (int attempt = 0; attempt < seconds * 5 && alive(); attempt++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const double l = like(k);
            best = std::max(best, l);
            if (l > 0.85) return true;
            if (attempt % 5 == 4 && nudge) nudge();
        }
        ADD_FAILURE() << stages[k].name << " never showed (best likeness " << best << "; " << why << ")\ngame log:\n"
                      << windowgame::game_log(dir);
        return false;
    };

    // the level: the map loads, then Up walks the player north to the goal
    bool loaded = false;
    for (int attempt = 0; attempt < 150 && !loaded && alive(); attempt++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        loaded = windowgame::game_log(dir).find("filename=") != std::string::npos;
    }
    ASSERT_TRUE(loaded) << "the level never loaded:\n" << windowgame::game_log(dir);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto walk = [&] { run_command(keys + "mousemove 320 240 keydown Up sleep 1.5 keyup Up"); };
    walk();
    const auto key = [&] { run_command(keys + "key space"); };
    bool ok = reach(0, 60, walk);                // the scene stays until a key
    ok = ok && reach(1, 60, key);                // then the final picture, until a key
    ok = ok && reach(2, 60, key);                // then the statistics
    if (ok) {
        // the rows run on their own clock; F12 after the first second saves the
        // screen and shows every row at once
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        fs::path bmp;
        for (int attempt = 0; attempt < 40 && bmp.empty() && alive(); attempt++) {
            // held a moment: a press and its release read in one pass of the
            // screen (a slow build) would leave the key up when it looks
            if (attempt % 10 == 0) run_command(keys + "keydown F12 sleep 0.3 keyup F12");
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            std::error_code ec;
            for (auto& e : fs::directory_iterator(dir / "screenshots", ec))
                if (e.path().extension() == ".bmp") bmp = e.path();
        }
        ASSERT_FALSE(bmp.empty()) << "F12 saved no screenshot on the statistics screen\n" << windowgame::game_log(dir);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));   // the file written whole
        SDL_Surface* back = SDL_LoadBMP(bmp.c_str());
        ASSERT_NE(back, nullptr) << SDL_GetError();
        EXPECT_EQ(back->format->BitsPerPixel, 8);
        ASSERT_EQ(back->w, WIDTH);
        ASSERT_EQ(back->h, HEIGHT);
        // The backdrop as drawn in memory, and the rows on its panel (design
        // 6..190 x 60..150): many pixels there differ from the bare backdrop.
        size_t same = 0, rowpixels = 0;
        for (int y = 0; y < HEIGHT; y++)
            for (int x = 0; x < WIDTH; x++) {
                const uint8_t c = ((const uint8_t*)back->pixels)[y * back->pitch + x], want = statsframe[y * WIDTH + x];
                same += c == want;
                const bool panel = x > 6 * WIDTH / 320 && x < 190 * WIDTH / 320 && y > 60 * HEIGHT / 200 &&
                                   y < 150 * HEIGHT / 200;
                rowpixels += panel && c != want;
            }
        SDL_FreeSurface(back);
        if (getenv("VASK_KEEP_SHOT")) fs::copy_file(bmp, getenv("VASK_KEEP_SHOT"), fs::copy_options::overwrite_existing);
        EXPECT_GT(same, size_t(WIDTH) * HEIGHT / 2) << "the screenshot is not the statistics screen";
        EXPECT_GT(rowpixels, 2000u) << "the statistics rows are not drawn";

        // keys: the closing picture, then the screen ends on the title menu
        bool left = false;
        for (int attempt = 0; attempt < 150 && !left && alive(); attempt++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (attempt % 10 == 0) key();
            left = like(2) < 0.5 && like(1) < 0.5 && like(0) < 0.5 && img.width == uint32_t(WIDTH);
        }
        EXPECT_TRUE(left) << "the statistics screen never ended";
    }
    EXPECT_TRUE(alive()) << "the program ended:\n" << windowgame::game_log(dir);
    stop_child(pid, SIGINT);
    const std::string log = windowgame::game_log(dir);
    fs::remove_all(dir);
    EXPECT_EQ(log.find("not a level"), std::string::npos) << log;
}
