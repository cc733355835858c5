// Test fixture: a game folder of its own per test (gamedir points at it) for
// generated data files, with the engine's log captured and input polls counted.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cache1d.h"
#include "engine_hooks.h"
#include "grpwriter.h"

class GameFolderTest : public testing::Test {
protected:
    std::filesystem::path dir;
    static inline std::string logged;
    static inline int polls = 0;

    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("vask_" + std::to_string(getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        snprintf(gamedir, sizeof gamedir, "%s", dir.string().c_str());
        engine_hooks h{};
        h.log = [](const char* text) { logged += text; };
        h.sample_input = [] { polls++; };
        engine_set_hooks(h);
        logged.clear();
        polls = 0;
    }
    void TearDown() override {
        gamedir[0] = 0;
        engine_reset_hooks();
        std::filesystem::remove_all(dir);
    }
    void put(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(write_file_bytes((dir / name).string(), bytes));
    }
};
