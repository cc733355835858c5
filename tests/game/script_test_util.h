// Shared helpers of the script compiler tests: log capture, compiling a text
// written with LF line ends as a CR LF file, and reading back the code.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine_hooks.h"
#include "script/script_compiler.h"
#include "script/script_data.h"

namespace scripttest {

inline std::string logged;
inline void capture_log(const char* text) { logged += text; }
[[noreturn]] inline void fatal_to_stderr(int code, const char* text) {
    fputs(text, stderr);
    exit(code);
}

// Script files end their lines with CR LF.
inline std::string crlf(const std::string& lf) {
    std::string out;
    for (char c : lf) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

inline int compile(const std::string& lftext) { return compile_script_text("TEST.CON", crlf(lftext), 0); }

// Code words from word 1 up to the end position in word 0.
inline std::vector<int32_t> code() {
    return std::vector<int32_t>(scriptcode + 1, scriptcode + (scriptcode[0] > 0 ? scriptcode[0] : 1));
}

inline std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (int i = 0; i < scriptdiagcount && i < MAXSCRIPTDIAGS; i++) out.push_back(scriptdiags[i].text);
    return out;
}

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        logged.clear();
        engine_hooks h{};
        h.log = capture_log;
        h.fatal = fatal_to_stderr;
        engine_set_hooks(h);
        set_script_file_reader(nullptr);
        set_script_key_reader(nullptr);
        reset_script_data();   // as at program start
    }
    void TearDown() override {
        set_script_file_reader(nullptr);
        set_script_key_reader(nullptr);
        engine_reset_hooks();
    }
};

}  // namespace scripttest
