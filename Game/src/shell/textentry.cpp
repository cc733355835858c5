// The one-line text editor (text_entry_line) and its blinking cursor. Called
// by the chat and the menus once a frame; a few glyphs a frame.
#include "shell/textentry.h"

#include <cstring>

#include "hud/hud_layers.h"
#include "render/screen.h"
#include "sdl_driver.h"
#include "tables.h"
#include "timer.h"

int16_t typedlength = 0;

namespace {
constexpr uint8_t KEY_ENTER = 0x1C, KEY_KPENTER = 0x68;

void draw_cursor(int32_t x, int32_t y, bool menu) {
    const int32_t sx = menu ? hud_menu_x(x) : hud_messages_x(x, 'C');
    const int32_t sy = menu ? hud_menu_y(y) : hud_messages_y(y, 'B');
    const int32_t zoom = (menu ? menuscale : messagesscale) >> 1;
    const uint32_t aspect = hud_layer_aspect(menu ? LAYER_MENU : LAYER_MESSAGES);
    const int32_t clock = timerclock;
    const int16_t tile = int16_t(TILE_TEXTCURSOR + ((clock >> 3) % 7 + 7) % 7);
    const int32_t shade = 4 - (sinelookup[((clock & 127) * 16) & 2047] >> 11);
    int32_t cx1, cy1, cx2, cy2;
    hud_screen_clip(&cx1, &cy1, &cx2, &cy2);
    show_screen_sprite(sx, sy, zoom, 0, tile, shade, 0, aspect + 10, cx1, cy1, cx2, cy2);
}
}  // namespace

int16_t text_entry_line(int32_t y, char* buffer, int32_t limit, int32_t mode) {
    if (limit < 0) limit = 0;
    // A length the caller left past the text would append after garbage.
    const int32_t len = (int32_t)strnlen(buffer, (size_t)limit);
    if (typedlength < 0 || typedlength > len) typedlength = (int16_t)len;
    buffer[typedlength] = 0;

    pump_sdl_events_in_frame();
    while (anykeyflag) {
        const uint8_t key = lastscancode;
        const uint8_t c = wait_for_key_ascii();
        anykeyflag = 0;   // the open console's reading leaves the flag set
        if (key == KEY_KPENTER || c == 13) {
            // keypad Enter has no character but finishes the line as Enter does
            keystate[KEY_ENTER] = keystate[KEY_KPENTER] = 0;
            return 1;
        }
        if (c == 8) {
            if (typedlength > 0) buffer[--typedlength] = 0;
        } else if (c == 27) {
            keystate[0x01] = 0;
            return -1;
        } else if (c >= 32 && c <= 126 && typedlength < limit) {
            buffer[typedlength++] = (char)(c >= 'a' && c <= 'z' ? c - 32 : c);
            buffer[typedlength] = 0;
        }
    }
    if (mode == TEXTENTRY_NODRAW) return 0;
    if (mode == TEXTENTRY_PASSWORD) {
        char stars[256];
        const int32_t n = typedlength < (int32_t)sizeof stars - 1 ? typedlength : (int32_t)sizeof stars - 1;
        memset(stars, '*', (size_t)n);
        stars[n] = 0;
        const int32_t end = draw_big_text_layered(160, y, stars, -26, 0x1A);
        draw_cursor(end + 8, y + 4, true);
    } else {
        const int32_t end = draw_big_text_layered(160, y, buffer, mode, 0x101A);
        draw_cursor(end + 8, y + 4, false);
    }
    return 0;
}
