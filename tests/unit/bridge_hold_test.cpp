// Outgoing files that HydraCom did not confirm go into the hold; what it
// confirms of the hold leaves it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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

struct ListEntryCase {
    const char* line;
    const char* name;
};

// HydraCom reads a list line's first word, split at blanks and tabs,
// upper-cased, with ";" starting a comment.
const ListEntryCase ListEntryCases[] = {
    {"C:\\XP\\OUT\\00000002.MO0", "C:\\XP\\OUT\\00000002.MO0"},
    {"C:\\XP\\OUT\\00000002.MO0 ", "C:\\XP\\OUT\\00000002.MO0"},
    {" c:\\xp\\out\\notes.zip\t", "C:\\XP\\OUT\\NOTES.ZIP"},
    {"\t C:\\XP\\OUT\\A.PKT B.PKT", "C:\\XP\\OUT\\A.PKT"},
    {"QVX~HOLD\\1\\NOTES.ZIP ;3", "QVX~HOLD\\1\\NOTES.ZIP"},
    {"C:\\A.PKT;comment", "C:\\A.PKT"},
    {"; a comment", ""},
    {" \t ", ""},
};

class ListEntry : public testing::TestWithParam<ListEntryCase> {};

TEST_P(ListEntry, IsTheFirstWordInUpperCase) {
    EXPECT_EQ(std::string(ToCText(ListEntryName(GetParam().line)).chars), GetParam().name) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(Cases, ListEntry, testing::ValuesIn(ListEntryCases));

using Hold = BridgeTree;

std::string SentLine(const std::string& name) {
    return "H    640 38400 bps 9999 cps 0 errors     0 1024 " + name + " -1";
}

TEST_F(Hold, CopiesBeforeHydraComAndKeepsThoseOfWhatWasNotConfirmed) {
    // Three of the mailer's files, one listed with blanks around it, and a
    // held file; HydraCom confirms the third and the held one.
    Write("XP/OUT/A.PKT", "a");
    Write("XP/OUT/B.ZIP", "b");
    Write("XP/OUT/C.MO0", "c");
    Write("XP/QVX~HOLD/1/OLD.PKT", "old");
    Write("XP/QUORVIX.PAR", CrLfLines({"C:\\XP\\OUT\\A.PKT", " C:\\XP\\OUT\\B.ZIP\t", "C:\\XP\\OUT\\C.MO0",
                                       "QVX~HOLD\\1\\OLD.PKT ;2"}));
    SecureOutgoingFiles(bridge);
    EXPECT_EQ(Read("XP/QVX~HOLD/1/A.PKT"), "a");
    EXPECT_EQ(Read("XP/QVX~HOLD/1/B.ZIP"), "b");
    EXPECT_EQ(Read("XP/QVX~HOLD/1/C.MO0"), "c");
    EXPECT_EQ(Read("XP/QVX~HOLD.CPY"), CrLfLines({"QVX~HOLD\\1\\A.PKT", "QVX~HOLD\\1\\B.ZIP", "QVX~HOLD\\1\\C.MO0"}));
    Write("XP/QVX~TEMP.LOG", CrLfLines({SentLine("C:\\XP\\OUT\\C.MO0"), SentLine("QVX~HOLD\\1\\OLD.PKT")}));
    HoldUnsentFiles(bridge);
    EXPECT_EQ(IoErrorLatch, 0);
    EXPECT_FALSE(bridge.HoldFailed);
    EXPECT_EQ(LogEntries(), "; [Quorvix] Log File|"
                            "Held for the next session: C:\\XP\\OUT\\A.PKT as QVX~HOLD\\1\\A.PKT|"
                            "Held for the next session: C:\\XP\\OUT\\B.ZIP as QVX~HOLD\\1\\B.ZIP|"
                            "Delivered, deleted from the hold: QVX~HOLD\\1\\OLD.PKT|");
    EXPECT_FALSE(Exists("XP/QVX~HOLD/1/C.MO0"));
    EXPECT_FALSE(Exists("XP/QVX~HOLD/1/OLD.PKT"));
    EXPECT_FALSE(Exists("XP/QVX~HOLD.CPY"));
    // The mailer's files stay where they are: a file attach is the user's own.
    EXPECT_EQ(Read("XP/OUT/B.ZIP"), "b");
}

TEST_F(Hold, ACopyCarriesTheOriginalsDateAndTime) {
    Write("XP/OUT/NOTES.ZIP", "notes");
    auto stamp = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    std::filesystem::last_write_time(Host("XP/OUT/NOTES.ZIP"), stamp);
    Write("XP/QUORVIX.PAR", CrLfLines({"C:\\XP\\OUT\\NOTES.ZIP"}));
    SecureOutgoingFiles(bridge);
    auto original = std::filesystem::last_write_time(Host("XP/OUT/NOTES.ZIP"));
    auto copy = std::filesystem::last_write_time(Host("XP/QVX~HOLD/1/NOTES.ZIP"));
    // DOS keeps the time in two-second steps.
    EXPECT_LE(std::chrono::abs(copy - original), std::chrono::seconds(2));
}

TEST_F(Hold, WithoutAResultLogEverythingIsHeldAndNothingLeavesTheHold) {
    // HydraCom that never ran confirms nothing.
    Write("XP/OUT/00000002.MO0", "bundle");
    Write("XP/QVX~HOLD/1/00000001.MO0", "held");
    Write("XP/QUORVIX.PAR", CrLfLines({"C:\\XP\\OUT\\00000002.MO0", "QVX~HOLD\\1\\00000001.MO0 ;1"}));
    SecureOutgoingFiles(bridge);
    HoldUnsentFiles(bridge);
    EXPECT_EQ(IoErrorLatch, 0);
    EXPECT_FALSE(bridge.HoldFailed);
    EXPECT_EQ(Read("XP/QVX~HOLD/1/00000002.MO0"), "bundle");
    EXPECT_EQ(Read("XP/QVX~HOLD/1/00000001.MO0"), "held");
    EXPECT_EQ(Read("XP/OUT/00000002.MO0"), "bundle");
    EXPECT_TRUE(Exists("XP/QUORVIX.PAR"));
}

TEST_F(Hold, AMissingFileCannotBeHeld) {
    std::filesystem::create_directories(Host("XP/OUT"));
    Write("XP/QUORVIX.PAR", CrLfLines({"C:\\XP\\OUT\\GONE.PKT", "C:\\XP\\OUT\\"}));
    SecureOutgoingFiles(bridge);
    Write("XP/QVX~TEMP.LOG", "");
    HoldUnsentFiles(bridge);
    EXPECT_TRUE(bridge.HoldFailed);
    EXPECT_EQ(LogEntries(), "; [Quorvix] Log File|"
                            "Error: neither sent nor held: C:\\XP\\OUT\\GONE.PKT (error 2)|"
                            "Error: neither sent nor held: C:\\XP\\OUT\\ (error 80)|");
    EXPECT_FALSE(Exists("XP/QVX~HOLD.$$$"));
    EXPECT_FALSE(Exists("XP/QVX~HOLD"));
    bridge.ProtocolStatus = 0;
    EXPECT_EXIT(FinishRun(bridge), testing::ExitedWithCode(96), "");
}

TEST_F(Hold, OffersCountOnlyWhenHydraComCouldReachTheFiles) {
    // A held file offered for the third time; the index says two.
    for (uint16_t status : {1, 0}) {
        SCOPED_TRACE(status);
        Write("XP/QVX~HOLD/1/NOTES.ZIP", "notes");
        Write("XP/QVX~HOLD.LST", CrLfLines({"1\\NOTES.ZIP 2"}));
        Write("XP/QUORVIX.PAR", "");
        std::filesystem::remove(Host("XP/QUORVIX.LOG"));
        OfferHeldFiles(bridge);
        EXPECT_EQ(Read("XP/QUORVIX.PAR"), CrLfLines({"QVX~HOLD\\1\\NOTES.ZIP ;3"}));
        bridge.ProtocolStatus = status;
        HoldUnsentFiles(bridge);
        EXPECT_EQ(Read("XP/QVX~HOLD.LST"), CrLfLines({status == 0 ? "1\\NOTES.ZIP 3" : "1\\NOTES.ZIP 2"}));
        EXPECT_FALSE(Exists("XP/QVX~HOLD.CNT"));
        EXPECT_EQ(LogEntries(), std::string("; [Quorvix] Log File|"
                                            "Offered again (3 of 5): QVX~HOLD\\1\\NOTES.ZIP|"
                                            "Still held: QVX~HOLD\\1\\NOTES.ZIP (offered ") +
                                    (status == 0 ? "3" : "2") + " of 5)|");
    }
}

TEST_F(Hold, ABatchThatNeverCameBackIsSettledByTheNextRunWithTheLogItLeft) {
    // Batch #2 copied both files and offered a held one, HydraCom sent the
    // first and the held one, and then our memory could not come back.
    Write("XP/OUT/A.PKT", "a");
    Write("XP/OUT/B.ZIP", "b");
    Write("XP/QVX~HOLD/1/OLD.PKT", "old");
    Write("XP/QVX~HOLD.LST", CrLfLines({"1\\OLD.PKT 1"}));
    Write("XP/QUORVIX.PAR", CrLfLines({"C:\\XP\\OUT\\A.PKT", "C:\\XP\\OUT\\B.ZIP"}));
    bridge.FirstBatch = false;
    OfferHeldFiles(bridge);
    SecureOutgoingFiles(bridge);
    Write("XP/QVX~TEMP.LOG", CrLfLines({SentLine("C:\\XP\\OUT\\A.PKT"), SentLine("QVX~HOLD\\1\\OLD.PKT")}));
    // The mailer deletes its files; the next run starts.
    std::filesystem::remove(Host("XP/OUT/A.PKT"));
    std::filesystem::remove(Host("XP/OUT/B.ZIP"));
    std::filesystem::remove(Host("XP/QUORVIX.LOG"));
    bridge = BridgeRecord{};
    bridge.FirstBatch = true;
    SettleInterruptedHold(bridge);
    DiscardStaleResultLog();
    EXPECT_FALSE(bridge.HoldFailed);
    EXPECT_EQ(LogEntries(), "; [Quorvix] Log File|"
                            "Settling the hold of an unfinished batch #2|"
                            "Held for the next session: C:\\XP\\OUT\\B.ZIP as QVX~HOLD\\1\\B.ZIP|"
                            "Delivered, deleted from the hold: QVX~HOLD\\1\\OLD.PKT|"
                            "Deleted qvx~temp.log, left by an earlier run|");
    EXPECT_EQ(Read("XP/QVX~HOLD/1/B.ZIP"), "b");
    EXPECT_FALSE(Exists("XP/QVX~HOLD/1/A.PKT"));
    EXPECT_FALSE(Exists("XP/QVX~HOLD/1/OLD.PKT"));
    EXPECT_FALSE(Exists("XP/QVX~HOLD.CPY"));
    EXPECT_FALSE(Exists("XP/QVX~TEMP.LOG"));
    // The session broke off: its offer does not count.
    EXPECT_EQ(Read("XP/QVX~HOLD.LST"), CrLfLines({"1\\OLD.PKT 1"}));
    // Nothing is left to settle.
    std::filesystem::remove(Host("XP/QUORVIX.LOG"));
    SettleInterruptedHold(bridge);
    EXPECT_FALSE(Exists("XP/QUORVIX.LOG"));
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
