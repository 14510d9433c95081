// A temporary directory that the host backend sees as drive C:, with the
// working directory in it, for tests that touch files.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/host/host_platform.h"

class TempTree : public testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        char pattern[] = "/tmp/quorvix-unit-XXXXXX";
        root_ = mkdtemp(pattern);
        setenv("DOSDRIVE_C", root_.c_str(), 1);
        std::filesystem::current_path(root_);
        Restart();
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(root_);
        unsetenv("DOSDRIVE_C");
    }
    // Call after changing the environment or the working directory.
    void Restart() {
        static char name[] = "unit_tests";
        char* argv[] = {name, nullptr};
        HostPlatformStart(1, argv);
    }
    std::filesystem::path Host(const std::string& relative) const { return root_ / relative; }
    void Write(const std::string& relative, const std::string& bytes) const {
        std::filesystem::create_directories(Host(relative).parent_path());
        std::ofstream(Host(relative), std::ios::binary) << bytes;
    }
    std::string Read(const std::string& relative) const {
        std::ifstream in(Host(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(Host(relative)); }

    std::filesystem::path root_;
    std::filesystem::path previous_;
};

inline std::string Str(TextView text) {
    return std::string(text.chars, text.length);
}
