// Received files move from HYDTEMP into the inbound directories; an older
// file of the same name keeps its data under a new last character.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bridge_test_support.h"

namespace {

class Inbound : public BridgeTree {
protected:
    // Names in a directory of the tree, sorted.
    std::vector<std::string> Names(const std::string& dir) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Host(dir))) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

using NameList = std::vector<std::string>;

TEST_F(Inbound, PlacesMailAndFilesAndCleansUp) {
    Write("XP/HYDTEMP/ABCD0001.TU0", "bundle");
    Write("XP/HYDTEMP/ABCD0002.PKT", "packet");
    Write("XP/HYDTEMP/README.TXT", "readme");
    Write("XP/HYDTEMP/NODOT", "nodot");
    Write("XP/QUORVIX.PAR", "C:\\OUT\\X.PKT\r\n");
    std::filesystem::create_directories(Host("XP/MAIL"));
    std::filesystem::create_directories(Host("XP/FILES"));
    bridge.MailInbound = "C:\\XP\\MAIL\\";
    bridge.FileInbound = "FILES\\";
    PlaceInboundFiles(bridge);
    EXPECT_EQ(IoErrorLatch, 0);
    EXPECT_EQ(Names("XP/MAIL"), (NameList{"ABCD0001.TU0", "ABCD0002.PKT"}));
    EXPECT_EQ(Names("XP/FILES"), (NameList{"NODOT", "README.TXT"}));
    EXPECT_EQ(Read("XP/MAIL/ABCD0002.PKT"), "packet");
    EXPECT_FALSE(Exists("XP/HYDTEMP"));
    EXPECT_FALSE(Exists("XP/QUORVIX.PAR"));
}

TEST_F(Inbound, WithoutDirectoriesFilesMoveIntoTheCurrentDirectory) {
    Write("XP/HYDTEMP/ABCD0001.MO0", "bundle");
    Write("XP/HYDTEMP/FILE.ZIP", "zip");
    Write("XP/QUORVIX.PAR", "");
    PlaceInboundFiles(bridge);
    EXPECT_EQ(Read("XP/ABCD0001.MO0"), "bundle");
    EXPECT_EQ(Read("XP/FILE.ZIP"), "zip");
    EXPECT_FALSE(Exists("XP/HYDTEMP"));
}

TEST_F(Inbound, FailedReceptionStaysAndKeepsTheReceiveDirectory) {
    Write("XP/HYDTEMP/BAD-XFER.000", "partial");
    Write("XP/HYDTEMP/ABCD0002.PKT", "packet");
    Write("XP/QUORVIX.PAR", "");
    PlaceInboundFiles(bridge);
    EXPECT_EQ(IoErrorLatch, 0);
    EXPECT_EQ(Names("XP/HYDTEMP"), (NameList{"BAD-XFER.000"}));
    EXPECT_EQ(Read("XP/ABCD0002.PKT"), "packet");
    EXPECT_FALSE(Exists("XP/QUORVIX.PAR"));
}

TEST_F(Inbound, OlderFileTakesTheFirstFreeLastCharacter) {
    struct Case {
        std::string name;
        std::vector<std::string> taken; // besides Name itself
        std::string kept;               // where the older file goes
    } cases[] = {
        {"ABCD0002.PKT", {}, "ABCD0002.PK1"},
        {"ABCD0002.PKT", {"ABCD0002.PK1"}, "ABCD0002.PK2"},
        {"ABCD0002.PKT", {"ABCD0002.PK1", "ABCD0002.PK2", "ABCD0002.PK3", "ABCD0002.PK4", "ABCD0002.PK5",
                          "ABCD0002.PK6", "ABCD0002.PK7", "ABCD0002.PK8", "ABCD0002.PK9"},
         "ABCD0002.PKA"},
        // A last character that is a digit already is replaced the same way.
        {"ABCD0001.MO0", {}, "ABCD0001.MO1"},
        {"ABCD0001.MO1", {}, "ABCD0001.MO2"},
        {"README", {}, "READM1"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(Host("XP/IN"));
        Write("XP/HYDTEMP/" + c.name, "new");
        Write("XP/IN/" + c.name, "old");
        for (const std::string& name : c.taken) Write("XP/IN/" + name, "older");
        MoveInbound("*.*", "HYDTEMP\\", "IN\\", 0x27);
        EXPECT_EQ(IoErrorLatch, 0);
        EXPECT_EQ(Read("XP/IN/" + c.name), "new") << c.name;
        EXPECT_EQ(Read("XP/IN/" + c.kept), "old") << c.name;
        EXPECT_EQ(Names("XP/IN").size(), c.taken.size() + 2) << c.name;
    }
}

TEST_F(Inbound, AllThirtyFiveNamesTakenEndsWith99AndLosesNothing) {
    Write("XP/HYDTEMP/ABCD0002.PKT", "new");
    Write("XP/IN/ABCD0002.PKT", "old");
    // "T" is among the 35 and always taken, by the old file itself.
    for (char c : std::string("123456789ABCDEFGHIJKLMNOPQRSUVWXYZ")) {
        Write(std::string("XP/IN/ABCD0002.PK") + c, "older");
    }
    EXPECT_EXIT(MoveInbound("*.PKT", "HYDTEMP\\", "IN\\", 0x3F), testing::ExitedWithCode(99), "");
    EXPECT_EQ(Read("XP/HYDTEMP/ABCD0002.PKT"), "new");
    EXPECT_EQ(Read("XP/IN/ABCD0002.PKT"), "old");
    EXPECT_EQ(Names("XP/IN").size(), 35u);
}

TEST_F(Inbound, RefusedMoveEndsTheRunWithTheFileStillReceived) {
    // A directory in the way of the new name: the rename is refused (5).
    Write("XP/HYDTEMP/ABCD0002.PKT", "new");
    std::filesystem::create_directories(Host("XP/IN/ABCD0002.PKT"));
    EXPECT_STRICT_FAILURE(MoveInbound("*.PKT", "HYDTEMP\\", "IN\\", 0x3F), 5,
                          "Runtime error 005 at MoveInbound/rename HYDTEMP");
    EXPECT_EQ(Read("XP/HYDTEMP/ABCD0002.PKT"), "new");
}

TEST_F(Inbound, MissingSendListEndsWithError2BeforeAnythingMoves) {
    Write("XP/HYDTEMP/FILE.ZIP", "zip");
    EXPECT_STRICT_FAILURE(PlaceInboundFiles(bridge), 2, "Runtime error 002 at PlaceInboundFiles/delete quorvix.par");
    EXPECT_EQ(Read("XP/HYDTEMP/FILE.ZIP"), "zip");
}

TEST_F(Inbound, WithoutDirectoriesProgramsAndOurFilesStayInTheReceiveDirectory) {
    Write("XP/QUORVIX.EXE", "the bridge");
    Write("XP/ZMTEMP.LOG", "this batch's results");
    Write("XP/HYDTEMP/QUORVIX.EXE", "planted");
    Write("XP/HYDTEMP/ZMTEMP.LOG", "received");
    Write("XP/HYDTEMP/RUN.BAT", "received");
    Write("XP/HYDTEMP/README.TXT", "readme");
    Write("XP/QUORVIX.PAR", "");
    PlaceInboundFiles(bridge);
    EXPECT_EQ(Read("XP/QUORVIX.EXE"), "the bridge");
    EXPECT_EQ(Read("XP/ZMTEMP.LOG"), "this batch's results");
    EXPECT_EQ(Names("XP/HYDTEMP"), (NameList{"QUORVIX.EXE", "RUN.BAT", "ZMTEMP.LOG"}));
    EXPECT_EQ(Read("XP/README.TXT"), "readme");
    EXPECT_EQ(LogEntries(), "; [Quorvix] Log File|Left in HYDTEMP: QUORVIX.EXE|Left in HYDTEMP: RUN.BAT|"
                            "Left in HYDTEMP: ZMTEMP.LOG|");
    // With an inbound directory they move as any other file.
    bridge.FileInbound = "C:\\XP\\FILES\\";
    std::filesystem::create_directories(Host("XP/FILES"));
    Write("XP/QUORVIX.PAR", "");
    PlaceInboundFiles(bridge);
    EXPECT_EQ(Read("XP/FILES/QUORVIX.EXE"), "planted");
    EXPECT_FALSE(Exists("XP/HYDTEMP"));
}

TEST_F(Inbound, ReceivedFileNamedLikeTheSendListSurvives) {
    // No download directory: received files land beside quorvix.par.
    Write("XP/HYDTEMP/QUORVIX.PAR", "received");
    Write("XP/QUORVIX.PAR", "C:\\OUT\\X.PKT\r\n");
    PlaceInboundFiles(bridge);
    EXPECT_EQ(Read("XP/QUORVIX.PAR"), "received");
    EXPECT_FALSE(Exists("XP/QUORVIX.PA1"));
    EXPECT_FALSE(Exists("XP/HYDTEMP"));
}

} // namespace
