// Configuration text library (see scriplib.h): the handle table, the line
// reader, the entry parser, look-ups, changes and the text writer.
// Main thread only. A tree is at most three levels deep; sibling chains are
// walked in loops, so a file of any length costs no deep recursion.
#include "config/scriplib.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "config/config.h"   // setuphandle: the tree the write operations change
#include "engine_hooks.h"

cfgnoderec* cfghandles[MAXCFGHANDLES];
int32_t cfgnexthandle = 0;
int32_t cfgopencount = 0;

namespace {
constexpr const char* SOURCENAME = "Game/src/config/scriplib";

// Programming errors of the callers, as opposed to anything a file can hold.
[[noreturn]] void assertion_failed(const char* condition) {
    fatal_error_exit(1, "Assertion failed: %s, file %s\n", condition, SOURCENAME);
}
#define CFG_REQUIRE(cond) \
    do {                  \
        if (!(cond)) assertion_failed(#cond); \
    } while (0)

void* checked_alloc(size_t bytes) {
    void* p = calloc(1, bytes);
    if (!p) fatal_error_exit(1, "Out of memory reading the setup file (%zu bytes)\n", bytes);
    return p;
}

bool is_space(char c) { return isspace((unsigned char)c) != 0; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The file being loaded, for the log line of a clamped number.
const char* loadingname = "setup line";

int32_t decimal_value(const char* word) {
    errno = 0;
    long long v = strtoll(word, nullptr, 10);
    if (errno == ERANGE || v > INT32_MAX || v < INT32_MIN) {
        int32_t c = v < 0 ? INT32_MIN : INT32_MAX;
        console_log("%s: the number %s is out of range, %d is used\n", loadingname, word, (int)c);
        return c;
    }
    return (int32_t)v;
}

float float_value(const char* word) {
    double d = atof(word);
    // A double beyond the float range has no float value (converting it is
    // undefined), so it is taken as the infinity it rounds toward.
    if (d > (double)std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (d < -(double)std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    return (float)d;
}

// A quoted text starting at `word`: words are joined by one blank until the
// text closes with a double quote (the opening quote alone does not close
// it); a text still open at the line's end runs to the end. The text is what
// stands between the first quote and the next one. Returns the position after
// the last word taken.
size_t read_quoted(const char* line, const char* word, size_t pos, char* text, size_t textsize) {
    char joined[2 * CFGWORDLEN + 2];
    snprintf(joined, sizeof joined, "%s", word);
    char next[CFGWORDLEN];
    for (;;) {
        size_t len = strlen(joined);
        if (len >= 2 && joined[len - 1] == '"') break;
        size_t after = scriplib_next_word(line, next, sizeof next, pos);
        if (!next[0]) break;
        pos = after;
        if (len + 1 + strlen(next) + 1 > sizeof joined) break;   // cannot happen within one 127-character piece
        joined[len] = ' ';
        memcpy(joined + len + 1, next, strlen(next) + 1);
    }
    const char* start = joined + 1;   // after the opening quote
    const char* end = strchr(start, '"');
    size_t n = end ? size_t(end - start) : strlen(start);
    if (n >= textsize) n = textsize - 1;
    memcpy(text, start, n);
    text[n] = 0;
    return pos;
}

cfgnoderec* handle_root(int32_t handle) {
    if (handle < 0 || handle >= MAXCFGHANDLES) return nullptr;
    return cfghandles[handle];
}

cfgnoderec* find_entry(int32_t handle, const char* section, const char* entry) {
    cfgnoderec* s = scriplib_find_child(handle_root(handle), section);
    return scriplib_find_child(s, entry);
}

void discard_value(cfgnoderec* node) {
    if (node->kind == CFG_TEXT || node->kind == CFG_TWOTEXTS) free(node->value.text);
    free(node->text2);
    node->text2 = nullptr;
    node->value = {};
}

// The entry of the setup tree, created at the end of its section (and the
// section at the end of the tree) when missing; null without a setup tree.
cfgnoderec* setup_entry(const char* section, const char* entry) {
    cfgnoderec* root = handle_root(setuphandle);
    if (!root) return nullptr;
    cfgnoderec* s = scriplib_find_child(root, section);
    if (!s) {
        s = scriplib_new_node();
        s->name = scriplib_dup_string(section);
        s->kind = CFG_SECTION;
        if (root->firstchild)
            scriplib_append_sibling(root->firstchild, s);
        else
            root->firstchild = s;
    }
    cfgnoderec* e = scriplib_find_child(s, entry);
    if (!e) {
        e = scriplib_new_node();
        e->name = scriplib_dup_string(entry);
        e->kind = CFG_DECIMAL;
        if (s->firstchild)
            scriplib_append_sibling(s->firstchild, e);
        else
            s->firstchild = e;
    }
    return e;
}

void write_node(const cfgnoderec* n, FILE* f) {
    switch (n->kind) {
    case CFG_SECTION:
        fprintf(f, "\n[%s]\n", n->name);
        break;
    case CFG_TEXT:
        fprintf(f, "%s = \"%s\"\n", n->name, n->value.text);
        break;
    case CFG_TWOTEXTS:
        fprintf(f, "%s = \"%s\" \"%s\"\n", n->name, n->value.text, n->text2 ? n->text2 : "");
        break;
    case CFG_HEX:
        fprintf(f, "%s = 0x%X\n", n->name, (unsigned)n->value.number);
        break;
    case CFG_DECIMAL:
        fprintf(f, "%s = %d\n", n->name, (int)n->value.number);
        break;
    case CFG_FLOAT: {
        char text[128];
        scriplib_format_float(n->value.real, text, sizeof text);
        fprintf(f, "%s = %sf\n", n->name, text);
        break;
    }
    default:
        break;   // the root writes nothing
    }
}
}  // namespace

cfgnoderec* scriplib_new_node() { return static_cast<cfgnoderec*>(checked_alloc(sizeof(cfgnoderec))); }

char* scriplib_dup_string(const char* text) {
    size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(checked_alloc(n));
    memcpy(copy, text, n);
    return copy;
}

void scriplib_append_sibling(cfgnoderec* node, cfgnoderec* sibling) {
    CFG_REQUIRE(node != NULL);
    CFG_REQUIRE(sibling != NULL);
    while (node->nextsibling) node = node->nextsibling;
    node->nextsibling = sibling;
}

cfgnoderec* scriplib_find_child(cfgnoderec* node, const char* name) {
    if (!node) return nullptr;
    for (cfgnoderec* c = node->firstchild; c; c = c->nextsibling)
        if (c->name && strcmp(c->name, name) == 0) return c;
    return nullptr;
}

void scriplib_free_node(cfgnoderec* node) {
    CFG_REQUIRE(node != NULL);
    while (node) {
        cfgnoderec* next = node->nextsibling;
        if (node->firstchild) scriplib_free_node(node->firstchild);
        discard_value(node);
        free(node->name);
        free(node);
        node = next;
    }
}

void scriplib_free_handle(int32_t handle) {
    cfgnoderec* root = handle_root(handle);
    if (!root) return;
    scriplib_free_node(root);
    cfghandles[handle] = nullptr;
    cfgopencount--;
}

void scriplib_reset() {
    for (int32_t h = 0; h < MAXCFGHANDLES; h++)
        if (cfghandles[h]) {
            scriplib_free_node(cfghandles[h]);
            cfghandles[h] = nullptr;
        }
    cfgnexthandle = 0;
    cfgopencount = 0;
}

size_t scriplib_next_word(const char* line, char* word, size_t wordsize, size_t pos) {
    size_t n = 0;
    while (line[pos] && !is_space(line[pos])) {
        if (n + 1 < wordsize) word[n++] = line[pos];
        pos++;
    }
    word[n] = 0;
    while (line[pos] && is_space(line[pos])) pos++;
    return pos;
}

int32_t scriplib_parse_entry(const char* line, cfgnoderec* node) {
    CFG_REQUIRE(node != NULL);
    CFG_REQUIRE(line != NULL);
    char name[CFGWORDLEN], equals[CFGWORDLEN], word[CFGWORDLEN];
    size_t pos = scriplib_next_word(line, name, sizeof name, 0);
    pos = scriplib_next_word(line, equals, sizeof equals, pos);
    if (strcmp(equals, "=") != 0) return -1;
    pos = scriplib_next_word(line, word, sizeof word, pos);
    if (!word[0]) return -1;
    size_t len = strlen(word);

    if (word[0] == '"') {
        // Tested before the float rule: a text whose first word ends in 'f'
        // ("Ralf Smith") stays a text instead of becoming the number 0.0.
        char text[CFGWORDLEN * 2];
        pos = read_quoted(line, word, pos, text, sizeof text);
        node->kind = CFG_TEXT;
        node->value.text = scriplib_dup_string(text);
        pos = scriplib_next_word(line, word, sizeof word, pos);
        if (word[0] == '"') {
            read_quoted(line, word, pos, text, sizeof text);
            node->kind = CFG_TWOTEXTS;
            node->text2 = scriplib_dup_string(text);
        }
    } else if (word[0] == '0' && word[1] == 'x') {
        node->kind = CFG_HEX;
        // the bit pattern of the low 32 bits, as "0x%X" writes it back
        node->value.number = (int32_t)(uint32_t)strtoul(word, nullptr, 16);
    } else if (word[len - 1] == 'f') {
        node->kind = CFG_FLOAT;
        node->value.real = float_value(word);
    } else if (is_digit(word[0]) || (word[0] == '-' && is_digit(word[1]))) {
        node->kind = CFG_DECIMAL;
        node->value.number = decimal_value(word);
    } else if (word[0] == '~') {
        node->kind = CFG_DECIMAL;
        node->value.number = -1;
    } else {
        return -1;
    }
    node->name = scriplib_dup_string(name);
    return 0;
}

int32_t scriplib_load_file(const char* filename) {
    if (cfgopencount >= MAXCFGHANDLES || cfgnexthandle >= MAXCFGHANDLES) return -1;
    FILE* f = fopen(filename, "r");
    if (!f) return -1;
    loadingname = filename;
    cfgopencount++;
    cfgnoderec* root = scriplib_new_node();
    cfghandles[cfgnexthandle] = root;

    cfgnoderec* section = nullptr;
    cfgnoderec* lastsection = nullptr;   // the ends of the chains, so a long file loads in one pass
    cfgnoderec* lastentry = nullptr;
    char line[CFGLINECHARS + 1];
    for (;;) {
        memset(line, 0, sizeof line);
        if (!fgets(line, sizeof line, f)) break;
        if (line[0] == ';') continue;
        if (line[0] == '[') {
            cfgnoderec* s = scriplib_new_node();
            s->kind = CFG_SECTION;
            const char* close = strrchr(line + 1, ']');
            size_t n = close ? size_t(close - (line + 1)) : 0;
            s->name = static_cast<char*>(checked_alloc(n + 1));
            memcpy(s->name, line + 1, n);
            if (lastsection)
                lastsection->nextsibling = s;
            else
                root->firstchild = s;
            lastsection = section = s;
            lastentry = nullptr;
            continue;
        }
        if (!isalpha((unsigned char)line[0]) || !section) continue;
        cfgnoderec* e = scriplib_new_node();
        if (scriplib_parse_entry(line, e) < 0) {
            scriplib_free_node(e);
            continue;
        }
        if (lastentry)
            lastentry->nextsibling = e;
        else
            section->firstchild = e;
        lastentry = e;
    }
    fclose(f);
    loadingname = "setup line";
    return cfgnexthandle++;
}

void scriplib_read_string(int32_t handle, const char* section, const char* entry, char* dest, size_t destsize) {
    cfgnoderec* e = find_entry(handle, section, entry);
    if (!e || e->kind != CFG_TEXT || destsize == 0) return;
    snprintf(dest, destsize, "%s", e->value.text);
}

int32_t scriplib_read_number(int32_t handle, const char* section, const char* entry, int32_t* out) {
    cfgnoderec* e = find_entry(handle, section, entry);
    if (!e) return 0;
    if (e->kind == CFG_DECIMAL) *out = e->value.number;
    return 1;
}

void scriplib_write_string(const char* section, const char* entry, const char* text) {
    cfgnoderec* e = setup_entry(section, entry);
    if (!e) return;
    discard_value(e);
    e->kind = CFG_TEXT;
    e->value.text = scriplib_dup_string(text);
}

void scriplib_write_number(const char* section, const char* entry, int32_t value) {
    cfgnoderec* e = setup_entry(section, entry);
    if (!e) return;
    discard_value(e);
    e->kind = CFG_DECIMAL;
    e->value.number = value;
}

void scriplib_write_tree(const cfgnoderec* node, FILE* file) {
    for (; node; node = node->nextsibling) {
        write_node(node, file);
        if (node->firstchild) scriplib_write_tree(node->firstchild, file);
    }
}

void scriplib_format_float(float value, char* out, size_t outsize) {
    // Six decimals is the file's form; a value they would change (0.0000001,
    // 0.1234567) gets the decimals it needs, so writing never alters a setting.
    for (int decimals = 6; decimals <= 60; decimals++) {
        snprintf(out, outsize, "%.*f", decimals, (double)value);
        if (!std::isfinite(value) || (float)atof(out) == value) return;
    }
}
