// Configuration text library: reads a sectioned text file of "Name = value"
// lines into a tree kept under a small handle, answers look-ups, lets the
// setup file change and add values, and writes a tree back as text.
// Callers: the setup file (load at start-up, write at exit) and program entry
// (one early look-up). Cost: one pass over the file; look-ups walk the tree.
//
// Text format, as read (every line judged by its first character, in pieces
// of at most 127 characters):
//   ';' comment   '[' section header (name up to the last ']')
//   a letter: "Name = value" inside a section; anything else is ignored.
// Value words: "0x.." hexadecimal, a quoted text (one or two), "..f" float,
// a digit or "-digit" decimal, '~' -1; anything else drops the line.
// Nothing is merged: duplicate sections and entries are kept, look-ups find
// the first, names compare byte for byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

inline constexpr int32_t MAXCFGHANDLES = 5;       // trees loaded at once, and handle numbers ever given
inline constexpr int32_t CFGLINECHARS = 127;      // a longer line is read as several pieces
inline constexpr size_t CFGWORDLEN = CFGLINECHARS + 1;

// Node kinds.
inline constexpr int32_t CFG_ROOT = 0, CFG_SECTION = 1, CFG_TEXT = 2, CFG_TWOTEXTS = 3, CFG_HEX = 4,
                         CFG_DECIMAL = 5, CFG_FLOAT = 6;

// One node of a tree (in memory only, never stored). Names and texts are owned.
struct cfgnoderec {
    cfgnoderec* firstchild;    // sections under the root, entries under their section
    cfgnoderec* nextsibling;
    char* name;                // null for the root
    int32_t kind;
    union {
        char* text;            // kinds 2 and 3: the (first) text
        int32_t number;        // kinds 4 and 5
        float real;            // kind 6
    } value;
    char* text2;               // kind 3 only
};

// Program state: a tree lives from its load until its user frees it.
extern cfgnoderec* cfghandles[MAXCFGHANDLES];
extern int32_t cfgnexthandle;   // only counts up: a handle number is never given twice
extern int32_t cfgopencount;

// Handle 0..4, or -1 when five trees are open, every handle number was given
// out, or the file does not open for reading.
int32_t scriplib_load_file(const char* filename);
// Copies a text entry (kind 2) into dest, cut to destsize - 1 characters;
// dest is left alone for a missing handle, section or entry or another kind.
void scriplib_read_string(int32_t handle, const char* section, const char* entry, char* dest, size_t destsize);
// 1 when the entry exists (any kind), else 0; *out is written only for a
// decimal entry, so a caller's default survives every other case.
int32_t scriplib_read_number(int32_t handle, const char* section, const char* entry, int32_t* out);
// Both act on the setup file's tree (`setuphandle`); a missing section or
// entry is appended at the end. The entry takes the kind of what is written.
void scriplib_write_string(const char* section, const char* entry, const char* text);
void scriplib_write_number(const char* section, const char* entry, int32_t value);
// Writes the node, its descendants and its following siblings as text.
void scriplib_write_tree(const cfgnoderec* node, FILE* file);
// Frees the node, its descendants and its following siblings.
void scriplib_free_node(cfgnoderec* node);
// What each user does when done with a tree: frees it, empties its slot (so a
// stale handle finds nothing) and lowers the open count. The handle number is
// not given out again.
void scriplib_free_handle(int32_t handle);
// For tests and the fuzzer: frees every tree and starts the handle numbers again.
void scriplib_reset();

cfgnoderec* scriplib_find_child(cfgnoderec* node, const char* name);
cfgnoderec* scriplib_new_node();
void scriplib_append_sibling(cfgnoderec* node, cfgnoderec* sibling);
char* scriplib_dup_string(const char* text);
// Copies the word starting at pos (empty at the line's end; cut to wordsize -
// 1 characters) and returns the position after the white space that follows it.
size_t scriplib_next_word(const char* line, char* word, size_t wordsize, size_t pos);
// Fills name, kind and value from an entry line: 0, or -1 when the line is dropped.
int32_t scriplib_parse_entry(const char* line, cfgnoderec* node);
// The text of a float entry as written: "%f" (six decimals), with more
// decimals only when six would not read back as the same value.
void scriplib_format_float(float value, char* out, size_t outsize);
