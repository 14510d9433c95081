// Outgoing files that HydraCom did not confirm go into the hold; what it
// confirms of the hold leaves it.
#include <gtest/gtest.h>

#include <string>

#include "bridge_test_support.h"

namespace {

struct ConfirmationCase {
    const char* line;
    bool confirms;
};

// The entry every case asks about.
constexpr const char* Entry = "C:\\XP\\OUT\\00000002.MO0";

const ConfirmationCase ConfirmationCases[] = {
    // HydraCom 1.00, the path upper-cased; an older HydraCom; any case of the entry.
    {"H    640 38400 bps 9999 cps 0 errors     0 1024 C:\\XP\\OUT\\00000002.MO0 -1", true},
    {"h    640 38400 bps 9999 cps 0 errors     0 1024 C:\\XP\\OUT\\00000002.MO0 -1", true},
    {"H    640 38400 bps 9999 cps 0 errors     0 1024 c:\\xp\\out\\00000002.mo0 -1", true},
    // A failure letter, a leading blank, another path, the bare name of a received file.
    {"X    640 38400 bps 9999 cps 0 errors     0 1024 C:\\XP\\OUT\\00000002.MO0 -1", false},
    {" H   640 38400 bps 9999 cps 0 errors     0 1024 C:\\XP\\OUT\\00000002.MO0 -1", false},
    {"H    640 38400 bps 9999 cps 0 errors     0 1024 C:\\XP\\OUT\\00000002.MO01 -1", false},
    {"H    640 38400 bps 9999 cps 0 errors     0 1024 00000002.MO0 -1", false},
    // The name in another word, and lines too short to have an eleventh.
    {"H C:\\XP\\OUT\\00000002.MO0", false},
    {"H    640 38400 bps 9999 cps 0 errors     0 1024", false},
    {"", false},
};

class Confirmation : public testing::TestWithParam<ConfirmationCase> {};

TEST_P(Confirmation, NeedsAnHLineWithTheEntryAsItsEleventhWord) {
    EXPECT_EQ(ConfirmsSent(GetParam().line, Entry), GetParam().confirms) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(Cases, Confirmation, testing::ValuesIn(ConfirmationCases));

TEST(HeldEntry, IsAPathInTheHoldInAnyCase) {
    EXPECT_TRUE(IsHeldEntry("QVX~HOLD\\00000002.MO0"));
    EXPECT_TRUE(IsHeldEntry("qvx~hold\\x"));
    EXPECT_FALSE(IsHeldEntry("QVX~HOLD\\"));
    EXPECT_FALSE(IsHeldEntry("C:\\XP\\QVX~HOLD\\00000002.MO0"));
    EXPECT_FALSE(IsHeldEntry("QVX~HOLDX\\00000002.MO0"));
}

using Hold = BridgeTree;

TEST_F(Hold, WithoutAResultLogEverythingIsHeldAndNothingLeavesTheHold) {
    // HydraCom that never ran confirms nothing.
    Write("XP/OUT/00000002.MO0", "bundle");
    Write("XP/QVX~HOLD/00000001.MO0", "held");
    Write("XP/QUORVIX.PAR", CrLfLines({"C:\\XP\\OUT\\00000002.MO0", "QVX~HOLD\\00000001.MO0"}));
    HoldUnsentFiles(bridge);
    EXPECT_EQ(IoErrorLatch, 0);
    EXPECT_FALSE(bridge.HoldFailed);
    EXPECT_EQ(Read("XP/QVX~HOLD/00000002.MO0"), "bundle");
    EXPECT_EQ(Read("XP/QVX~HOLD/00000001.MO0"), "held");
    EXPECT_EQ(Read("XP/OUT/00000002.MO0"), "bundle");
    EXPECT_TRUE(Exists("XP/QUORVIX.PAR"));
}

TEST_F(Hold, AMissingFileCannotBeHeld) {
    std::filesystem::create_directories(Host("XP/OUT"));
    Write("XP/QUORVIX.PAR", CrLfLines({"C:\\XP\\OUT\\GONE.PKT", "C:\\XP\\OUT\\"}));
    Write("XP/QVX~TEMP.LOG", "");
    HoldUnsentFiles(bridge);
    EXPECT_TRUE(bridge.HoldFailed);
    EXPECT_EQ(LogEntries(), "; [Quorvix] Log File|"
                            "Error: neither sent nor held: C:\\XP\\OUT\\GONE.PKT (error 2)|"
                            "Error: neither sent nor held: C:\\XP\\OUT\\ (error 80)|");
    EXPECT_FALSE(Exists("XP/QVX~HOLD.$$$"));
    bridge.ProtocolStatus = 0;
    EXPECT_EXIT(FinishRun(bridge), testing::ExitedWithCode(96), "");
}

TEST_F(Hold, HeldFilesAreNotInTheZmodemLog) {
    // The mailer would take every line of batch #2 for a file received.
    Write("XP/QVX~TEMP.LOG", CrLfLines({
                                 "H    640 38400 bps 9999 cps 0 errors     0 1024 C:\\XP\\OUT\\00000002.MO0 -1",
                                 "H    800 38400 bps 9999 cps 0 errors     0 1024 QVX~HOLD\\00000001.MO0 -1",
                                 "X    800 38400 bps 9999 cps 0 errors     0 1024 qvx~hold\\00000003.MO0 -1",
                             }));
    Write("XP/XPTEMP.LOG", "");
    ConvertResultLog(bridge);
    std::string zmodem = Read("XP/ZMTEMP.LOG");
    EXPECT_NE(zmodem.find("00000002.MO0"), std::string::npos);
    EXPECT_EQ(zmodem.find("00000001"), std::string::npos);
    EXPECT_EQ(zmodem.find("00000003"), std::string::npos);
}

} // namespace
