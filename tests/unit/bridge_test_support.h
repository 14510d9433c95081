// What the bridge's unit tests share: a run's arguments, a temporary drive C:
// with the bridge's working directory in it, and strict failures whose
// "Runtime error" message the death test can see.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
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
        StartActivityLog("C:\\XP\\QUORVIX.LOG"); // runtime errors go into it too
        LogPrefix = "[Quorvix] "; // as StartUp sets it
        IoResult();
        bridge = BridgeRecord{};
    }
    void TearDown() override {
        LogFileName = "";
        RuntimeErrorReport = nullptr;
        TempTree::TearDown();
    }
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
