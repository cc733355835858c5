// Behaviour-script compiler: the word readers, labels, the recursive statement
// compiler, includes and the compile as a whole. Owns `scriptcode`, the
// per-tile actor tables and the compile diagnostics. Called by the shell at
// start-up (compile_game_script), by tests and by the fuzzer.
//
// Invariants of a compile:
//  1. Every code word is written through emit(), which refuses to write past
//     MAXSCRIPTSIZE (a counted error that stops the compile), and sets the
//     word's relocation flag when the value is a script address.
//  2. The text of the file being compiled lies in scripttextbase[start, end)
//     with a NUL at `end`; an include is read directly behind the including
//     file's terminator, so the including text stays intact.
//  3. Nothing indexes a table with a number from the script before checking it.
#include "script/script_compiler.h"

#include "cache1d.h"
#include "engine_hooks.h"
#include "platform/platform.h"
#include "script/script_data.h"
#include "script/script_keywords.h"
#include "script/script_local.h"
#include "shell/program.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

// ---- compiled area ----
int32_t scriptcode[MAXSCRIPTSIZE];
uint8_t scriptrelocflags[MAXSCRIPTSIZE];
int32_t tileactorentry[MAXACTORTILES];
uint8_t tileactortype[MAXACTORTILES];
int16_t scriptcodesize;
uint32_t scriptcrc;
uint8_t scriptversion = 13;

// ---- labels ----
char labelnames[MAXLABELS][MAXLABELLEN + 1];
int32_t labelvalues[MAXLABELS];
uint8_t labelkinds[MAXLABELS];
uint8_t labeladdress[MAXLABELS];
int32_t labelcount;

// ---- diagnostics ----
scriptdiagrec scriptdiags[MAXSCRIPTDIAGS];
int32_t scriptdiagcount;
int32_t compileerrors, compilewarnings;
int32_t compiletotallines;
int32_t compileline;

namespace {

// Hash of label names -> oldest label index, so a lookup is not a scan of
// every label (a large script looks labels up tens of thousands of times).
constexpr int LABELHASHSIZE = 4096;
static_assert(LABELHASHSIZE > MAXLABELS && (LABELHASHSIZE & (LABELHASHSIZE - 1)) == 0,
              "the probe wraps with a mask and needs a free slot");
int16_t labelhash[LABELHASHSIZE];

// ---- compile state: reset by begin_compile ----
char scripttextbase[SCRIPTTEXTSIZE + 1];
int32_t scripttext;          // reading position in scripttextbase
int32_t scripttextend;       // end of the current file's text
int32_t scriptmainlength;    // main text after the final line end is cut
int32_t compilecursor;       // next code word
int32_t currentactor;        // header index of the open actor, 0 none
uint8_t instate;
int32_t bracedepth;
int32_t elseallowed;         // compiled ifs that may still take an else
int32_t compilegroupsonly;
bool compileabort;           // a limit was hit: stop at once
bool includemissing;
int32_t includedepth;
char includenames[MAXINCLUDEDEPTH + 1][128];   // main file and the open includes, for cycles
char currentfile[64];

scriptfilereader filereader;
scriptkeyreader keyreader;

uint32_t name_hash(std::string_view s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

void clear_labels() {
    labelcount = 0;
    memset(labelhash, -1, sizeof labelhash);
}

int add_label(const char* name, int32_t value, uint8_t kind, uint8_t isaddress) {
    if (labelcount >= MAXLABELS) {
        script_error("  * ERROR!(L%ld) Exceeded label limit of %ld.\n", (long)compileline, (long)MAXLABELS);
        return -1;
    }
    int n = labelcount++;
    snprintf(labelnames[n], sizeof labelnames[n], "%s", name);
    labelvalues[n] = value;
    labelkinds[n] = kind;
    labeladdress[n] = isaddress;
    // the oldest label of a name keeps the slot: later ones are never found
    uint32_t h = name_hash(labelnames[n]) & (LABELHASHSIZE - 1);
    while (labelhash[h] >= 0) {
        if (strcmp(labelnames[labelhash[h]], labelnames[n]) == 0) return n;
        h = (h + 1) & (LABELHASHSIZE - 1);
    }
    labelhash[h] = (int16_t)n;
    return n;
}

void add_diag(bool iserror, const char* text) {
    if (iserror) compileerrors++;
    else compilewarnings++;
    console_log("%s", text);
    if (scriptdiagcount >= MAXSCRIPTDIAGS) return;
    scriptdiagrec& d = scriptdiags[scriptdiagcount++];
    d.line = compileline;
    d.iserror = iserror;
    // the table keeps the start of long texts; the log line above is whole
    size_t n = strnlen(currentfile, sizeof d.file - 1);
    memcpy(d.file, currentfile, n);
    d.file[n] = 0;
    n = strnlen(text, sizeof d.text - 1);
    memcpy(d.text, text, n);
    d.text[n] = 0;
}

void vmessage(bool iserror, const char* fmt, va_list ap) {
    char text[512];
    vsnprintf(text, sizeof text, fmt, ap);
    add_diag(iserror, text);
}

// Writes one code word; -1 when the code area is full.
int32_t emit(int32_t value, uint8_t isaddress = 0) {
    if (compilecursor >= MAXSCRIPTSIZE) {
        if (!compileabort)
            script_error("  * ERROR!(L%ld) Exceeded code size limit of %ld words.\n", (long)compileline,
                         (long)MAXSCRIPTSIZE);
        compileabort = true;
        return -1;
    }
    scriptcode[compilecursor] = value;
    scriptrelocflags[compilecursor] = isaddress;
    return compilecursor++;
}

void patch(int32_t at, int32_t value, uint8_t isaddress) {
    if (at <= 0 || at >= MAXSCRIPTSIZE) return;   // the emit failed and stopped the compile
    scriptcode[at] = value;
    scriptrelocflags[at] = isaddress;
}

// read_parameter: the next word's value appended to the code. An undefined
// word appends nothing, as the language defines (the compile fails anyway).
void read_parameter() {
    int32_t v;
    uint8_t a;
    if (read_value(&v, &a) == PARAM_OK) emit(v, a);
}

// OR of the numbers up to the next keyword (move flags, ai flags, header flags).
int32_t read_flags() {
    int32_t flags = 0;
    while (peek_keyword() == -1) {
        int32_t v;
        uint8_t a;
        if (read_value(&v, &a) == PARAM_END) break;
        flags |= v;
    }
    return flags;
}

// read_label_name: skips to the first letter or digit, then takes everything up
// to a space, CR or line feed (a tab does not end a name).
void read_label_name(char (&name)[MAXLABELLEN + 1]) {
    while (!script_at_end() && !isalnum(script_peek_char())) script_next_char();
    int n = 0;
    bool toolong = false;
    for (;;) {
        int c = script_peek_char();
        if (c < 0 || c == ' ' || c == '\r' || c == '\n' || c == 0) break;
        if (n < MAXLABELLEN) name[n++] = (char)c;
        else toolong = true;
        script_next_char();
    }
    name[n] = 0;
    if (toolong)
        script_error("  * ERROR!(L%ld) Label name exceeds character size limit of %ld.\n", (long)compileline,
                     (long)(MAXLABELLEN + 1));
}

bool name_is_keyword(const char* name) {
    if (find_script_keyword(name) < 0) return false;
    script_error("  * ERROR!(L%ld) Symbol '%s' is a key word.\n", (long)compileline, name);
    return true;
}

void report_not_keyword(std::string_view word) {
    std::string w(word);
    const char* s = w.c_str();
    long ln = compileline;
    if (w.size() > 1 && w[0] == '{')
        script_error("  * ERROR!(L%ld) Expecting a SPACE or CR between '{' and '%s'.\n", ln, s + 1);
    else if (w.size() > 1 && w[0] == '}')
        script_error("  * ERROR!(L%ld) Expecting a SPACE or CR between '}' and '%s'.\n", ln, s + 1);
    else if (w.size() > 2 && w[0] == '/' && w[1] == '/')
        script_error("  * ERROR!(L%ld) Expecting a SPACE between '//' and '%s'.\n", ln, s + 2);
    else if (w.size() > 2 && w[0] == '/' && w[1] == '*')
        script_error("  * ERROR!(L%ld) Expecting a SPACE between '/*' and '%s'.\n", ln, s + 2);
    else if (w.size() > 2 && w[0] == '*' && w[1] == '/')
        script_error("  * ERROR!(L%ld) Expecting a SPACE between '*/' and '%s'.\n", ln, s + 2);
    else
        script_error("  * ERROR!(L%ld) Expecting key word, but found '%s'.\n", ln, s);
}

void compile_comment(int op) {
    if (op == OP_COMMENT) {
        script_skip_to_line_end();
        return;
    }
    int32_t startline = compileline;
    for (;;) {
        if (script_at_end()) {
            script_error("  * ERROR!(L%ld) Found '/*' with no '*/'.\n", (long)startline);
            return;
        }
        if (script_peek_char() == '*' && script_peek_char(1) == '/') {
            script_next_char();
            script_next_char();
            return;
        }
        script_next_char();
    }
}

// Comments directly after an if are not its statement. After an else they
// are: the else-statement is then the comment, which leaves no code, and what
// follows it runs every time (as scripts written for this compiler expect).
void skip_comments() {
    for (;;) {
        int op = peek_keyword();
        if (op != OP_COMMENT && op != OP_BLOCKCOMMENT) return;
        script_read_word();
        compile_comment(op);
    }
}

bool compile_statement(int depth);

// read_keyword: the next word's opcode; a word that is no keyword is reported
// and consumed (-1). Each statement appends its own words, so the opcode is
// not appended here.
int read_keyword() {
    std::string_view word = script_read_word();
    if (word.empty()) return PEEK_END;
    int op = find_script_keyword(word);
    if (op < 0) report_not_keyword(word);
    return op;
}

// The then-statement (comments skipped) or else-statement of a jump word at `jump`.
void compile_branch(int32_t jump, int depth, bool isthen) {
    if (isthen) skip_comments();
    compile_statement(depth + 1);
    patch(jump, compilecursor, 1);
}

// action/ai/move NAME ... outside an actor or state: a record in place.
void compile_record_definition(int op) {
    static const char* const duplicate[] = {"  * WARNING.(L%ld) Duplicate action '%s' ignored.\n",
                                            "  * WARNING.(L%ld) Duplicate ai '%s' ignored.\n",
                                            "  * WARNING.(L%ld) Duplicate move '%s' ignored.\n"};
    int which = op == OP_ACTION ? 0 : op == OP_AI ? 1 : 2;
    static const uint8_t kinds[] = {LABEL_ACTION, LABEL_AI, LABEL_MOVE};
    char name[MAXLABELLEN + 1];
    read_label_name(name);
    if (name_is_keyword(name)) return;
    if (find_script_label(name) >= 0) script_warning(duplicate[which], (long)compileline, name);
    else add_label(name, compilecursor, kinds[which], 1);

    int words = which == 0 ? ACTIONRECWORDS : which == 1 ? AIRECWORDS : MOVERECWORDS;
    int j = 0;
    for (; j < words; j++) {
        if (peek_keyword() != -1) break;
        if (which == 1 && j == AI_MOVEFLAGS) {
            emit(read_flags());
            j++;
            break;
        }
        int32_t v;
        uint8_t a;
        int r = read_value(&v, &a);
        if (r == PARAM_END) break;
        emit(v, a);   // an undefined word keeps its place as 0, so the record keeps its size
    }
    for (; j < words; j++) emit(0);
}

// actor TILE ... / useractor TYPE TILE ...: a 4-word header in place.
void compile_actor(int op) {
    bool user = op == OP_USERACTOR;
    if (instate)
        script_error(user ? "  * ERROR!(L%ld) Found 'useritem' within 'state'.\n"
                          : "  * ERROR!(L%ld) Found 'actor' within 'state'.\n",
                     (long)compileline);
    if (currentactor)
        script_error(user ? "  * ERROR!(L%ld) Found 'useritem' within 'actor'.\n"
                          : "  * ERROR!(L%ld) Found 'actor' within 'actor'.\n",
                     (long)compileline);
    bracedepth = 0;
    int32_t type = 0, tile = 0;
    uint8_t a;
    if (user) read_value(&type, &a);
    bool tileok = read_value(&tile, &a) == PARAM_OK;
    if (tileok && (tile < 0 || tile >= MAXACTORTILES)) {
        script_error("  * ERROR!(L%ld) Exceeded tile limit of %ld.\n", (long)compileline, (long)MAXACTORTILES);
        tileok = false;
    }
    int32_t header = compilecursor;
    for (int j = 0; j < ACTORHEADERWORDS; j++) emit(0);
    if (compileabort) return;
    currentactor = header;
    if (tileok) {
        tileactorentry[tile] = header;
        if (user) tileactortype[tile] = (uint8_t)type;
    }
    for (int j = 0; j < ACTORHEADERWORDS; j++) {
        if (j == HEADER_MOVEFLAGS) {
            patch(header + j, read_flags(), 0);
            break;
        }
        if (peek_keyword() != -1) break;
        int32_t v;
        if (read_value(&v, &a) == PARAM_END) break;
        patch(header + j, v, a);
    }
    elseallowed = 0;
}

bool is_plain_file_name(std::string_view n) {
    if (n.empty() || n == "." || n == "..") return false;
    return n.find('/') == std::string_view::npos && n.find('\\') == std::string_view::npos;
}

bool same_name(const char* a, const char* b) {
    for (; *a && *b; a++, b++)
        if (tolower((unsigned char)*a) != tolower((unsigned char)*b)) return false;
    return *a == *b;
}

void compile_include(int depth) {
    std::string name(script_read_word());
    long ln = compileline;
    if (!is_plain_file_name(name) || name.size() >= sizeof includenames[0]) {
        script_error("  * ERROR!(L%ld) Include '%s' is not a plain file name.\n", ln, name.c_str());
        return;
    }
    for (int i = 0; i <= includedepth; i++)
        if (same_name(includenames[i], name.c_str())) {
            script_error("  * ERROR!(L%ld) Include '%s' includes itself.\n", ln, name.c_str());
            return;
        }
    if (includedepth >= MAXINCLUDEDEPTH) {
        script_error("  * ERROR!(L%ld) Includes nested deeper than %ld.\n", ln, (long)MAXINCLUDEDEPTH);
        return;
    }
    int32_t start = scripttextend + 1;   // behind the including text and its terminator
    int32_t room = SCRIPTTEXTSIZE - start;
    int32_t len = room > 0 ? filereader(name.c_str(), compilegroupsonly, scripttextbase + start, room) : -2;
    if (len == -1) {
        char text[300];
        snprintf(text, sizeof text, "  * ERROR!(ln%ld) Could not find '%s'.\n", ln, name.c_str());
        add_diag(true, text);
        console_log("ERROR: could not open (%s)\n", name.c_str());
        includemissing = true;
        compileabort = true;
        return;
    }
    if (len < 0) {
        script_error("  * ERROR!(L%ld) Script text exceeds buffer size limit of %ld bytes.\n", ln,
                     (long)SCRIPTTEXTSIZE);
        compileabort = true;
        return;
    }
    scripttextbase[start + len] = 0;
    console_log("Including: '%s'.\n", name.c_str());
    scriptcrc = crc32_update(scripttextbase + start, (size_t)len, scriptcrc);

    int32_t savedtext = scripttext, savedend = scripttextend, savedline = compileline, savedelse = elseallowed;
    char savedfile[sizeof currentfile];
    memcpy(savedfile, currentfile, sizeof savedfile);
    includedepth++;
    snprintf(includenames[includedepth], sizeof includenames[0], "%s", name.c_str());
    snprintf(currentfile, sizeof currentfile, "%s", name.c_str());
    scripttext = start;
    scripttextend = start + len;
    compileline = 1;
    elseallowed = 0;

    while (!compile_statement(depth + 1)) {}

    compiletotallines += compileline;
    includedepth--;
    scripttext = savedtext;
    scripttextend = savedend;
    compileline = savedline;
    elseallowed = savedelse;
    memcpy(currentfile, savedfile, sizeof currentfile);
}

// compile_statement: one statement. True at the end of the text, at '}', or
// when the compile must stop (too many errors or a limit).
bool compile_statement(int depth) {
    if (compileabort || compileerrors > MAXCOMPILEERRORS) return true;
    if (scripttextend - scripttext < 2) return true;
    if (depth > MAXSTATEMENTDEPTH) {
        script_error("  * ERROR!(L%ld) Statements nested deeper than %ld.\n", (long)compileline,
                     (long)MAXSTATEMENTDEPTH);
        compileabort = true;
        return true;
    }
    int op = read_keyword();
    if (op == PEEK_END) return true;
    if (op < 0) return false;
    const scriptkeywordrec& kw = scriptkeywords[op];
    bool inside = currentactor != 0 || instate;
    switch (kw.kind) {
    case KW_COMMENT:
        compile_comment(op);
        return false;
    case KW_DATA:
        compile_data_keyword(op);
        return false;
    case KW_INCLUDE:
        compile_include(depth);
        return false;
    case KW_DEFINE: {
        char name[MAXLABELLEN + 1];
        read_label_name(name);
        if (name_is_keyword(name)) return false;
        bool duplicate = find_script_label(name) >= 0;
        if (duplicate)
            script_warning("  * WARNING.(L%ld) Duplicate definition '%s' ignored.\n", (long)compileline, name);
        int32_t v;
        uint8_t a;
        read_value(&v, &a);
        if (!duplicate) add_label(name, v, LABEL_DEFINE, a);
        return false;
    }
    case KW_HEADER:
        compile_actor(op);
        return false;
    case KW_ENDMARK:
        // the brace count is checked whether or not an actor or state is open
        if (op == OP_ENDA) {
            if (!currentactor)
                script_error("  * ERROR!(L%ld) Found 'enda' without defining 'actor'.\n", (long)compileline);
            if (bracedepth > 0)
                script_error("  * ERROR!(L%ld) Found more '{' than '}' before 'enda'.\n", (long)compileline);
            currentactor = 0;
        } else {
            if (!instate) script_error("  * ERROR!(L%ld) Found 'ends' with no 'state'.\n", (long)compileline);
            if (bracedepth > 0)
                script_error("  * ERROR!(L%ld) Found more '{' than '}' before 'ends'.\n", (long)compileline);
            if (bracedepth < 0)
                script_error("  * ERROR!(L%ld) Found more '}' than '{' before 'ends'.\n", (long)compileline);
            instate = 0;
        }
        emit(op);
        return false;
    case KW_BLOCK:
        emit(op);
        if (op == OP_LEFTBRACE) {
            bracedepth++;
            while (!compile_statement(depth + 1)) {}
            return false;
        }
        bracedepth--;
        if (bracedepth < 0) script_error("  * ERROR!(L%ld) Found more '}' than '{'.\n", (long)compileline);
        return true;
    case KW_ELSE: {
        if (elseallowed <= 0) {
            script_error("  * ERROR!(L%ld) Found 'else' with no 'if'.\n", (long)compileline);
            return false;
        }
        elseallowed--;
        emit(op);
        compile_branch(emit(0, 1), depth, false);
        return false;
    }
    case KW_STATE: {
        if (!inside) {
            char name[MAXLABELLEN + 1];
            read_label_name(name);
            add_label(name, compilecursor, LABEL_STATE, 1);
            instate = 1;
            return false;
        }
        emit(op);
        char name[MAXLABELLEN + 1];
        read_label_name(name);
        if (name_is_keyword(name)) return false;
        int l = find_script_label(name);
        if (l < 0) {
            script_error("  * ERROR!(L%ld) State '%s' not found.\n", (long)compileline, name);
            emit(0);
        } else {
            emit(labelvalues[l], labeladdress[l]);
        }
        return false;
    }
    case KW_RECORD:
        if (!inside) {
            compile_record_definition(op);
            return false;
        }
        emit(op);
        read_parameter();
        if (op == OP_MOVE) emit(read_flags());
        return false;
    case KW_COMMAND:
        emit(op);
        if (op == OP_PALFROM) {
            int j = 0;
            for (; j < 4 && peek_keyword() == -1; j++) read_parameter();
            for (; j < 4; j++) emit(0);
            return false;
        }
        for (int j = 0; j < kw.params; j++) read_parameter();
        return false;
    case KW_IF:
        emit(op);
        if (op == OP_IFP) {
            int32_t v, flags = 0;
            uint8_t a;
            do {
                if (read_value(&v, &a) == PARAM_END) break;
                flags |= v;
            } while (peek_keyword() == -1);
            emit(flags);
        } else {
            for (int j = 0; j < kw.params; j++) read_parameter();
        }
        compile_branch(emit(0, 1), depth, true);
        elseallowed++;
        return false;
    }
    return false;
}

int32_t file_layer_reader(const char* name, int groupsonly, char* dest, int32_t capacity) {
    // the file layer takes an empty name as a prefix of every group entry
    if (!name || !name[0]) return -1;
    int slot = open_game_file(name, groupsonly);
    if (slot < 0) return -1;
    int32_t len = file_length(slot);
    if (len < 0) {
        file_close(slot);
        return -1;
    }
    if (len > capacity) {
        file_close(slot);
        return -2;
    }
    int32_t got = file_read(slot, dest, len);
    file_close(slot);
    return got == len ? len : -1;
}

// The main file's final line end is cut before compiling. Only line-end bytes
// go: a file with LF line ends, or none at the end, keeps all of its text.
int32_t cut_final_line_end(const char* text, int32_t len) {
    if (len >= 2 && text[len - 2] == '\r' && text[len - 1] == '\n') return len - 2;
    if (len >= 1 && (text[len - 1] == '\n' || text[len - 1] == '\r')) return len - 1;
    return len;
}

void begin_compile(const char* name, int groupsonly) {
    memset(scriptcode, 0, sizeof scriptcode);
    memset(scriptrelocflags, 0, sizeof scriptrelocflags);
    memset(tileactorentry, 0, sizeof tileactorentry);
    memset(tileactortype, 0, sizeof tileactortype);
    clear_labels();
    // The data tables are not reset here: a compile writes only the entries
    // its script names, so after the edition prompt's reload an entry set by
    // the first script alone stays. The program resets them once at start.
    scriptversion = 13;
    scriptcodesize = 0;
    scriptcrc = 0;
    scriptdiagcount = 0;
    compileerrors = compilewarnings = 0;
    compiletotallines = 0;
    compilecursor = 1;
    compileline = 1;
    currentactor = 0;
    instate = 0;
    bracedepth = 0;
    elseallowed = 0;
    compilegroupsonly = groupsonly;
    compileabort = false;
    includemissing = false;
    includedepth = 0;
    snprintf(includenames[0], sizeof includenames[0], "%s", name);
    snprintf(currentfile, sizeof currentfile, "%s", name);
    if (!filereader) filereader = file_layer_reader;
}

// Steps after the statements: summary, code size, version.
int finish_compile() {
    if (includemissing) return SCRIPT_INCLUDE_MISSING;
    if (compileerrors + compilewarnings > MAXCOMPILEERRORS) console_log("  * ERROR! Too many warnings or errors.\n");
    scriptcode[0] = compilecursor;
    scriptrelocflags[0] = 1;
    if (compileerrors || compilewarnings)
        console_log("Found %ld warning(s), %ld error(s).\n", (long)compilewarnings, (long)compileerrors);
    if (compileerrors) return SCRIPT_ERRORS;
    compiletotallines += compileline;
    console_log("Code Size:%ld bytes(%ld labels).\n", (long)(compilecursor - 1) * 4, (long)labelcount);
    scriptcodesize = (int16_t)(compilecursor - 1);
    if (scriptcodesize == 16208 && labelcount == 1794 && scriptversion == 15) scriptversion = 14;
    console_log("Con version: Looks like v%d\n", scriptversion);
    return SCRIPT_OK;
}

int compile_loaded_text(const char* name, int32_t rawlength) {
    scriptcrc = crc32_update(scripttextbase, (size_t)rawlength, 0);
    scripttext = 0;
    scriptmainlength = cut_final_line_end(scripttextbase, rawlength);
    scripttextend = scriptmainlength;
    scripttextbase[scripttextend] = 0;
    (void)name;
    while (!compile_statement(0)) {}
    return finish_compile();
}

int text_too_large() {
    compileline = 0;
    script_error("  * ERROR! Script text exceeds buffer size limit of %ld bytes.\n", (long)SCRIPTTEXTSIZE);
    return finish_compile();
}

const char* const editionprompt13 =
    "\nYou are trying to use a v1.3D Shareware/Full *.GRP with v1.4 or v1.5\nexternal *.CON files. You may run in "
    "troubles by doing so and/or get\nOut Of Synch errors. You can safely delete those files so xVask will\nalways "
    "use the GRP internal CON files.\n\nReload normal GRP internal *.CON files? (Y/N) : ";
const char* const editionprompt15 =
    "\nYou are trying to use a v1.5 VIREON *.GRP with v1.4 or v1.3D\nexternal *.CON files. You may run in troubles "
    "by doing so and/or get\nOut Of Synch errors. You can safely delete those files so xVask will\nalways use the "
    "GRP internal CON files.\n\nReload normal GRP internal *.CON files? (Y/N) : ";
const char* const editionprompt14 =
    "\nYou are trying to use a v1.4 VIREON *.GRP with v1.3D or v1.5\nexternal *.CON files. You may run in troubles "
    "by doing so and/or get\nOut Of Synch errors. You can safely delete those files so xVask will\nalways use the "
    "GRP internal CON files.\n\nReload normal GRP internal *.CON files? (Y/N) : ";

}  // namespace

// ---- readers shared with script_data.cpp ----

bool script_at_end() { return scripttext >= scripttextend; }

int script_peek_char(int ahead) {
    int32_t p = scripttext + ahead;
    return p < scripttextend ? (unsigned char)scripttextbase[p] : -1;
}

void script_next_char() {
    if (scripttext >= scripttextend) return;
    if (scripttextbase[scripttext] == '\n') compileline++;
    scripttext++;
}

void script_skip_spaces() {
    while (scripttext < scripttextend && scripttextbase[scripttext] == ' ') scripttext++;
}

void script_skip_to_line_end() {
    while (scripttext < scripttextend && scripttextbase[scripttext] != '\n') scripttext++;
}

bool script_is_word_char(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
           c == '.' || c == '/' || c == '_' || c == '{' || c == '}';
}

std::string_view script_read_word() {
    while (scripttext < scripttextend && !script_is_word_char((unsigned char)scripttextbase[scripttext]))
        script_next_char();
    int32_t start = scripttext;
    while (scripttext < scripttextend && script_is_word_char((unsigned char)scripttextbase[scripttext])) scripttext++;
    return std::string_view(scripttextbase + start, (size_t)(scripttext - start));
}

int peek_keyword() {
    int32_t p = scripttext;
    while (p < scripttextend && !script_is_word_char((unsigned char)scripttextbase[p])) p++;
    if (p >= scripttextend) return PEEK_END;
    int32_t start = p;
    while (p < scripttextend && script_is_word_char((unsigned char)scripttextbase[p])) p++;
    return find_script_keyword(std::string_view(scripttextbase + start, (size_t)(p - start)));
}

int read_value(int32_t* value, uint8_t* isaddress) {
    *value = 0;
    *isaddress = 0;
    std::string_view w = script_read_word();
    if (w.empty()) {
        script_error("  * ERROR!(L%ld) Expecting a parameter, but found the end of the text.\n", (long)compileline);
        return PARAM_END;
    }
    int l = find_script_label(w);
    if (l >= 0) {
        *value = labelvalues[l];
        *isaddress = labeladdress[l];
        return PARAM_OK;
    }
    if (isdigit((unsigned char)w[0]) || w[0] == '-') {
        // leading digits only; saturates at the 32-bit range instead of wrapping
        size_t i = w[0] == '-' ? 1 : 0;
        int64_t v = 0;
        for (; i < w.size() && isdigit((unsigned char)w[i]); i++) v = std::min<int64_t>(v * 10 + (w[i] - '0'), 1ll << 31);
        if (w[0] == '-') v = -v;
        *value = (int32_t)std::min<int64_t>(v, INT32_MAX);
        return PARAM_OK;
    }
    std::string s(w);
    script_error("  * ERROR!(L%ld) Parameter '%s' is undefined.\n", (long)compileline, s.c_str());
    return PARAM_UNDEFINED;
}

void script_error(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vmessage(true, fmt, ap);
    va_end(ap);
}

void script_warning(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vmessage(false, fmt, ap);
    va_end(ap);
}

// ---- public entry points ----

int find_script_label(std::string_view name) {
    uint32_t h = name_hash(name) & (LABELHASHSIZE - 1);
    while (labelhash[h] >= 0) {
        if (name == labelnames[labelhash[h]]) return labelhash[h];
        h = (h + 1) & (LABELHASHSIZE - 1);
    }
    return -1;
}

int compile_script_text(const char* name, std::string_view text, int groupsonly) {
    if (!name) name = "";
    begin_compile(name, groupsonly);
    console_log("Compiling: '%s'.\n", name);
    if (text.size() > (size_t)SCRIPTTEXTSIZE) return text_too_large();
    memmove(scripttextbase, text.data(), text.size());
    return compile_loaded_text(name, (int32_t)text.size());
}

int compile_script_file(const char* name, int groupsonly) {
    if (!name) return SCRIPT_MAIN_MISSING;
    begin_compile(name, groupsonly);
    int32_t len = filereader(name, groupsonly, scripttextbase, SCRIPTTEXTSIZE);
    if (len == -1) return SCRIPT_MAIN_MISSING;
    console_log("Compiling: '%s'.\n", name);
    if (len < 0) return text_too_large();
    return compile_loaded_text(name, len);
}

void compile_game_script(const char* name, int groupsonly) {
    bool force13 = false;
    for (;;) {
        int r = compile_script_file(name, groupsonly);
        if (r == SCRIPT_MAIN_MISSING) fatal_error_exit(1, "ERROR: CON(%s) not found.\n", name);
        // an include that cannot be opened quits after its two messages, through
        // the orderly quit (exit hook, group files), with an error status
        if (r == SCRIPT_INCLUDE_MISSING) quit_program_error("");
        if (r != SCRIPT_OK) fatal_error_exit(1, "ERROR in CON(%s)\n", name);
        if (force13) scriptversion = 13;

        // The prompt may follow a reload from the groups again: the user decides.
        if (grpcrcs[1] != 0) return;
        const char* prompt = nullptr;
        uint32_t base = grpcrcs[0];
        if (scriptversion != 13 && (base == 0x983AD923u || base == 0xBBC9CE44u)) {
            prompt = editionprompt13;
            force13 = true;
        } else if (scriptversion != 15 && base == 0xFD3DCFF1u) {
            prompt = editionprompt15;
        } else if (scriptversion != 14 && base == 0xF514A6ACu) {
            prompt = editionprompt14;
        }
        if (!prompt) return;
        console_log("%s", prompt);
        // end of input, and on a pipe any byte but y or n, is a refusal
        int c = plat_console_answer("yYnN", nullptr, keyreader);
        c = c < 0 ? 'n' : tolower(c);
        console_log("%c\n", c);
        if (c != 'y') return;
        groupsonly = 1;
    }
}

int check_script_area() {
    int32_t end = scriptcode[0];
    if (end < 1 || end > MAXSCRIPTSIZE) return -1;
    for (int32_t w = 1; w < MAXSCRIPTSIZE; w++) {
        if (scriptrelocflags[w] > 1) return -1;
        if (scriptrelocflags[w] && (w >= end || scriptcode[w] < 1 || scriptcode[w] > end)) return -1;
    }
    for (int t = 0; t < MAXACTORTILES; t++) {
        int32_t e = tileactorentry[t];
        if (e != 0 && (e < 1 || e > end - ACTORHEADERWORDS)) return -1;
    }
    return 0;
}

void set_script_file_reader(scriptfilereader reader) { filereader = reader ? reader : file_layer_reader; }

void set_script_key_reader(scriptkeyreader reader) { keyreader = reader; }
