// A temporary directory that the host backend sees as drive C:, with the
// working directory in it, for tests that touch files.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <strings.h>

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
    // DOS names are found without regard to case, and a file the programs
    // create has the case it was given: this looks a name up the same way.
    std::filesystem::path Host(const std::string& relative) const {
        std::filesystem::path path = root_;
        for (const auto& part : std::filesystem::path(relative)) {
            std::filesystem::path next = path / part;
            if (!std::filesystem::exists(next) && std::filesystem::is_directory(path)) {
                for (const auto& entry : std::filesystem::directory_iterator(path)) {
                    if (strcasecmp(entry.path().filename().c_str(), part.c_str()) == 0) next = entry.path();
                }
            }
            path = next;
        }
        return path;
    }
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

inline std::string Str(TextArg text) {
    return std::string(text.chars, text.length);
}
