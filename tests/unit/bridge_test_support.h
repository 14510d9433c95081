// What the bridge's unit tests share: a run's arguments, a temporary drive C:
// with the bridge's working directory in it, and strict failures whose
// "Runtime error" message the death test can see.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <strings.h>
#include <vector>

#include "bridge/bridge.h"
#include "temp_tree.h"

// Starts the host backend again as if the mailer had given Arguments.
inline void StartWithArguments(const std::vector<std::string>& arguments) {
    static char name[] = "quorvix";
    std::vector<std::string> copies(arguments);
    std::vector<char*> argv{name};
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    HostPlatformStart(static_cast<int>(argv.size() - 1), argv.data());
}

// The console goes to standard output; a death test matches standard error.
#define EXPECT_STRICT_FAILURE(statement, code, pattern)                                   \
    EXPECT_EXIT(                                                                         \
        {                                                                                \
            dup2(STDERR_FILENO, STDOUT_FILENO);                                          \
            statement;                                                                   \
        },                                                                               \
        testing::ExitedWithCode(code), pattern)

// A drive C: whose working directory is C:\XP, CrossPoint's directory, with
// the activity log in it and a fresh BridgeRecord.
class BridgeTree : public TempTree {
protected:
    void SetUp() override {
        TempTree::SetUp();
        std::filesystem::create_directories(Host("XP"));
        std::filesystem::current_path(Host("XP"));
        Restart();
        LogFileName = "C:\\XP\\QUORVIX.LOG";
        LogPrefix = "[Quorvix] "; // as StartUp sets it
        IoResult();
        bridge = BridgeRecord{};
    }
    void TearDown() override {
        LogFileName = "";
        TempTree::TearDown();
    }
    // DOS names are found without regard to case, and a file the bridge
    // creates has the case it was given: these look a name up the same way.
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

    // The activity log without its date and time stamps, lines joined by "|".
    std::string LogEntries(const std::string& log = "XP/QUORVIX.LOG") const {
        std::string text = Read(log);
        std::string entries;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find("\r\n", start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            // "MM-DD-YY HH:MM:SS " in front of every entry but the header.
            if (line.size() > 18 && line[2] == '-' && line[11] == ':') line = line.substr(18);
            entries += line + "|";
            start = end + 2;
        }
        return entries;
    }

    BridgeRecord bridge;
};

// Lines of a file in CR LF text, the last line end included.
inline std::string CrLfLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}
