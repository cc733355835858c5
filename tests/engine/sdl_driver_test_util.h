// Helpers shared by the display driver tests: captured console output, a
// private temporary folder, and reading the driver log back.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine_hooks.h"

namespace drivertest {
inline std::string& console_text() {
    static std::string text;
    return text;
}
inline void capture_console() {
    engine_hooks h{};
    h.log = [](const char* t) { console_text() += t; };
    engine_set_hooks(h);
    console_text().clear();
}
// Death tests match the standard error stream; the default fatal exit prints
// to standard output.
inline void fatal_to_stderr() {
    engine_hooks h{};
    h.fatal = [](int code, const char* text) {
        fputs(text, stderr);
        fflush(stderr);
        _exit(code);
    };
    engine_set_hooks(h);
}
inline std::filesystem::path temp_dir(const char* name) {
    auto dir = std::filesystem::temp_directory_path() /
               (std::string("vask_") + name + "_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}
inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
inline bool contains(const std::string& hay, const std::string& needle) {
    return hay.find(needle) != std::string::npos;
}
}  // namespace drivertest
