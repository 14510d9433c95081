// What the installer does to CrossPoint's directory after "yes": older
// installations into the backup, the copies, revive.bat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "install/install.h"
#include "platform.h"
#include "temp_tree.h"

namespace {

// Names in upper case, as DOS sees them, with their contents.
using Files = std::map<std::string, std::string>;

// The lambda takes unsigned char because toupper is undefined for negative values other than EOF,
// which a signed char above 127 would give.
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The distribution lies in C:\ (the current directory), CrossPoint in C:\XP.
class InstallTree : public TempTree {
protected:
    // Install is global and outlives a test, so the directory and Removed are set afresh here. The
    // base SetUp must run first: Host builds its paths on the root_ made there.
    void SetUp() override {
        TempTree::SetUp();
        std::filesystem::create_directory(Host("XP"));
        Install.XpDir = "C:\\XP\\";
        Install.Removed = false;
        ForgetJournal();
        IoResult();
    }
    void Put(const Files& files, const std::string& dir = "XP") {
        for (const auto& [name, bytes] : files) Write(dir + "/" + name, bytes);
    }
    // The plain files of a directory; absent directory: empty.
    Files Contents(const std::string& dir) const {
        Files files;
        if (!std::filesystem::is_directory(Host(dir))) return files;
        for (const auto& entry : std::filesystem::directory_iterator(Host(dir))) {
            // Subdirectories are left out, so quorvix.old never shows up in the contents of XP.
            // The upper-case keys make comparisons independent of the case a file was created
            // with.
            if (entry.is_regular_file()) {
                files[Upper(entry.path().filename().string())] =
                    Read(dir + "/" + entry.path().filename().string());
            }
        }
        return files;
    }
    // XP itself must exist, or the directory iterator throws. A plain file named quorvix.old does
    // not count as a backup.
    bool BackupExists() const {
        for (const auto& entry : std::filesystem::directory_iterator(Host("XP"))) {
            if (entry.is_directory() && Upper(entry.path().filename().string()) == "QUORVIX.OLD") return true;
        }
        return false;
    }
    // Gives the backup's path in the case it has on disk. If there is none, the fallback names an
    // absent directory, for which Contents returns an empty map.
    std::string BackupDir() const {
        for (const auto& entry : std::filesystem::directory_iterator(Host("XP"))) {
            if (Upper(entry.path().filename().string()) == "QUORVIX.OLD") {
                return "XP/" + entry.path().filename().string();
            }
        }
        return "XP/quorvix.old";
    }
};

// Programs of different sizes: the older one is always the smaller.
const std::string Small = "OLD-BRIDGE";
// 24 bytes against the 10 of Small. As the contents differ too, a comparison also shows which
// program ended up under which name.
const std::string Large = "CROSSPOINT-ZMODEM-DRIVER";

const char ActivatedFound[] = "Activated Quorvix found ...  Quorvix successfully removed.\r\n\r\n";
const char DeactivatedFound[] = "Deactivated Quorvix found ...  Quorvix successfully removed.\r\n\r\n";

// One starting directory and its expected split. A file may change its name on the way: in the
// active rows pdzm.exe ends up as zm.exe. The title also supplies the test's name, so titles must
// stay distinct in their letters and digits.
struct OlderCase {
    const char* title;
    Files before;
    Files after;  // left in CrossPoint's directory
    Files backup; // moved into quorvix.old
    const char* screen;
};

// Sizes decide between the rows. Active means hydra.flg with pdzm.exe larger than zm.exe;
// deactivated means zm.sav smaller than zm.exe; equal sizes match neither. In the fifth row the
// flag is there, but pdzm.exe has 10 bytes and zm.exe 24, so the first test fails; zm.sav with 10
// against 24 then passes the second, and pdzm.exe goes to the backup instead of replacing zm.exe.
const OlderCase OlderCases[] = {
    {"none",
     {{"XP.EXE", "xp"}, {"XP-FM.EXE", "mailer"}, {"ZM.EXE", Large}},
     {{"XP.EXE", "xp"}, {"XP-FM.EXE", "mailer"}, {"ZM.EXE", Large}},
     {},
     ""},
    {"active, complete",
     {{"HYDRA.FLG", "f"}, {"PDZM.EXE", Large}, {"ZM.EXE", Small}, {"XP-FM.EXE", "old mailer"},
      {"XP-FM.SAV", "mailer"}, {"QUOROFF.EXE", "off"}, {"SWITCH.BAT", "s"}, {"WHAT.BAT", "w"},
      {"XP.EXE", "xp"}},
     {{"ZM.EXE", Large}, {"XP.EXE", "xp"}},
     {{"HYDRA.FLG", "f"}, {"ZM.EXE", Small}, {"XP-FM.EXE", "old mailer"}, {"XP-FM.SAV", "mailer"},
      {"QUOROFF.EXE", "off"}, {"SWITCH.BAT", "s"}, {"WHAT.BAT", "w"}},
     ActivatedFound},
    {"active, without xp-fm.sav and quoroff.exe",
     {{"HYDRA.FLG", "f"}, {"PDZM.EXE", Large}, {"ZM.EXE", Small}, {"XP-FM.EXE", "old mailer"}},
     {{"ZM.EXE", Large}},
     {{"HYDRA.FLG", "f"}, {"ZM.EXE", Small}, {"XP-FM.EXE", "old mailer"}},
     ActivatedFound},
    {"flag and drivers of equal size: nothing",
     {{"HYDRA.FLG", "f"}, {"PDZM.EXE", Large}, {"ZM.EXE", Large}, {"XP-FM.EXE", "mailer"}},
     {{"HYDRA.FLG", "f"}, {"PDZM.EXE", Large}, {"ZM.EXE", Large}, {"XP-FM.EXE", "mailer"}},
     {},
     ""},
    {"flag with zm.exe the larger: the deactivated test decides",
     {{"HYDRA.FLG", "f"}, {"PDZM.EXE", Small}, {"ZM.EXE", Large}, {"ZM.SAV", Small},
      {"XP-FM.EXE", "mailer"}},
     {{"ZM.EXE", Large}},
     {{"HYDRA.FLG", "f"}, {"PDZM.EXE", Small}, {"ZM.SAV", Small}, {"XP-FM.EXE", "mailer"}},
     DeactivatedFound},
    {"deactivated, complete",
     {{"ZM.SAV", Small}, {"ZM.EXE", Large}, {"XP-FM.SAV", "mailer"}, {"QUOROFF.EXE", "off"},
      {"SWITCH.BAT", "s"}, {"WHAT.BAT", "w"}, {"XP-FM.EXE", "old mailer"}, {"XPOINT.CFG", "cfg"}},
     {{"ZM.EXE", Large}, {"XPOINT.CFG", "cfg"}},
     {{"ZM.SAV", Small}, {"XP-FM.SAV", "mailer"}, {"QUOROFF.EXE", "off"}, {"SWITCH.BAT", "s"},
      {"WHAT.BAT", "w"}, {"XP-FM.EXE", "old mailer"}},
     DeactivatedFound},
    {"parked program of equal size: nothing",
     {{"ZM.SAV", Large}, {"ZM.EXE", Large}, {"QUOROFF.EXE", "off"}},
     {{"ZM.SAV", Large}, {"ZM.EXE", Large}, {"QUOROFF.EXE", "off"}},
     {},
     ""},
    {"parked program the larger: nothing",
     {{"ZM.SAV", Large}, {"ZM.EXE", Small}},
     {{"ZM.SAV", Large}, {"ZM.EXE", Small}},
     {},
     ""},
};

// GoogleTest finds this through the namespace of OlderCase, so it must stay beside the struct.
// Failure messages then show the title, not the bytes of the object.
void PrintTo(const OlderCase& c, std::ostream* os) {
    *os << c.title;
}

// The moves of an older installation, planned and made.
bool MoveOlder(OlderKind kind) {
    // The plan is an argument, so it is complete before RemoveOlderInstallations starts and is
    // drawn up from the untouched directory.
    return RemoveOlderInstallations(kind, PlanOlderMoves(kind));
}

class OlderInstallations : public InstallTree, public testing::WithParamInterface<OlderCase> {};

TEST_P(OlderInstallations, AreRecognisedAndMovedToTheBackup) {
    const OlderCase& c = GetParam();
    Put(c.before);
    // MoveOlder runs the moves alone, so the backup directory is prepared here. It also lets the
    // rows that move nothing pass the check that a backup exists, with empty contents.
    std::filesystem::create_directory(Host("XP/QUORVIX.OLD"));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(MoveOlder(FindOlderInstallation()));
    std::string screen = testing::internal::GetCapturedStdout();
    EXPECT_EQ(IoErrorLatch, 0);
    EXPECT_EQ(screen, c.screen);
    // Removed must be set exactly when the row expects files in the backup.
    EXPECT_EQ(Install.Removed, !c.backup.empty());
    EXPECT_EQ(Contents("XP"), c.after);
    ASSERT_TRUE(BackupExists());
    EXPECT_EQ(Contents(BackupDir()), c.backup);
}

INSTANTIATE_TEST_SUITE_P(Cases, OlderInstallations, testing::ValuesIn(OlderCases),
                         [](const testing::TestParamInfo<OlderCase>& info) {
                             std::string name;
                             // Parameter names may hold only letters, digits and underscores, so
                             // the rest is dropped: "active, complete" becomes "activecomplete".
                             // Two titles reduced to the same name would be rejected as
                             // duplicates.
                             for (const char* p = info.param.title; *p; ++p) {
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             }
                             return name;
                         });

// The earlier file shares no name with the planned moves, so the moves go ahead and must leave it
// in place.
TEST_F(InstallTree, AnExistingBackupDirectoryIsReused) {
    std::filesystem::create_directory(Host("XP/QUORVIX.OLD"));
    Write("XP/QUORVIX.OLD/EARLIER.TXT", "kept");
    Put({{"HYDRA.FLG", "f"}, {"PDZM.EXE", Large}, {"ZM.EXE", Small}});
    testing::internal::CaptureStdout();
    MoveOlder(FindOlderInstallation());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), ActivatedFound);
    EXPECT_EQ(IoErrorLatch, 0);
    EXPECT_EQ(Contents("XP/QUORVIX.OLD"), (Files{{"EARLIER.TXT", "kept"}, {"HYDRA.FLG", "f"}, {"ZM.EXE", Small}}));
    EXPECT_EQ(Contents("XP"), (Files{{"ZM.EXE", Large}}));
}

// The child's output goes to a file, so that the parent can read it.
#define RUN_TO_EXIT(statement, code)                                        \
    EXPECT_EXIT(                                                            \
        {                                                                   \
            freopen(Host("SCREEN.TXT").c_str(), "w", stdout);               \
            statement;                                                      \
        },                                                                  \
        testing::ExitedWithCode(code), "")

TEST_F(InstallTree, AMoveTheBackupWouldRefuseIsFoundBeforeAnythingMoves) {
    // zm.sav of an earlier run is still in the backup: DOS would refuse the move.
    std::filesystem::create_directory(Host("XP/QUORVIX.OLD"));
    Write("XP/QUORVIX.OLD/ZM.SAV", "earlier");
    Put({{"ZM.SAV", Small}, {"ZM.EXE", Large}, {"XP-FM.SAV", "mailer"}, {"XP-FM.EXE", "old mailer"}});
    testing::internal::CaptureStdout();
    EXPECT_FALSE(NothingInTheWay(FindOlderInstallation()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: C:\\XP\\QUORVIX.OLD\\ already holds ZM.SAV from an earlier installation.\r\n"
              "Move it out of QUORVIX.OLD and run INSTALL again.\r\nNothing was changed.\r\n\r\n"
              "Installation aborted.\r\n");
    // Only zm.sav clashes, yet the other files of the plan must still be in place too: the check
    // comes before the first move, not between moves.
    EXPECT_EQ(Contents("XP"), (Files{{"ZM.SAV", Small}, {"ZM.EXE", Large}, {"XP-FM.SAV", "mailer"},
                                     {"XP-FM.EXE", "old mailer"}}));
    EXPECT_EQ(Contents("XP/QUORVIX.OLD"), (Files{{"ZM.SAV", "earlier"}}));
}

// FileSizeOf ends the process when the file cannot be opened, so it runs in a child. The exit code
// is the same number as the runtime error, 2. The child shares the directory tree, which is how
// its screen.txt can be read afterwards.
TEST_F(InstallTree, ASizeThatCannotBeTakenEndsTheInstaller) {
    RUN_TO_EXIT(FileSizeOf("C:\\XP\\NONE.EXE"), 2);
    EXPECT_EQ(Read("SCREEN.TXT"), "Runtime error 002 at FileSizeOf/open C:\\XP\\NONE.EXE.\r\n");
}

TEST_F(InstallTree, CopiesOfAnySizeArriveByteForByte) {
    // Besides the empty and the one-byte file, the sizes lie just below, at and just above 16384;
    // 65536 is four times that and no longer fits 16 bits, and 150001 leaves an odd remainder.
    for (size_t size : {0u, 1u, 16383u, 16384u, 16385u, 65536u, 150001u}) {
        std::string bytes(size, '\0');
        // The product alone would repeat every 256 bytes; adding i / 251 shifts it along the file.
        // Byte 0 is 0, byte 256 is 1 and byte 16384 is 65, so a block written twice or in the
        // wrong place shows up.
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919 + i / 251) & 0xFF);
        Write("QUORVIX.EXE", bytes);
        // These 57 bytes are longer than the 0 and 1 byte sources, so those rounds fail unless the
        // copy cuts the target off.
        Write("XP/QUORVIX.EXE", "an older, longer file that must not survive past the copy");
        testing::internal::CaptureStdout();
        EXPECT_EQ(CopyToTarget("QUORVIX.EXE", "C:\\XP\\QUORVIX.EXE"), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Copying QUORVIX.EXE\r\n");
        ASSERT_EQ(IoErrorLatch, 0) << size;
        // Comparing inside EXPECT_TRUE keeps a failure from printing up to 150001 bytes.
        EXPECT_TRUE(Read("XP/QUORVIX.EXE") == bytes) << "size " << size;
    }
}

// revive.bat as the installer must write it, byte for byte (the end-to-end
// tests compare with the same file).
std::string ReviveBatFixture() {
    // Binary mode keeps the line ends as they are. A file that cannot be opened yields an empty
    // string, not an error here, and then shows up as a mismatch in the test that uses it.
    std::ifstream file(QUORVIX_SOURCE_DIR "/tests/fixtures/install/REVIVE.BAT", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
// Read during static initialisation, before a fixture changes the working directory.
const std::string ReviveBat = ReviveBatFixture();

TEST_F(InstallTree, InstallFilesBacksUpTheMailerCopiesAndWritesReviveBat) {
    // With neither hydra.flg nor zm.sav there is no older installation, so just the mailer goes to
    // the backup. The old revive.bat is replaced without one, and its extra length would show if
    // the new text were written over its start.
    Put({{"XP.EXE", "xp"}, {"XP-FM.EXE", "crosspoint mailer"}, {"REVIVE.BAT", "an older script, longer than the new one" + std::string(2000, '.')}});
    Put({{"XP-FM.EXE", "hydra mailer"}, {"QUORVIX.EXE", "bridge"}}, ".");
    testing::internal::CaptureStdout();
    InstallFiles(FindOlderInstallation());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Copying xp-fm.exe\r\nCopying quorvix.exe\r\n\r\nInstallation complete.\r\n");
    EXPECT_EQ(IoErrorLatch, 0);
    // The whole directory is compared, so a temporary file left behind fails the test as well.
    EXPECT_EQ(Contents("XP"), (Files{{"XP.EXE", "xp"}, {"XP-FM.EXE", "hydra mailer"},
                                     {"QUORVIX.EXE", "bridge"}, {"REVIVE.BAT", ReviveBat}}));
    EXPECT_EQ(Contents(BackupDir()), (Files{{"XP-FM.EXE", "crosspoint mailer"}}));
}

TEST_F(InstallTree, DistributionFilesMustBeHereAndInstallNotInCrossPointsDirectory) {
    const std::string lookedIn = "INSTALL looks for XP-FM.EXE and QUORVIX.EXE in C:\\, where it was started.\r\n";
    struct Case {
        const char* title;
        Files here;
        std::string screen;
    } cases[] = {
        {"both", {{"XP-FM.EXE", "m"}, {"QUORVIX.EXE", "b"}}, ""},
        {"no mailer", {{"QUORVIX.EXE", "b"}}, "Error: xp-fm.exe not found.\r\n" + lookedIn + "\r\nInstallation aborted.\r\n"},
        {"no bridge", {{"XP-FM.EXE", "m"}}, "Error: quorvix.exe not found.\r\n" + lookedIn + "\r\nInstallation aborted.\r\n"},
    };
    for (const Case& c : cases) {
        // Clears the row before, whose files would otherwise hide a missing one. Removing a file
        // that is not there is no error.
        std::filesystem::remove(Host("XP-FM.EXE"));
        std::filesystem::remove(Host("QUORVIX.EXE"));
        Put(c.here, ".");
        testing::internal::CaptureStdout();
        bool present = DistributionPresent();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.screen) << c.title;
        EXPECT_EQ(present, c.screen.empty()) << c.title;
    }
    // Run from CrossPoint's directory, its xp-fm.exe is CrossPoint's own.
    testing::internal::CaptureStdout();
    // One capture spans both calls. The expected text is the refusal alone, so the accepted call
    // must print nothing.
    EXPECT_TRUE(StartedOutsideCrossPoint());
    std::filesystem::current_path(Host("XP"));
    Restart();
    EXPECT_FALSE(StartedOutsideCrossPoint());
    std::filesystem::current_path(root_);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: INSTALL was started in CrossPoint's directory C:\\XP\\ itself.\r\n"
              "Unpack the distribution into a directory of its own, put the Hydra-capable\r\n"
              "XP-FM.EXE beside INSTALL.EXE there, and run INSTALL in that directory.\r\n"
              "Nothing was changed.\r\n\r\nInstallation aborted.\r\n");
}

TEST_F(InstallTree, TheMailerMustNameTheBridgeWhereverTheNameFalls) {
    // The file is read in pieces of 512 bytes that overlap: a name across
    // the seam is found, in any case; a program that names only zm.exe is
    // CrossPoint's plain mailer.
    struct Case {
        // Offset of the name's first byte. The name has 11 characters: at 506 it covers bytes 506
        // to 516 and so crosses 512, at 1020 it covers 1020 to 1030 and crosses 1024.
        size_t at;
        std::string name;
        bool starts;
    } cases[] = {
        {0, "quorvix.exe", true},       {506, "quorvix.exe", true}, {511, "QuorVix.Exe", true},
        {1020, "QUORVIX.EXE", true},    {5000, "quorvix.exe", true}, {509, "zm.exe", false},
        {100, "quorvix.ex", false},     {600, "", false},
    };
    for (const Case& c : cases) {
        std::string bytes(c.at, 'M');
        bytes += c.name + std::string(700, '\0');
        Put({{"XP-FM.EXE", bytes}}, ".");
        testing::internal::CaptureStdout();
        EXPECT_EQ(MailerStartsQuorvix(), c.starts) << c.name << " at " << c.at;
        std::string screen = testing::internal::GetCapturedStdout();
        // Acceptance is silent and refusal must print something. The wording is checked just for
        // the zm.exe row.
        EXPECT_EQ(screen.empty(), c.starts) << screen;
        if (c.name == "zm.exe") {
            EXPECT_NE(screen.find("is CrossPoint's plain mailer"), std::string::npos) << screen;
        }
    }
}

TEST_F(InstallTree, AFileGoneBeforeItsCopyLeavesEverythingAsItWas) {
    Put({{"XP-FM.EXE", "crosspoint mailer"}});
    Put({{"XP-FM.EXE", "hydra mailer"}}, ".");
    // quorvix.exe is missing from C:\, which comes to light after the mailer has been copied. That
    // copy must not remain, and the old mailer must still have its name and contents.
    RUN_TO_EXIT(InstallFiles(FindOlderInstallation()), 2);
    EXPECT_EQ(Read("SCREEN.TXT"),
              "Copying xp-fm.exe\r\nError: quorvix.exe not found.\r\nNothing was changed.\r\n\r\n"
              "Installation aborted.\r\n\r\n");
    EXPECT_EQ(Contents("XP"), (Files{{"XP-FM.EXE", "crosspoint mailer"}}));
    EXPECT_FALSE(BackupExists());
}

TEST_F(InstallTree, AMoveThatFailsIsTakenBackWithEverythingBeforeIt) {
    // The last step fails: a directory has revive.bat's name. Every move of
    // the older installation and of the mailer goes back.
    std::filesystem::create_directories(Host("XP/REVIVE.BAT"));
    Put({{"ZM.SAV", Small}, {"ZM.EXE", Large}, {"XP-FM.SAV", "mailer"}, {"XP-FM.EXE", "old mailer"}});
    Put({{"XP-FM.EXE", "hydra mailer"}, {"QUORVIX.EXE", "bridge"}}, ".");
    // Contents skips directories, so the one named revive.bat is missing from this snapshot and
    // from the later one alike.
    Files before = Contents("XP");
    // The exit code is the DOS error of the failed move, 5, as printed in the message.
    RUN_TO_EXIT(InstallFiles(FindOlderInstallation()), 5);
    EXPECT_EQ(Read("SCREEN.TXT"),
              "Copying xp-fm.exe\r\nCopying quorvix.exe\r\n"
              "Deactivated Quorvix found ...  Quorvix successfully removed.\r\n\r\n"
              "Error: moving C:\\XP\\REVIVE.$$$ to C:\\XP\\REVIVE.BAT (DOS error 5).\r\n"
              "Nothing was changed.\r\n\r\nInstallation aborted.\r\n\r\n");
    // Equality covers both directions: the moved files are back under their old names, and neither
    // revive.$$$ nor the copied programs remain.
    EXPECT_EQ(Contents("XP"), before);
    // The run made the backup directory itself, so taking the moves back includes removing it.
    EXPECT_FALSE(BackupExists());
}

} // namespace
