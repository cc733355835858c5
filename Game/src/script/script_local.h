// Compiler internals shared by script_compiler.cpp (statements) and
// script_data.cpp (data keywords): the reading position, the word readers and
// the message counters. Not for use outside Game/src/script.
#pragma once
#include <cstdint>
#include <string_view>

extern int32_t compileline;   // line in the file being compiled, from 1

// ---- raw text ----
bool script_at_end();
int script_peek_char(int ahead = 0);   // byte at the reading position + ahead, -1 past the end
void script_next_char();               // one byte on, counting a line feed
void script_skip_spaces();             // skips ' ' only
void script_skip_to_line_end();        // stops at the line feed (not consumed) or the end

// ---- words ----
bool script_is_word_char(int c);
std::string_view script_read_word();   // skips separators (counting lines); "" at the end of the text
// peek_keyword: opcode of the next word without consuming it; -1 when it is
// no keyword, PEEK_END at the end of the text.
int peek_keyword();
inline constexpr int PEEK_END = -2;

enum scriptparam { PARAM_OK, PARAM_UNDEFINED, PARAM_END };
// The value of the next word (label, oldest first, or a decimal number),
// without appending it: read_parameter appends, data keywords only use it.
// Reports "Parameter '%s' is undefined." itself; the value is 0 then.
int read_value(int32_t* value, uint8_t* isaddress);

// ---- messages: fmt carries the line as its first %ld ----
[[gnu::format(printf, 1, 2)]] void script_error(const char* fmt, ...);
[[gnu::format(printf, 1, 2)]] void script_warning(const char* fmt, ...);

// Data keywords (script_data.cpp).
void compile_data_keyword(int op);
