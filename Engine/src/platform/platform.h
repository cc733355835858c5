// Platform layer: the only place that includes system headers for the clock,
// sleeping, console key reads and file-system lookups. Everything else in the
// program calls these plain functions.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- clock -----------------------------------------------------------------
// High-resolution counter in nanoseconds. Tests replace the source with a
// virtual clock so tic counts are exact.
using plat_clock_fn = uint64_t (*)();
uint64_t plat_counter_ns();
inline constexpr uint64_t plat_counter_frequency = 1000000000ull;
void plat_set_clock_source(plat_clock_fn fn);   // nullptr restores the real clock
void plat_sleep_ms(uint32_t ms);                // honours the virtual clock: advances it instead
using plat_sleep_fn = void (*)(uint32_t ms);
void plat_set_sleep_hook(plat_sleep_fn fn);     // nullptr restores nanosleep

// ---- console ---------------------------------------------------------------
// One key from standard input without echo on a terminal; one byte on a pipe.
// Returns -1 at end of input (standard input closed): callers must take that
// as a refusal and never loop on it. SIGINT or SIGTERM while it waits ends the
// program at once, by that signal (the terminal restored first), whatever
// handler the program installed; a signal the program ignores stays ignored.
int plat_console_getkey();
bool plat_console_is_terminal();   // standard input is a terminal

// One answer to a console question: keys until one of the bytes in `accepted`.
// On a terminal other keys are ignored; on standard input that is no terminal
// (a pipe or a file) every byte is an answer, so one that is not accepted is a
// refusal (a repeating pipe cannot keep the question asking for ever).
// `refused` receives the byte of an invalid answer. `getkey` replaces the
// console (tests, the script compiler's key source) and counts as a terminal.
inline constexpr int PLAT_ANSWER_END = -1;       // end of input
inline constexpr int PLAT_ANSWER_INVALID = -2;   // a byte that is no valid answer, not on a terminal
int plat_console_answer(const char* accepted, int* refused = nullptr, int (*getkey)() = nullptr);

// ---- files -----------------------------------------------------------------
std::string plat_join_path(std::string_view dir, std::string_view name);
// Finds a loose file: the exact name first, then a case-insensitive match of
// the last path component in its folder. Returns the path to open, or "".
std::string plat_find_file_nocase(std::string_view path);
// Case-insensitive search of a folder for names that start with `prefix` and
// end with `suffix` (e.g. "vask3d", ".grp"). Sorted by name for a stable order.
std::vector<std::string> plat_find_matching(std::string_view dir, std::string_view prefix,
                                            std::string_view suffix);
bool plat_file_exists_rw(std::string_view path);   // exists with read and write access
int64_t plat_file_size(std::string_view path);      // -1 when missing
std::string plat_os_description();                  // "Linux 6.1.0 x86_64"
