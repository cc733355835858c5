// The data keywords of the behaviour script (definesound, definelevelname,
// definevolumename, defineskillname, definequote, music, betaname,
// gamestartup) and the tables they fill. Called by compile_statement; the
// tables are read by the simulation, the shell and the sound glue.
#include "script/script_data.h"

#include "engine_hooks.h"
#include "script/script_compiler.h"
#include "script/script_keywords.h"
#include "script/script_local.h"

#include <cctype>
#include <cstdio>
#include <cstring>

// Reads the operands of a data keyword from the shared reading position and stores them in global
// tables, without emitting script code. compile_data_keyword picks a handler by opcode, and the
// handler pulls numbers, names and times in the order the script writes them. Handlers that take
// an index check it but read the remaining operands either way, so that one bad number does not
// leave the compiler in the middle of a statement. Entries a script does not name keep what they
// held, so reset_script_data has to run before the first compile: run later, it would wipe the
// script's values.
char soundfilenames[MAXSOUNDDEFS][SOUNDNAMELEN];
int16_t soundpitchlow[MAXSOUNDDEFS];
int16_t soundpitchhigh[MAXSOUNDDEFS];
uint8_t soundpriority[MAXSOUNDDEFS];
uint8_t soundflags[MAXSOUNDDEFS];
int16_t soundvolbias[MAXSOUNDDEFS];

char volumenames[MAXVOLUMES][SHORTNAMELEN];
char skillnames[MAXSKILLS][SHORTNAMELEN];
char levelfilenames[MAXLEVELENTRIES][LEVELFILENAMELEN];
char levelnames[MAXLEVELENTRIES][SHORTNAMELEN];
int32_t levelpartimes[MAXLEVELENTRIES];
int32_t leveldesignertimes[MAXLEVELENTRIES];
char quotetexts[MAXQUOTES][QUOTELEN];
char volumesongs[MUSICVOLUMES][SONGSPERLIST][SONGNAMELEN];
char specialsongs[SONGSPERLIST][SONGNAMELEN];

int32_t defaultvisibility;
int32_t impactdamage;
int32_t maxplayerhealth;
int32_t startarmour;
int32_t itemrespawntime = 768;
int32_t runningspeed;
// The value 176 also stands in game_startup, for the 26-number layout, and in reset_script_data;
// the three have to change together.
int32_t gravity = 176;
int32_t blastradius2605;
int32_t blastradius26;
int32_t blastradius1646;
int32_t standingblastradius;
int32_t blastradius1650;
int32_t blastradius940;
int32_t standingblastradius2;
int32_t maxammo[MAXAMMOSLOTS];
uint8_t tile621takeshits;
int32_t shot1641vely = 3;
uint8_t ownshotshurt;
int16_t bodyringsize = 64;
uint8_t tile2567style;

namespace {

// Names shown until a script defines its own.
const char* const defaultvolumenames[] = {"FIRST CONTACT", "COLD ORBIT", "HOME GROUND", ""};
const char* const defaultskillnames[] = {"EASY GOING", "STEADY HAND", "HARD TARGET", "NO MERCY"};
// The name arrays take their size from their initialisers, so a missing name stops the build here.
// With an explicit bound it would become a null pointer that reset_script_data passes to snprintf.
static_assert(sizeof defaultvolumenames / sizeof defaultvolumenames[0] == MAXVOLUMES);
static_assert(sizeof defaultskillnames / sizeof defaultskillnames[0] == MAXSKILLS);

// Counts of numbers in the two gamestartup layouts. The longer one adds four: gravity,
// maxammo[11], the body ring size and tile2567style.
constexpr int GAMESTARTUPV13 = 26, GAMESTARTUPV15 = 30;

// Accepts a label as well as a number and drops the address flag and the status. An undefined word
// has already been reported by read_value and counts as 0, so callers carry on with their next
// operand.
int32_t read_number() {
    int32_t v;
    uint8_t a;
    read_value(&v, &a);
    return v;
}

// Index checks for numbers the script gives: a bad index is a counted error
// and the keyword's text is still read, into nothing.
bool check_index(int32_t v, int32_t limit, const char* fmt) {
    // `fmt` must hold two %ld, the line first and then the limit, which is why both are cast to
    // long. Valid indices run from 0 to limit - 1.
    if (v >= 0 && v < limit) return true;
    script_error(fmt, (long)compileline, (long)limit);
    return false;
}

// The rest of the line after spaces, up to the line feed (not consumed). For
// names: upper-cased and the CR of a CR LF line end dropped; for quotes the
// text is kept as typed, CR included. At most `keep` characters are stored;
// a longer text is an error and the rest of the line is skipped.
void read_line_text(char* dest, int keep, bool names, const char* toolong) {
    script_skip_spaces();
    // With a null `dest` the text still has to be consumed, so it lands here; `keep` must
    // therefore stay below 256. The callers pass 31 and 63.
    char scratch[256];
    char* out = dest ? dest : scratch;
    int n = 0;
    bool over = false;
    for (;;) {
        int c = script_peek_char();
        if (c < 0 || c == '\n') break;
        // A CR is dropped only directly before a line feed or at the end of the text; elsewhere in
        // a name it is stored. In a quote the CR takes one of the 63 places, so with CR LF line
        // ends 62 typed characters fit.
        if (names && c == '\r' && (script_peek_char(1) == '\n' || script_peek_char(1) < 0)) {
            script_next_char();
            break;
        }
        if (n < keep) out[n++] = (char)(names ? toupper(c) : c);
        else over = true;
        script_next_char();
    }
    out[n] = 0;
    if (over) {
        script_error(toolong, (long)compileline);
        script_skip_to_line_end();
    }
}

// A word of raw text (no separators skipped): up to a space, tab, CR, line feed
// or the end. At most `keep` characters are stored.
int read_raw_name(char* dest, int keep, int errorat, const char* toolong, bool printname) {
    int n = 0;
    // Holds the word as read, separately from `dest`, so that the log can show the character that
    // broke the limit. It stores at most 159 characters and `errorat` is compared with that count,
    // so a limit above 159 would never trigger.
    char seen[160];
    int seenlen = 0;
    bool over = false;
    for (;;) {
        int c = script_peek_char();
        if (c < 0 || c == ' ' || c == '\t' || c == '\r' || c == '\n') break;
        if (n < keep) dest[n++] = (char)c;
        if (seenlen < (int)sizeof seen - 1) seen[seenlen++] = (char)c;
        script_next_char();
        // The limit counts characters read, not stored. For a sound, keep is 12 and errorat 13:
        // LONGFILENAME.VOC stores LONGFILENAME, stops after the full stop, logs "LONGFILENAME."
        // and leaves VOC to the loop below.
        if (seenlen >= errorat) {
            over = true;
            break;
        }
    }
    dest[n] = 0;
    if (over) {
        seen[seenlen] = 0;
        if (printname) console_log("%s\n", seen);
        script_error(toolong, (long)compileline);
        // Steps over the remainder of the long word; otherwise the next read_number would take it
        // for a number.
        while (true) {
            int c = script_peek_char();
            if (c < 0 || c == ' ' || c == '\t' || c == '\r' || c == '\n') break;
            script_next_char();
        }
    }
    return n;
}

// MM:SS as tics at 26 a second; characters 1, 2, 4 and 5 are digits, unchecked.
int32_t read_time() {
    script_skip_spaces();
    // Takes five characters by position, so minutes need two digits; d[2], the separator, is read
    // but not used. 01:45 gives (1 * 60 + 45) * 26 = 2730.
    int d[5];
    for (int i = 0; i < 5; i++) {
        int c = script_peek_char();
        d[i] = (c < 0 ? '0' : c) - '0';
        script_next_char();
    }
    return ((d[0] * 10 + d[1]) * 60 + (d[3] * 10 + d[4])) * 26;
}

void define_sound() {
    int32_t n = read_number();
    bool ok = check_index(n, MAXSOUNDDEFS, "  * ERROR!(L%ld) Exceeded sound limit of %ld.\n");
    script_skip_spaces();
    char name[SOUNDNAMELEN];
    read_raw_name(name, SOUNDNAMELEN - 2, 13, "  * ERROR!(L%ld) Sound filename exceeded limit of 13 characters.\n",
                  true);
    // The declarators are evaluated from left to right, which matches the order in the script: low
    // pitch, high pitch, priority, flags, volume bias.
    int32_t lo = read_number(), hi = read_number(), prio = read_number(), flags = read_number(),
            bias = read_number();
    // The table is written only after the whole statement has been read, so a bad sound number
    // changes no entry.
    if (!ok) return;
    memcpy(soundfilenames[n], name, sizeof name);
    soundpitchlow[n] = (int16_t)lo;
    soundpitchhigh[n] = (int16_t)hi;
    // The casts keep only the low bits: a priority of 300 is stored as 44.
    soundpriority[n] = (uint8_t)prio;
    soundflags[n] = (uint8_t)flags;
    soundvolbias[n] = (int16_t)bias;
    // Has to follow the plain store of the flags above, which would clear the bit again.
    if (n == 308) soundflags[n] |= 1;   // that sound always loops
}

void define_level_name() {
    int32_t v = read_number();
    bool ok = check_index(v, MAXVOLUMES, "  * ERROR!(L%ld) Exceeded volume limit of %ld.\n");
    script_skip_spaces();
    int32_t l = read_number();
    // check_index stands before `&& ok` so that a bad level is reported even when the volume was
    // bad too.
    ok = check_index(l, LEVELSPERVOLUME, "  * ERROR!(L%ld) Exceeded level limit of %ld.\n") && ok;
    // Volume 2, level 3 gives entry 2 * 11 + 3 = 25. The 0 for a bad index is a placeholder, as
    // the function returns before using it.
    int entry = ok ? v * LEVELSPERVOLUME + l : 0;
    script_skip_spaces();
    char file[LEVELFILENAMELEN];
    read_raw_name(file, LEVELFILENAMELEN - 1, LEVELFILENAMELEN,
                  "  * ERROR!(L%ld) Level file name exceeds character size limit of 128.\n", false);
    int32_t par = read_time();
    int32_t designer = read_time();
    char name[SHORTNAMELEN];
    read_line_text(name, SHORTNAMELEN - 2, true, "  * ERROR!(L%ld) Level name exceeds character size limit of 32.\n");
    if (!ok) return;
    memcpy(levelfilenames[entry], file, sizeof file);
    levelpartimes[entry] = par;
    leveldesignertimes[entry] = designer;
    memcpy(levelnames[entry], name, sizeof name);
}

void define_short_name(char (*table)[SHORTNAMELEN], int count, const char* limitfmt, const char* toolong) {
    // The text goes straight into the table, so a name that is too long is reported but its first
    // 31 characters still replace the old entry.
    int32_t i = read_number();
    bool ok = check_index(i, count, limitfmt);
    read_line_text(ok ? table[i] : nullptr, SHORTNAMELEN - 2, true, toolong);
}

void define_quote() {
    int32_t n = read_number();
    bool ok = check_index(n, MAXQUOTES, "  * ERROR!(L%ld) Quote amount exceeds limit of %ld characters.\n");
    read_line_text(ok ? quotetexts[n] : nullptr, QUOTELEN - 1, false,
                   "  * ERROR!(L%ld) Quote exceeds character size limit of 64.\n");
}

void define_music() {
    int32_t v = read_number();
    bool ok = check_index(v, MUSICVOLUMES + 1, "  * ERROR!(L%ld) Exceeded music volume limit of %ld.\n");
    // The list has no end mark: it stops at the next keyword, at the end of the text (PEEK_END is
    // not -1) or after 11 songs. A song file named like a keyword would end it early.
    for (int i = 0; i < SONGSPERLIST && peek_keyword() == -1; i++) {
        std::string_view w = script_read_word();
        if (w.size() > SONGNAMELEN - 1)
            script_error("  * ERROR!(L%ld) Music filename exceeded limit of 13 characters.\n", (long)compileline);
        // With a bad volume the names are still consumed, and checked for length, but not stored.
        if (!ok) continue;
        // Music 0 fills the special list; music 1 to 4 map to rows 0 to 3.
        char* dest = v == 0 ? specialsongs[i] : volumesongs[v - 1][i];
        size_t n = w.size() < SONGNAMELEN - 1 ? w.size() : SONGNAMELEN - 1;
        memcpy(dest, w.data(), n);
        dest[n] = 0;
    }
}

void game_startup() {
    // Zero-filled, so numbers missing because the text ended are assigned as 0.
    int32_t num[GAMESTARTUPV15] = {};
    int count = 0;
    for (; count < GAMESTARTUPV15; count++) {
        if (count == GAMESTARTUPV13 && peek_keyword() != -1) break;   // 26 numbers: the older layout
        int32_t v;
        uint8_t a;
        if (read_value(&v, &a) == PARAM_END) break;
        num[count] = v;
    }
    // Only a full 30 numbers select the newer layout; a text that ends after 27 to 29 is assigned
    // as the older one.
    bool v15 = count == GAMESTARTUPV15;
    // `k` walks both layouts. Gravity sits at index 7 of the newer one, so blastradius2605 comes
    // from num[8] there and from num[7] in the older; the order of these assignments is the
    // format.
    int k = 0;
    defaultvisibility = num[k++];
    impactdamage = num[k++];
    maxplayerhealth = num[k++];
    startarmour = num[k++];
    k++;   // read and ignored
    itemrespawntime = num[k++];
    runningspeed = num[k++];
    gravity = v15 ? num[k++] : 176;
    blastradius2605 = num[k++];
    blastradius26 = num[k++];
    blastradius1646 = num[k++];
    standingblastradius = num[k++];
    blastradius1650 = num[k++];
    blastradius940 = num[k++];
    standingblastradius2 = num[k++];
    for (int w = 1; w <= 9; w++) maxammo[w] = num[k++];
    maxammo[11] = v15 ? num[k++] : 50;
    tile621takeshits = (uint8_t)num[k++];
    shot1641vely = num[k++];
    ownshotshurt = (uint8_t)num[k++];
    if (v15) {
        int32_t ring = num[k++];
        // Clamped before narrowing: 65600 becomes 1024, while a cast first would wrap it to 64.
        bodyringsize = (int16_t)(ring < 0 ? 0 : ring > MAXBODYRING ? MAXBODYRING : ring);
        tile2567style = (uint8_t)num[k++];
        scriptversion = 15;
    } else {
        // The older layout clears this field but leaves bodyringsize and scriptversion as they
        // were.
        tile2567style = 0;
    }
}

}  // namespace

void compile_data_keyword(int op) {
    switch (op) {
    case OP_DEFINESOUND:
        define_sound();
        break;
    case OP_DEFINELEVELNAME:
        define_level_name();
        break;
    case OP_DEFINEVOLUMENAME:
        define_short_name(volumenames, MAXVOLUMES, "  * ERROR!(L%ld) Exceeded volume limit of %ld.\n",
                          "  * ERROR!(L%ld) Volume name exceeds character size limit of 32.\n");
        break;
    case OP_DEFINESKILLNAME:
        define_short_name(skillnames, MAXSKILLS, "  * ERROR!(L%ld) Exceeded skill limit of %ld.\n",
                          "  * ERROR!(L%ld) Skill name exceeds character size limit of 32.\n");
        break;
    case OP_DEFINEQUOTE:
        define_quote();
        break;
    case OP_MUSIC:
        define_music();
        break;
    case OP_BETANAME:
        // The text of betaname is discarded unread, so its words are not taken for keywords.
        script_skip_to_line_end();
        break;
    case OP_GAMESTARTUP:
        game_startup();
        break;
    default:
        break;
    }
}

void reset_script_data() {
    memset(soundfilenames, 0, sizeof soundfilenames);
    memset(soundpitchlow, 0, sizeof soundpitchlow);
    memset(soundpitchhigh, 0, sizeof soundpitchhigh);
    memset(soundpriority, 0, sizeof soundpriority);
    memset(soundflags, 0, sizeof soundflags);
    memset(soundvolbias, 0, sizeof soundvolbias);
    memset(volumenames, 0, sizeof volumenames);
    memset(skillnames, 0, sizeof skillnames);
    // Follows the memset, so the bytes behind each default name are zero.
    for (int i = 0; i < MAXVOLUMES; i++) snprintf(volumenames[i], SHORTNAMELEN, "%s", defaultvolumenames[i]);
    for (int i = 0; i < MAXSKILLS; i++) snprintf(skillnames[i], SHORTNAMELEN, "%s", defaultskillnames[i]);
    memset(levelfilenames, 0, sizeof levelfilenames);
    memset(levelnames, 0, sizeof levelnames);
    memset(levelpartimes, 0, sizeof levelpartimes);
    memset(leveldesignertimes, 0, sizeof leveldesignertimes);
    memset(quotetexts, 0, sizeof quotetexts);
    memset(volumesongs, 0, sizeof volumesongs);
    memset(specialsongs, 0, sizeof specialsongs);
    defaultvisibility = impactdamage = maxplayerhealth = startarmour = runningspeed = 0;
    itemrespawntime = 768;
    gravity = 176;
    blastradius2605 = blastradius26 = blastradius1646 = standingblastradius = 0;
    blastradius1650 = blastradius940 = standingblastradius2 = 0;
    memset(maxammo, 0, sizeof maxammo);
    tile621takeshits = 0;
    shot1641vely = 3;
    ownshotshurt = 0;
    bodyringsize = 64;
    tile2567style = 0;
}
