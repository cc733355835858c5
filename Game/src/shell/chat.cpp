// Chat: typing (line editor or the console's last line), the recipient
// prompt and sending packet 4. Called once a frame while the local player's
// mode bits hold "typing a message".
#include "shell/chat.h"

#include <cstdio>
#include <cstring>

#include "hud/hud_layers.h"
#include "hud/hud_messages.h"
#include "net/mmulti.h"
#include "net/netgame.h"
#include "player/player.h"
#include "sdl_driver.h"
#include "shell/console.h"
#include "shell/gameoptions.h"
#include "shell/textentry.h"
#include "sim/waiting_calls.h"

// Carries one chat message from typing to sending over many frames, so nothing here may wait for
// the whole line. chat_type_and_send first gets the line, then, if needed, a recipient, and last
// builds the packet and sends it. Progress between frames is held in chatline, chattarget and the
// two typing bits of the player's mode, and end_typing resets the target and the bits on every way
// out.
char chatline[CHATLINEMAX + 1] = "";
// -1 means not chosen yet, 0 up to the player count less one is a player index, and the player
// count itself means everyone.
int32_t chattarget = -1;

namespace {
constexpr uint8_t K_ESCAPE = 0x01, K_ENTER = 0x1C, K_KPENTER = 0x68, K_A = 0x1E;

int16_t local_index() { return myconnectindex >= 0 && myconnectindex < MAXPLAYERS ? myconnectindex : 0; }

int32_t chat_row_y() { return gameoptions.screensize <= 0 ? 192 : 189; }

void draw_prompt_row(int32_t x, int32_t y, const char* text) {
    // The shadow is drawn first, one pixel down and right, so that the text covers it.
    draw_small_text_shaded(x + 1, y + 1, text, 26, 0, 0x401A);
    draw_small_text_layered(x, y, text, 0, 0x401A);
}

void draw_recipient_prompt() {
    draw_big_text_layered(160, 50, "SEND MESSAGE TO...", 0, 0x401A);
    int32_t y = 58;
    int guard = 0;
    char row[64];
    // The guard ends the walk after MAXPLAYERS steps even if the player links form a ring.
    for (int16_t p = playerlinkfirst; p >= 0 && p < MAXPLAYERS && guard < MAXPLAYERS; p = playerlinknext[p], guard++) {
        // Nobody sends to themselves, so the local player's row offers everyone instead.
        if (p == myconnectindex) {
            draw_prompt_row(120, y, "A/ENTER - ALL");
        } else {
            snprintf(row, sizeof row, "      %ld - %s", (long)(p + 1), playernames[p]);
            draw_prompt_row(114, y, row);
        }
        y += 7;
    }
    draw_prompt_row(116, y, "    ESC - Abort");
    draw_big_text_layered(160, chat_row_y(), chatline, 0, 0x101A);
}

void end_typing(playerrec& p) {
    chattarget = -1;
    p.modebits &= (uint8_t)~(MODE_TYPING | MODE_MESSAGETYPED);
}

// The recipient's key: 1 chosen (chattarget set), -1 abandoned, 0 none yet.
int choose_recipient() {
    pump_sdl_events_in_frame();
    // With no key pending the prompt returns at once, and the key read below is not reached.
    if (!anykeyflag) return 0;
    const uint8_t key = lastscancode;
    const uint8_t c = wait_for_key_ascii();
    anykeyflag = 0;
    int result = 0;
    if (key == K_ENTER || key == K_KPENTER || c == 'a' || c == 'A') {
        chattarget = gameoptions.gameplayercount;
        result = 1;
    } else if (key == K_ESCAPE) {
        // Keys count from 1 and indexes from 0: with four players '4' gives 3, and '5' is ignored.
        result = -1;
    } else if (c >= '1' && c <= '9' && c - '0' <= gameoptions.gameplayercount) {
        chattarget = c - '1';
        result = 1;
    }   // other keys are ignored
    for (int k = 0x02; k <= 0x09; k++) keystate[k] = 0;   // digits 1..8
    keystate[K_A] = keystate[K_ESCAPE] = keystate[K_ENTER] = keystate[K_KPENTER] = 0;
    return result;
}
}  // namespace

// The packet is the type byte 4 followed by "name: text" without a closing zero. A name "Ann" and
// text "hi" give 7 characters and a result of 8.
int32_t chat_packet(const char* text, uint8_t* out, int32_t capacity) {
    if (capacity < 1) return 0;
    out[0] = 4;
    char line[NETNAMELEN + 2 + CHATLINEMAX + 1];
    const int n = snprintf(line, sizeof line, "%s: %s", playernames[local_index()], text);
    // snprintf returns the length it wanted, not what it stored, so a cut line must be clipped
    // before the copy.
    int32_t len = n < 0 ? 0 : n >= (int)sizeof line ? (int32_t)sizeof line - 1 : n;
    if (len > capacity - 1) len = capacity - 1;
    memcpy(out + 1, line, (size_t)len);
    return len + 1;
}

void chat_type_and_send() {
    playerrec& p = playertab[local_index()];
    if (!(p.modebits & MODE_MESSAGETYPED)) {
        if (console_is_open()) {
            snprintf(chatline, sizeof chatline, "%s", consolelastline);
        } else {
            const int16_t r = text_entry_line(chat_row_y(), chatline, CHATLINEMAX, 1);
            if (r == -1) {
                end_typing(p);
                return;
            }
            if (r != 1) {
                redrawborder = 1;
                return;
            }
        }
        // From here on later frames skip the editor and go straight to the recipient.
        p.modebits |= MODE_MESSAGETYPED;
        keystate[K_ENTER] = 0;
    }
    const int32_t players = gameoptions.gameplayercount;
    // With two players there is no prompt: the target stays -1, which the send below treats as
    // everyone.
    if (chattarget == -1 && players >= 3 && ticsperpacket != 4) {
        if (console_is_open()) {
            chattarget = players;
        } else {
            draw_recipient_prompt();
            const int r = choose_recipient();
            if (r == -1) end_typing(p);
            // A result of 0 leaves the mode bits set, so the prompt is drawn again next frame.
            if (r != 1) return;
        }
    }
    uint8_t packet[1 + NETNAMELEN + 2 + CHATLINEMAX];
    const int32_t len = chat_packet(chatline, packet, (int32_t)sizeof packet);
    if (chattarget == -1 || chattarget >= players || ticsperpacket == 4) {
        int guard = 0;
        for (int16_t q = playerlinkfirst; q >= 0 && q < MAXPLAYERS && guard < MAXPLAYERS; q = playerlinknext[q], guard++)
            if (q != myconnectindex) call_net_send_to_player(q, packet, len);
        char text[MESSAGELEN];
        // The packet has no closing zero, so the precision limits the read; the type byte is
        // skipped. Only a message to everyone is echoed on the sender's own screen.
        snprintf(text, sizeof text, "%.*s", (int)(len - 1), (const char*)packet + 1);
        hud_push_message(text);
        messagebottomrow -= 8;
        messagebottomgoal = messagebottomrow;
    } else {
        call_net_send_to_player((int16_t)chattarget, packet, len);
    }
    end_typing(p);
}
