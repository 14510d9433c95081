// Received files move from HYDTEMP into the inbound directories; an older
// file of the same name keeps its data under a new last character.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bridge_test_support.h"

namespace {

// The placement of batch #2 comes after HydraCom's result log and batch #1's
// xptemp.log have been found; zmtemp.log is written after it.
class Inbound : public BridgeTree {
protected:
    // Both logs are empty because the placement needs only their presence.
    // NothingMovesWithoutTheSendListOrTheResults removes each in turn and finds that no file has
    // moved.
    void SetUp() override {
        BridgeTree::SetUp();
        Write("XP/QVX~TEMP.LOG", "");
        Write("XP/XPTEMP.LOG", "");
    }
    // Names in a directory of the tree, sorted.
    std::vector<std::string> Names(const std::string& dir) const {
        // Subdirectories are listed as well as files. A directory that does not exist makes the
        // iterator throw, so tests that expect HYDTEMP to be gone ask Exists instead.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Host(dir))) {
            names.push_back(entry.path().filename().string());
        }
        // The iterator returns entries in no particular order; the sort lets callers compare with
        // a fixed list, which they must write sorted too.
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
    // The placement deletes this send list before it moves a file and stops if it is not there, so
    // each test that expects moves writes one first.
    Write("XP/QUORVIX.PAR", "C:\\OUT\\X.PKT\r\n");
    std::filesystem::create_directories(Host("XP/MAIL"));
    std::filesystem::create_directories(Host("XP/FILES"));
    bridge.MailInbound = "C:\\XP\\MAIL\\";
    // A relative directory counts from the current one, C:\XP, so these files are looked for in
    // XP/FILES below.
    bridge.FileInbound = "FILES\\";
    PlaceInboundFiles(bridge);
    EXPECT_EQ(IoErrorLatch, 0);
    EXPECT_EQ(Names("XP/MAIL"), (NameList{"ABCD0001.TU0", "ABCD0002.PKT"}));
    EXPECT_EQ(Names("XP/FILES"), (NameList{"NODOT", "README.TXT"}));
    EXPECT_EQ(Read("XP/MAIL/ABCD0002.PKT"), "packet");
    // HYDTEMP is removed only once it is empty, so this also shows that none of the four files was
    // left behind.
    EXPECT_FALSE(Exists("XP/HYDTEMP"));
    EXPECT_FALSE(Exists("XP/QUORVIX.PAR"));
}

// zmtemp.log names a received file under the directory the placement puts it
// in: both ask the one table of mail names. Every name the placement's tests
// use, and the edges of the masks: any case, a short extension, no dot.
TEST_F(Inbound, ZmodemLogAndPlacementAgreeOnWhatIsMail) {
    // In these cases an extension is mail when it is PKT in full, or starts with a weekday's two
    // letters with at most one character after them. So "X.TH" is mail while "X.PK" and "X.M" are
    // not, and "MONDAY.DOC" is judged by DOC, not by its first letters.
    struct Case {
        const char* name;
        bool mail;
    } cases[] = {
        {"ABCD0001.TU0", true},  {"ABCD0002.PKT", true},  {"ABCD0001.MO0", true},  {"ABCD0001.MO1", true},
        {"ABCD0003.PKT", true},  {"0000FFFE.SA1", true},  {"00000002.WEZ", true},  {"X.TH", true},
        {"abcd0004.fr3", true},  {"abcd0005.pkt", true},  {"ABCD0006.SU", true},   {"README.TXT", false},
        {"NODOT", false},        {"FILE.ZIP", false},      {"ABCD0002.PK1", false}, {"README", false},
        {"QUORVIX.EXE", false},  {"ZMTEMP.LOG", false},    {"NEWS.TXT", false},     {"TOOL.EXE", false},
        {"PKTDATA", false},      {"X.PK", false},          {"X.M", false},          {"MONDAY.DOC", false},
        {"X.OMO", false},        {"SUMMER", false},
    };
    std::filesystem::create_directories(Host("XP/MAIL"));
    std::filesystem::create_directories(Host("XP/FILES"));
    for (const Case& c : cases) Write(std::string("XP/HYDTEMP/") + c.name, c.name);
    Write("XP/QUORVIX.PAR", "");
    bridge.MailInbound = "C:\\XP\\MAIL\\";
    bridge.FileInbound = "C:\\XP\\FILES\\";
    PlaceInboundFiles(bridge);
    EXPECT_EQ(IoErrorLatch, 0);
    for (const Case& c : cases) {
        // This check ties IsMailName to the table. The next takes the expected directory from
        // IsMailName itself, so it fails if the placement sorts a name differently from the
        // function the log uses.
        EXPECT_EQ(IsMailName(c.name), c.mail) << c.name;
        EXPECT_TRUE(Exists(std::string(IsMailName(c.name) ? "XP/MAIL/" : "XP/FILES/") + c.name)) << c.name;
    }
    EXPECT_FALSE(Exists("XP/HYDTEMP"));
}

TEST_F(Inbound, WithoutDirectoriesFilesMoveIntoTheCurrentDirectory) {
    Write("XP/HYDTEMP/ABCD0001.MO0", "bundle");
    Write("XP/HYDTEMP/FILE.ZIP", "zip");
    Write("XP/QUORVIX.PAR", "");
    // With both inbound directories unset, mail and other files take the same way, into C:\XP.
    PlaceInboundFiles(bridge);
    EXPECT_EQ(Read("XP/ABCD0001.MO0"), "bundle");
    EXPECT_EQ(Read("XP/FILE.ZIP"), "zip");
    EXPECT_FALSE(Exists("XP/HYDTEMP"));
}

TEST_F(Inbound, FailedReceptionStaysAndKeepsTheReceiveDirectory) {
    Write("XP/HYDTEMP/BAD-XFER.000", "partial");
    Write("XP/HYDTEMP/BAD-XFER.LOG", "BIG.ZIP BAD-XFER.000 4002 12345\r\n");
    Write("XP/HYDTEMP/ABCD0002.PKT", "packet");
    Write("XP/QUORVIX.PAR", "");
    PlaceInboundFiles(bridge);
    // Leaving an unfinished reception behind is no error: the latch stays 0, the packet beside it
    // is still placed and the send list is still deleted.
    EXPECT_EQ(IoErrorLatch, 0);
    EXPECT_EQ(Names("XP/HYDTEMP"), (NameList{"BAD-XFER.000", "BAD-XFER.LOG"}));
    // HydraCom's list of them is no reception of its own.
    std::string entries = LogEntries();
    // LogEntries puts a bar after each entry, so searching with a bar at both ends matches a whole
    // entry, the reason in brackets included.
    EXPECT_NE(entries.find("|Left in HYDTEMP: BAD-XFER.000 (HydraCom resumes it at a later session)|"),
              std::string::npos);
    EXPECT_NE(entries.find("|Left in HYDTEMP: BAD-XFER.LOG (HydraCom's list of unfinished receptions)|"),
              std::string::npos);
    EXPECT_EQ(Read("XP/ABCD0002.PKT"), "packet");
    EXPECT_FALSE(Exists("XP/QUORVIX.PAR"));
}

TEST_F(Inbound, OlderFileTakesTheFirstFreeLastCharacter) {
    // The last character of the whole name is replaced, never added to, by the first free one of 1
    // to 9 and then A to Z. With PK1 to PK9 taken the older file becomes ABCD0002.PKA; a name
    // without an extension loses its own last letter, README to READM1.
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
        // Names taken in the case before would otherwise still stand here and push the older file
        // on to a later character.
        std::filesystem::remove_all(Host("XP/IN"));
        Write("XP/HYDTEMP/" + c.name, "new");
        Write("XP/IN/" + c.name, "old");
        for (const std::string& name : c.taken) Write("XP/IN/" + name, "older");
        PlacementFailure failure;
        MoveInbound("*.*", "HYDTEMP\\", "IN\\", 0x27, 0, failure);
        EXPECT_EQ(IoErrorLatch, 0);
        EXPECT_EQ(failure.code, 0);
        EXPECT_EQ(Read("XP/IN/" + c.name), "new") << c.name;
        EXPECT_EQ(Read("XP/IN/" + c.kept), "old") << c.name;
        // The two extra files are the new one and the renamed old one. With nine names taken there
        // must be 11; fewer would mean that a rename had overwritten a file.
        EXPECT_EQ(Names("XP/IN").size(), c.taken.size() + 2) << c.name;
    }
}

// A file that cannot be placed stays in HYDTEMP and is logged; the files
// after it are still placed, and the run ends with the first failure.
TEST_F(Inbound, AFileThatCannotBePlacedHoldsBackNoOther) {
    // Each case blocks ABCD0002.PKT alone, in its own way, with mail before and after it and a
    // file of the other kind. The code is the one the run ends with, not one that
    // PlaceInboundFiles returns.
    struct Case {
        const char* what;
        std::function<void()> prepare;
        int code;
        const char* message; // the end on the console
        const char* entry;   // the log entry for ABCD0002.PKT
    } cases[] = {
        {"a directory holds the name",
         [this] { std::filesystem::create_directories(Host("XP/MAIL/ABCD0002.PKT")); }, 5,
         "Runtime error 005 at MoveInbound/rename HYDTEMP.ABCD0002.PKT",
         "Left in HYDTEMP: ABCD0002.PKT (a directory has that name)"},
        // "T" is among the 35 and always taken, by the old file itself.
        {"all 35 names taken",
         [this] {
             Write("XP/MAIL/ABCD0002.PKT", "old");
             // These 34 characters and the T of the old file make up the 35, so the search runs to
             // its end without finding a free name.
             for (char c : std::string("123456789ABCDEFGHIJKLMNOPQRSUVWXYZ")) {
                 Write(std::string("XP/MAIL/ABCD0002.PK") + c, "older");
             }
         },
         99, "", "Left in HYDTEMP: ABCD0002.PKT (no free name to keep the older file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case leaves a directory named ABCD0002.PKT here, and the second must write a
        // file of that name. The log is removed as well, because it is compared as a whole at the
        // end of each round.
        std::filesystem::remove_all(Host("XP/MAIL"));
        std::filesystem::remove_all(Host("XP/FILES"));
        std::filesystem::remove(Host("XP/QUORVIX.LOG"));
        std::filesystem::create_directories(Host("XP/MAIL"));
        std::filesystem::create_directories(Host("XP/FILES"));
        Write("XP/HYDTEMP/ABCD0001.MO0", "bundle");
        Write("XP/HYDTEMP/ABCD0002.PKT", "new");
        Write("XP/HYDTEMP/ABCD0003.PKT", "packet");
        Write("XP/HYDTEMP/README.TXT", "readme");
        Write("XP/QUORVIX.PAR", "");
        // This has to come after the directories are made afresh, or the obstacle would be wiped
        // out with them.
        c.prepare();
        bridge.MailInbound = "C:\\XP\\MAIL\\";
        bridge.FileInbound = "C:\\XP\\FILES\\";
        PlaceInboundFiles(bridge);
        // PlaceInboundFiles comes back in spite of the failure and only records it; EndPlacement
        // is what ends the run. That gap is what lets the later files be placed.
        EXPECT_STRICT_FAILURE(EndPlacement(bridge), c.code, c.message);
        EXPECT_EQ(Names("XP/HYDTEMP"), (NameList{"ABCD0002.PKT"}));
        EXPECT_EQ(Read("XP/HYDTEMP/ABCD0002.PKT"), "new");
        EXPECT_EQ(Read("XP/MAIL/ABCD0001.MO0"), "bundle");
        EXPECT_EQ(Read("XP/MAIL/ABCD0003.PKT"), "packet");
        EXPECT_EQ(Read("XP/FILES/README.TXT"), "readme");
        std::string end = c.code == 99 ? "Quorvix " QUORVIX_VERSION " terminated. Errorlevel: 99|"
                                       : "Runtime error 005 at MoveInbound/rename HYDTEMP\\ABCD0002.PKT.|";
        // Comparing the whole log shows that the three files that were placed add no entry, and
        // that the failure is logged once when it happens and once as the end of the run.
        EXPECT_EQ(LogEntries(), std::string("; [Quorvix] Log File|") + c.entry + "|" + end);
    }
}

TEST_F(Inbound, AMoveToAnotherDriveStopsThePlacementAndEndsTheRun) {
    Write("XP/HYDTEMP/ABCD0002.PKT", "new");
    Write("XP/HYDTEMP/ABCD0003.PKT", "packet");
    Write("XP/QUORVIX.PAR", "");
    std::filesystem::create_directories(Host("OTHER"));
    // D: stands for a host directory of its own here. The variable is set before Restart and
    // removed again after the placement, so that later tests in this process do not inherit the
    // drive.
    setenv("DOSDRIVE_D", Host("OTHER").c_str(), 1);
    Restart();
    bridge.MailInbound = "D:\\";
    PlaceInboundFiles(bridge);
    unsetenv("DOSDRIVE_D");
    // ABCD0003.PKT stays too, though nothing is wrong with it: every move to that drive would fail
    // the same way. So the placement stops at the first, and the log names only that one.
    EXPECT_EQ(Names("XP/HYDTEMP"), (NameList{"ABCD0002.PKT", "ABCD0003.PKT"}));
    EXPECT_EQ(LogEntries(), "; [Quorvix] Log File|Left in HYDTEMP: ABCD0002.PKT (the directory is on another drive)|");
    EXPECT_STRICT_FAILURE(EndPlacement(bridge), 17, "Runtime error 017 at MoveInbound/rename HYDTEMP.ABCD0002.PKT");
}

TEST_F(Inbound, NothingMovesWithoutTheSendListOrTheResults) {
    Write("XP/HYDTEMP/FILE.ZIP", "zip");
    // The fixture's two result logs are there, so the missing send list is the only thing that can
    // stop this placement.
    PlaceInboundFiles(bridge);
    EXPECT_EQ(Read("XP/HYDTEMP/FILE.ZIP"), "zip");
    EXPECT_STRICT_FAILURE(EndPlacement(bridge), 2, "Runtime error 002 at PlaceInboundFiles/delete quorvix.par");
    // A batch whose results are missing ends at their conversion.
    for (const char* missing : {"XP/QVX~TEMP.LOG", "XP/XPTEMP.LOG"}) {
        // Everything is written anew in each round and one log then removed, so that exactly one
        // thing is missing each time.
        Write("XP/QVX~TEMP.LOG", "");
        Write("XP/XPTEMP.LOG", "");
        Write("XP/QUORVIX.PAR", "");
        std::filesystem::remove(Host(missing));
        PlaceInboundFiles(bridge);
        // Unlike a missing send list, a missing result log is not a placement failure, so
        // EndPlacement returns. ConvertResultLog ends the run later, when it cannot open the log.
        EndPlacement(bridge);
        EXPECT_EQ(Read("XP/HYDTEMP/FILE.ZIP"), "zip") << missing;
        // The send list is still there, which shows that both logs are looked for before it is
        // deleted.
        EXPECT_TRUE(Exists("XP/QUORVIX.PAR")) << missing;
    }
}

TEST_F(Inbound, CrossPointsDirectoryHoweverTheListWritesIt) {
    // Two directories count as CrossPoint's: the current one, C:\XP, and HomeDir. They differ here
    // so that the cases can tell which of them matched.
    HomeDir = "C:\\QVX\\";
    struct Case {
        const char* prefix;
        bool crossPoint;
    } cases[] = {
        {"", true},          {".\\", true},        {"C:\\XP\\", true},   {"c:\\xp\\", true},
        {"C:\\XP", true},    {"C:\\XP\\.", true},   {"..\\XP\\", true},  {"C:\\XP\\FILES\\..\\", true},
        {"\\XP\\", true},    {"C:\\QVX\\", true},   {"c:\\qvx", true},
        // Without a backslash the prefix runs into the name: "FILES" + "A.ZIP"
        // lands in C:\XP as FILESA.ZIP.
        {"FILES", true},     {"C:\\XP\\FILES\\", false}, {"FILES\\", false}, {"C:\\", false},
        {"C:\\XPX\\", false}, {"D:\\XP\\", false},
        // As DOS takes them: a trailing dot or blanks go, a name keeps 8
        // characters and an extension 3.
        {"C:\\XP.\\", true},  {"C:\\XP \\", true},  {"C:\\XP.", true},    {"C:\\XP. \\", true},
        {"C:\\QVXQVXQVX\\", false}, {"C:\\XP.X\\", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsCrossPointDirectory(c.prefix), c.crossPoint) << c.prefix;
    }
    // Now HomeDir itself fills the 8 and 3 characters. CROSSPOINT.NTXX is cut to CROSSPOI.NTX and
    // matches; CROSSPO.NTX is one letter short, nothing is cut, and it remains another directory.
    HomeDir = "C:\\CROSSPOI.NTX\\";
    for (const Case& c : {Case{"C:\\CROSSPOINT.NTXX\\", true}, Case{"c:\\crosspoi.ntx", true},
                          Case{"C:\\CROSSPO.NTX\\", false}}) {
        EXPECT_EQ(IsCrossPointDirectory(c.prefix), c.crossPoint) << c.prefix;
    }
    // HomeDir is read by the code under test and is not handed over as an argument, so this test's
    // value is not left standing.
    HomeDir = "\\";
}

// The host's real paths decide: another drive over the same directory, a
// link to it and "/" separators all name CrossPoint's directory.
TEST_F(Inbound, CrossPointsDirectoryUnderAnotherName) {
    std::filesystem::create_directories(Host("XP/FILES"));
    std::filesystem::create_directory_symlink(Host("XP"), Host("LINK"));
    setenv("DOSDRIVE_D", Host("XP").c_str(), 1);
    Restart();
    for (const char* prefix : {"D:\\", "D:", "d:\\files\\..\\", "C:\\LINK\\", "\\link", "C:\\XP/", "C:/XP/",
                               "\\XP/FILES/../"}) {
        EXPECT_TRUE(IsCrossPointDirectory(prefix)) << prefix;
    }
    // These take the same detours but end one level deeper, so a match on the start of the real
    // path would not be enough.
    for (const char* prefix : {"D:\\FILES\\", "C:\\LINK\\FILES\\", "C:\\XP/FILES/"}) {
        EXPECT_FALSE(IsCrossPointDirectory(prefix)) << prefix;
    }
    unsetenv("DOSDRIVE_D");
}

TEST_F(Inbound, ProgramsRunFromTheRootHydraComsDirectoryAndPath) {
    std::filesystem::create_directories(Host("HYD"));
    std::filesystem::create_directories(Host("DOS"));
    std::filesystem::create_directories(Host("UTIL"));
    std::filesystem::create_directories(Host("XP/FILES"));
    ProtocolPath = "C:\\HYD\\hydracom.exe";
    // The list is untidy on purpose: an empty entry, "/" separators, a closing separator and a
    // blank at the end. UTIL must still be recognised, and the empty entry must not turn FILES
    // into a program directory.
    setenv("PATH", "C:\\DOS;;c:/util/ ", 1);
    Restart();
    struct Case {
        const char* prefix;
        bool programs;
    } cases[] = {
        {"C:\\", true},       {"\\", true},           {"C:\\XP\\..\\", true}, {"C:/", true},
        {"C:\\HYD\\", true},  {"c:\\hyd", true},      {"C:\\DOS\\", true},      {"C:\\UTIL\\", true},
        {"\\util/", true},     {"C:\\XP\\FILES\\", false}, {"FILES\\", false},   {"C:\\DOS\\X\\", false},
    };
    // Only the directory itself counts, not what lies below it: C:\DOS does, C:\DOS\X does not,
    // and the root does not make every directory on the drive one.
    for (const Case& c : cases) {
        EXPECT_EQ(IsProgramDirectory(c.prefix), c.programs) << c.prefix;
    }
    unsetenv("PATH");
    ProtocolPath = "hydracom.exe";
}

// Where programs run from, a received program never replaces one and no
// CONFIG.SYS or AUTOEXEC.BAT lands; a new program, and any other file, moves
// as anywhere else.
TEST_F(Inbound, WhereProgramsRunNoneIsReplaced) {
    // Each of these exists on both sides. Five are programs and must keep the user's copy;
    // README.TXT is the counterexample that is replaced in the usual way.
    for (const char* name : {"COMMAND.COM", "HYDRACOM.EXE", "START.BAT", "HIMEM.SYS", "XP.OVR", "README.TXT"}) {
        Write(std::string("IN/") + name, "the user's");
        Write(std::string("XP/HYDTEMP/") + name, "received");
    }
    Write("IN/HYDRACOM.CFG", "the user's");
    // Of these only HYDRACOM.CFG has a counterpart in IN. The others show which names are refused
    // even where nothing would be replaced, and TOOL.EXE that a new program is not.
    for (const char* name : {"CONFIG.SYS", "AUTOEXEC.BAT", "TOOL.EXE", "HYDRACOM.CFG", "HYDRACOM.CTL", "HYDRAC01.CTL"}) {
        Write(std::string("XP/HYDTEMP/") + name, "received");
    }
    PlacementFailure failure;
    // The caller says what kind of directory this is: C:\IN is neither on the path nor HydraCom's
    // own, and the flag alone brings in the stricter rules.
    MoveInbound("*.*", "HYDTEMP\\", "C:\\IN\\", 0x27, IntoProgramDirectory, failure);
    // A refused file is left behind on purpose and is no failure, so the run does not end with an
    // error because of it.
    EXPECT_EQ(failure.code, 0);
    for (const char* name : {"COMMAND.COM", "HYDRACOM.EXE", "START.BAT", "HIMEM.SYS", "XP.OVR"}) {
        EXPECT_EQ(Read(std::string("IN/") + name), "the user's") << name;
    }
    EXPECT_EQ(Read("IN/README.TXT"), "received");
    EXPECT_EQ(Read("IN/README.TX1"), "the user's");
    EXPECT_EQ(Read("IN/TOOL.EXE"), "received");
    EXPECT_FALSE(Exists("IN/CONFIG.SYS"));
    EXPECT_FALSE(Exists("IN/AUTOEXEC.BAT"));
    // HydraCom's settings and control files, read beside it, neither land nor push the user's aside.
    EXPECT_EQ(Read("IN/HYDRACOM.CFG"), "the user's");
    EXPECT_FALSE(Exists("IN/HYDRACOM.CF1"));
    EXPECT_FALSE(Exists("IN/HYDRACOM.CTL"));
    EXPECT_FALSE(Exists("IN/HYDRAC01.CTL"));
    EXPECT_EQ(Names("XP/HYDTEMP"), (NameList{"AUTOEXEC.BAT", "COMMAND.COM", "CONFIG.SYS", "HIMEM.SYS", "HYDRAC01.CTL",
                                             "HYDRACOM.CFG", "HYDRACOM.CTL", "HYDRACOM.EXE", "START.BAT", "XP.OVR"}));
    std::string entries = LogEntries();
    for (const char* name : {"AUTOEXEC.BAT", "COMMAND.COM", "CONFIG.SYS", "HYDRACOM.EXE"}) {
        EXPECT_NE(entries.find(std::string("|Left in HYDTEMP: ") + name + "|"), std::string::npos) << name;
    }
}

TEST_F(Inbound, InCrossPointsDirectoryNothingOfOursIsReplacedOrPushedAside) {
    Write("XP/QUORVIX.EXE", "the bridge");
    Write("XP/ZMTEMP.LOG", "this batch's results");
    Write("XP/README.TXT", "ours");
    // Besides programs: what we, the mailer or HydraCom read here, which
    // need not be here yet (the send list went just before the placement).
    const NameList readHere = {"QUORVIX.PAR", "XPTEMP.OLD", "ZMTEMP.PAR", "XPOINT.CFG", "QVX~PART.LST"};
    const NameList hydraCom = {"HYDRAC1F.CTL", "HYDRACOM.CFG", "HYDRACOM.CTL"};
    // RUN.BAT, XP.OVR, ANSI.SYS and X.COM have no counterpart in XP, so here a program is refused
    // even when it is new, unlike in a program directory. HYDTEMP is a file named like the receive
    // directory itself. Only NEWS.TXT may land.
    for (const char* name : {"QUORVIX.EXE", "ZMTEMP.LOG", "RUN.BAT", "XP.OVR", "ANSI.SYS", "X.COM",
                             "README.TXT", "NEWS.TXT", "HYDTEMP"}) {
        Write(std::string("XP/HYDTEMP/") + name, "received");
    }
    for (const NameList& names : {readHere, hydraCom}) {
        for (const std::string& name : names) Write("XP/HYDTEMP/" + name, "received");
    }
    // This is the real send list, which the placement deletes. The received file of the same name
    // waits in HYDTEMP and must not take the place that becomes free.
    Write("XP/QUORVIX.PAR", "");
    bridge.FileInbound = ".\\";
    // The placement goes by this flag, so it is set together with the directory and cleared again
    // below when the directory changes.
    bridge.FileInboundIsCrossPoint = true;
    PlaceInboundFiles(bridge);
    EXPECT_EQ(IoErrorLatch, 0);
    EXPECT_EQ(Read("XP/QUORVIX.EXE"), "the bridge");
    EXPECT_EQ(Read("XP/ZMTEMP.LOG"), "this batch's results");
    EXPECT_EQ(Read("XP/README.TXT"), "ours");
    // Elsewhere the older README.TXT would have become README.TX1. Here the file in place keeps
    // its name and the received one waits.
    EXPECT_FALSE(Exists("XP/README.TX1"));
    EXPECT_EQ(Read("XP/NEWS.TXT"), "received");
    NameList kept = {"ANSI.SYS", "QUORVIX.EXE", "README.TXT", "RUN.BAT", "X.COM", "XP.OVR", "ZMTEMP.LOG", "HYDTEMP"};
    kept.insert(kept.end(), readHere.begin(), readHere.end());
    kept.insert(kept.end(), hydraCom.begin(), hydraCom.end());
    // The list is put together from three groups, while Names returns its result sorted; without
    // this the comparison would depend on the order of the groups.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Names("XP/HYDTEMP"), kept);
    for (const std::string& name : readHere) EXPECT_FALSE(Exists("XP/" + name)) << name;
    std::string entries = LogEntries();
    for (const std::string& name : kept) {
        bool read = std::find(hydraCom.begin(), hydraCom.end(), name) != hydraCom.end();
        std::string entry = "|Left in HYDTEMP: " + name + (read ? " (HydraCom reads it at its start)|" : "|");
        EXPECT_NE(entries.find(entry), std::string::npos) << name;
    }
    // Anywhere else they move as any other file, an older one kept aside.
    bridge.FileInbound = "C:\\XP\\FILES\\";
    bridge.FileInboundIsCrossPoint = false;
    Write("XP/FILES/README.TXT", "older");
    Write("XP/QUORVIX.PAR", "");
    // This second placement starts with what the first left in HYDTEMP, so the very files refused
    // before now move, the programs among them.
    PlaceInboundFiles(bridge);
    EXPECT_EQ(Read("XP/FILES/QUORVIX.EXE"), "received");
    EXPECT_EQ(Read("XP/FILES/README.TX1"), "older");
    EXPECT_FALSE(Exists("XP/HYDTEMP"));
}

TEST_F(Inbound, ReceivedFileNamedLikeTheSendListSurvives) {
    // No download directory: received files land beside quorvix.par.
    Write("XP/HYDTEMP/QUORVIX.PAR", "received");
    // The list is deleted before the moves, so its name is free when the received file arrives. In
    // the other order the list would be kept aside as QUORVIX.PA1, or the received file deleted in
    // its place.
    Write("XP/QUORVIX.PAR", "C:\\OUT\\X.PKT\r\n");
    // FileInboundIsCrossPoint is not set in this test, so the name is not held back as it is in
    // the test above.
    PlaceInboundFiles(bridge);
    EXPECT_EQ(Read("XP/QUORVIX.PAR"), "received");
    EXPECT_FALSE(Exists("XP/QUORVIX.PA1"));
    EXPECT_FALSE(Exists("XP/HYDTEMP"));
}

} // namespace
