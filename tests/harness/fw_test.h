// Test fixture: every test runs in a fresh temporary working directory, so
// the EEPROM image file starts absent.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "harness.h"

class FwTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        old_dir_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "k720-test-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        ASSERT_NE(made, nullptr);
        dir_ = made;
        std::filesystem::current_path(dir_);
    }

    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::current_path(old_dir_, ec);
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir_, ec);
    }

    std::filesystem::path dir_;
    std::filesystem::path old_dir_;
};
