// A run's start-up, the protocol run and the end of a run: the command tail,
// the log entries and the exit code the mailer reads.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bridge_test_support.h"

namespace {

// Fixture for the stages of a run, called one by one on the bridge record. StartUp may replace
// ProtocolPath and reads QUORVIX from the environment, so both are put back around each test; a
// value left over would send the next search for HydraCom elsewhere.
class Driver : public BridgeTree {
protected:
    void SetUp() override {
        BridgeTree::SetUp();
        ProtocolPath = "hydracom.exe";
        ProtocolSearch = "";
        // A QUORVIX set in the shell that runs the tests would otherwise decide where HydraCom is
        // looked for.
        unsetenv("QUORVIX");
    }
    // The process-wide settings, environment and arguments, are cleared here because they outlive
    // the fixture object.
    void TearDown() override {
        unsetenv("QUORVIX");
        StartWithArguments({});
        BridgeTree::TearDown();
    }
    // A HydraCom stand-in that notes its arguments and ends with Script.
    void StandIn(const std::string& relative, const std::string& script) {
        // "$*" joins the arguments with single blanks, so ARGS.TXT holds the tail as one line. The
        // script comes last so that its exit, or its death by a signal, is the status the caller
        // gets.
        Write(relative, "#!/bin/sh\nprintf '%s\\n' \"$*\" > ARGS.TXT\n" + script + "\n");
        // Without the execute bit the host could not start the script.
        std::filesystem::permissions(Host(relative), std::filesystem::perms::owner_all);
    }
};

TEST_F(Driver, BannerForNoArgumentsOrAQuestionMarkAndNothingElse) {
    // The last case has a list and a batch letter, yet the question mark as second character of
    // the first argument is enough for the banner.
    const std::vector<std::vector<std::string>> cases = {{}, {"/?"}, {"-?"}, {"s?", "@ZMLIST"}};
    for (const auto& arguments : cases) {
        StartWithArguments(arguments);
        // The run ends the process, so it happens in a child. EXPECT_EXIT compares only standard
        // error, hence the dup2 of standard output onto it. The $ makes the empty line the last
        // thing printed.
        EXPECT_EXIT(
            {
                dup2(STDERR_FILENO, STDOUT_FILENO);
                StartUp(bridge);
            },
            testing::ExitedWithCode(0), "\r\nQuorvix v" QUORVIX_VERSION ", released " QUORVIX_RELEASED "\r\n.+\r\n\r\n$")
            << testing::PrintToString(arguments);
    }
    // The child works on the same directory tree, so a log or temporary file it made would be seen
    // here.
    EXPECT_TRUE(std::filesystem::is_empty(Host("XP")));
}

TEST_F(Driver, TheStartingStagesLogAndCompleteTheTailForEachBatch) {
    struct Case {
        // Cases name only the leading fields they need; the rest keep the defaults below. Each
        // entry in notes ends with "|", as LogEntries gives them.
        std::vector<std::string> arguments;
        std::string tail;
        std::string batch;
        std::string requests = ""; // what batch #1 was given to send at once
        std::string list = "Converting parameter file: ZMLIST";
        std::string notes = "";    // entries before the batch's start
    } cases[] = {
        {{"-c2", "-b38400", "s", "@ZMLIST"},
         "res qvx~temp.log han hard por 2 spe 38400 rec hydtemp\\ sen ABCD0002.REQ 0000FFFE.REQ", "1",
         "ABCD0002.REQ 0000FFFE.REQ"},
        // Requests that do not fit the tail are sent from a list of ours.
        {{"-c2", "-b38400", "-k115200", "-k115200", "-k115200", "-k115200", "-k115200", "s", "@ZMLIST"},
         "res qvx~temp.log han hard por 2 spe 38400 lin 115200 lin 115200 lin 115200 lin 115200 lin 115200 "
         "rec hydtemp\\ sen @qvx~req.lst",
         "1", "ABCD0002.REQ 0000FFFE.REQ", "Converting parameter file: ZMLIST", "File requests sent from qvx~req.lst|"},
        // Batch #2 sends what batch #1 listed; the mailer gives no port then.
        {{"r", "@ZMLIST"}, "res qvx~temp.log han hard rec hydtemp\\ sen @quorvix.par", "2"},
        // An empty poll: CrossPoint's mailer has nothing to send and gives no list.
        {{"-b38400", "-nologo", "-c3F8,4", "-w", "sz"},
         "res qvx~temp.log han hard spe 38400 por 1 rec hydtemp\\ sen ", "1", "",
         "No transfer list given: nothing to send"},
    };
    // LOGDIR moves the log, so it is read from XP/LOGS below and not from the root of the drive.
    Write("XP/XPOINT.CFG", "LOGDIR=C:\\XP\\LOGS\r\n");
    std::filesystem::create_directories(Host("XP/LOGS"));
    // One packet and two requests: batch #1 may name only the requests in its tail, while the
    // packet has to wait for batch #2 and quorvix.par.
    Write("XP/ZMLIST", "C:\\OUT\\ABCD0001.PKT\r\nABCD0002.REQ\r\n0000FFFE.REQ\r\n");
    for (const Case& c : cases) {
        std::filesystem::remove_all(Host("XP/LOGS/quorvix.log"));
        StartWithArguments(c.arguments);
        // A fresh record, so that no tail, batch choice or request names come over from the case
        // before.
        bridge = BridgeRecord{};
        StartUp(bridge);
        // This leaves the tail at the options and picks batch and list name. The "rec" and "sen"
        // part is added by the stages after it, which depend on those choices, so the order of the
        // four calls matters.
        TranslateArguments(bridge);
        ConvertTransferList(bridge);
        StartBatch(bridge);
        EXPECT_EQ(Str(bridge.ProtocolArgs), c.tail);
        EXPECT_EQ(Str(bridge.RequestNames), c.requests);
        EXPECT_EQ(Str(LogFileName), "C:\\XP\\LOGS\\quorvix.log");
        EXPECT_EQ(LogEntries("XP/LOGS/quorvix.log"),
                  "; [Quorvix] Log File|Path to Quorvix version " QUORVIX_VERSION ": " + Str(HomeDir) + "|" +
                      c.list + "|" + c.notes + "Starting mailer session batch #" + c.batch + "|");
        // In the second case the tail has 114 characters up to "sen " and the two names need 25
        // more: 139, over the 128 it can hold, so they go to the list. Nothing here deletes that
        // list, so the third case also shows that a later run does not keep it.
        EXPECT_EQ(Read("XP/qvx~req.lst"), c.notes.empty() ? "" : CrLfLines({"ABCD0002.REQ", "0000FFFE.REQ"}));
    }
    // No hydracom.exe lies in XP and QUORVIX is unset: StartUp keeps the bare name and goes on. It
    // is StartProtocol that ends a run for a missing program.
    EXPECT_EQ(Str(ProtocolPath), "hydracom.exe");
}

// The mailer lists one request per system it polls, the boss and each AKA:
// every one goes out, in the tail while they fit, else from qvx~req.lst.
TEST_F(Driver, EveryFileRequestIsSentInTheTailOrFromAListOfOurs) {
    const std::string head = "res qvx~temp.log han hard spe 38400 por 1 rec hydtemp\\ sen ";
    Write("XP/XPOINT.CFG", "");
    // 5 and 6 lie on the two sides of the tail's limit; 20 is far beyond it.
    for (int count : {1, 5, 6, 20}) {
        std::vector<std::string> requests;
        // Each name has 12 characters, for example 00001001.REQ for n = 1, which the sum below
        // relies on.
        for (int n = 0; n < count; ++n) requests.push_back(n == 0 ? "0000FFFE.REQ" : "0000" + std::to_string(1000 + n) + ".REQ");
        // A comment, an option and a bundle come before the requests; none of them may turn up in
        // the tail or in qvx~req.lst.
        std::vector<std::string> list = {"; temporary zmodem parameter file", "-lzzmtemp.log", "C:\\OUT\\00000002.MO0"};
        list.insert(list.end(), requests.begin(), requests.end());
        Write("XP/ZMLIST", CrLfLines(list));
        StartWithArguments({"-b38400", "-nologo", "-c3F8,4", "sz", "@ZMLIST"});
        bridge = BridgeRecord{};
        StartUp(bridge);
        TranslateArguments(bridge);
        ConvertTransferList(bridge);
        StartBatch(bridge);
        std::string joined;
        for (const std::string& request : requests) joined += (joined.empty() ? "" : " ") + request;
        // The head takes 59 characters. Five names with four blanks are 64, together 123, which
        // fits in 128; six names with five blanks are 77, together 136, which does not.
        if (count <= 5) {
            EXPECT_EQ(Str(bridge.ProtocolArgs), head + joined) << count;
            EXPECT_FALSE(Exists("XP/qvx~req.lst")) << count;
        } else {
            EXPECT_EQ(Str(bridge.ProtocolArgs), head + "@qvx~req.lst") << count;
            EXPECT_EQ(Read("XP/qvx~req.lst"), CrLfLines(requests)) << count;
        }
        // HydraCom names each request as it was given; a bare name that
        // lies in HYDTEMP is a file received (older letters).
        Write("XP/HYDTEMP/NODELIST", "received");
        // A received request has the same extension as those sent, so the extension alone cannot
        // tell the two apart; this name is not among ours.
        Write("XP/HYDTEMP/00000002.REQ", "the remote's request");
        // With 6 and 20 requests the tail holds only the list's name, and still each request must
        // be known as sent.
        for (const std::string& request : requests) {
            EXPECT_EQ(ResultLineKind(bridge, 'H', TextView(request.c_str())), ResultKind::Sent) << request;
        }
        EXPECT_EQ(ResultLineKind(bridge, 'H', "NODELIST"), ResultKind::Received) << count;
        EXPECT_EQ(ResultLineKind(bridge, 'H', "00000002.REQ"), ResultKind::Received) << count;
    }
    // Batch #2 never sends an earlier batch's request list.
    Write("XP/ZMLIST", "C:\\XP\\FILES\\\r\n");
    StartWithArguments({"r", "@ZMLIST"});
    bridge = BridgeRecord{};
    StartUp(bridge);
    TranslateArguments(bridge);
    ConvertTransferList(bridge);
    StartBatch(bridge);
    // The round with 20 requests left its list on the disk, so the file is missing here only if
    // this run deleted it.
    EXPECT_FALSE(Exists("XP/qvx~req.lst"));
}

// HydraCom 1.00 opens a port by number with its usual IRQ and has no setting
// for another: the log says what to do when the mailer's IRQ is another.
TEST_F(Driver, AnIrqHydraComWouldNotUseIsLogged) {
    // The usual IRQ is 4 for 3F8 and 3E8, and 3 for 2F8 and 2E8. "-c2E8,5" is port 4, where
    // HydraCom would use 3, so IRQ 5 is noted. With no IRQ given there is nothing to compare and
    // no note.
    struct Case {
        std::vector<std::string> arguments;
        std::string note;
    } cases[] = {
        {{"-c3F8,4"}, ""},
        {{"-c2F8,3"}, ""},
        {{"-c3E8,4"}, ""},
        {{"-c2E8,5"}, "HydraCom takes no IRQ: for IRQ 5 load a FOSSIL driver|"},
        {{"-c3F8,10"}, "HydraCom takes no IRQ: for IRQ 10 load a FOSSIL driver|"},
        {{"-c2", "-f"}, ""},
        {{"-c3F8"}, ""},
        {{}, ""},
    };
    Write("XP/XPOINT.CFG", "");
    Write("XP/ZMLIST", "");
    for (const Case& c : cases) {
        std::filesystem::remove_all(Host("quorvix.log"));
        std::vector<std::string> arguments = c.arguments;
        // The batch and the list follow the case's own options. Batch #2 is used, so no requests
        // come into play.
        arguments.insert(arguments.end(), {"r", "@ZMLIST"});
        StartWithArguments(arguments);
        bridge = BridgeRecord{};
        StartUp(bridge);
        TranslateArguments(bridge);
        ConvertTransferList(bridge);
        StartBatch(bridge);
        // The note stands after the batch's start, so it is StartBatch that writes it, from the
        // IRQ TranslateArguments recorded.
        EXPECT_EQ(LogEntries("quorvix.log"), "; [Quorvix] Log File|Path to Quorvix version " QUORVIX_VERSION ": " +
                                                 Str(HomeDir) + "|Converting parameter file: ZMLIST|"
                                                 "Starting mailer session batch #2|" + c.note)
            << testing::PrintToString(c.arguments);
    }
}

TEST_F(Driver, HydraComIsLookedForHereThenWhereQuorvixPoints) {
    Write("XP/XPOINT.CFG", "");
    Write("XP/ZMLIST", "");
    StartWithArguments({"r", "@ZMLIST"});
    // The directory is given without a closing backslash; StartUp has to put one in before the
    // program's name.
    setenv("QUORVIX", "C:\\HYD", 1);
    StartUp(bridge);
    // This test puts no program in C:\HYD: the path is taken over without a check that the file
    // exists.
    EXPECT_EQ(Str(ProtocolPath), "C:\\HYD\\hydracom.exe");
    // No LOGDIR: the log lies in the root of the drive (named in full once
    // the start is logged).
    EXPECT_EQ(Str(LogFileName), "C:\\quorvix.log");
    EXPECT_TRUE(Exists("quorvix.log"));

    // The first StartUp replaced the name with a full path; the second search has to begin with
    // the bare name again.
    ProtocolPath = "hydracom.exe";
    StandIn("XP/HYDRACOM.EXE", "exit 0");
    StartUp(bridge);
    // QUORVIX is still set, so this shows that the current directory comes first. The file's
    // upper-case name on the host does not matter.
    EXPECT_EQ(Str(ProtocolPath), "hydracom.exe");
}

TEST_F(Driver, MissingConfigurationEndsWithError2BeforeAnyLogEntry) {
    StartWithArguments({"s", "@ZMLIST"});
    // No XPOINT.CFG was written, and 2 is DOS's code for a file not found. The log's place comes
    // from that file, so nothing can be logged before it is read.
    EXPECT_STRICT_FAILURE(StartUp(bridge), 2, "Runtime error 002 at ReadConfigValue/open xpoint.cfg");
    EXPECT_FALSE(Exists("quorvix.log"));
}

TEST_F(Driver, RunProtocolStartsHydraComAndRecordsItsStatus) {
    struct Case {
        bool firstBatch;
        std::string script;
        // The low byte is the exit code or signal number, the high byte the kind of end: signal 9
        // gives 0x100 + 9 = 0x109.
        uint16_t status;
    } cases[] = {
        {true, "exit 0", 0},
        {false, "exit 1", 1},
        {true, "exit 255", 255},
        // Ended by a signal: a non-zero high byte.
        {false, "kill -9 $$", 0x109},
    };
    for (const Case& c : cases) {
        StandIn("XP/HYDRACOM.EXE", c.script);
        std::filesystem::remove_all(Host("XP/QUORVIX.LOG"));
        bridge = BridgeRecord{};
        bridge.FirstBatch = c.firstBatch;
        // The tail is set by hand, so the stages that build it are not needed. StartUp does not
        // run either, and the log stays in XP.
        bridge.ProtocolArgs = "res qvx~temp.log han hard por 2 rec hydtemp\\ sen @quorvix.par";
        StartProtocol(bridge);
        RunProtocol(bridge);
        EXPECT_EQ(bridge.ProtocolStatus, c.status) << c.script;
        EXPECT_EQ(Read("XP/ARGS.TXT"), "res qvx~temp.log han hard por 2 rec hydtemp\\ sen @quorvix.par\n");
        // The whole status word is logged in decimal, so 0x109 appears as 265, not as 9.
        EXPECT_EQ(LogEntries(), "; [Quorvix] Log File|Executing: hydracom.exe res qvx~temp.log han hard por 2 "
                                "rec hydtemp\\ sen @quorvix.par|Errorlevel: " +
                                    std::to_string(c.status) + "|");
    }
    EXPECT_TRUE(std::filesystem::is_directory(Host("XP/HYDTEMP")));
}

TEST_F(Driver, HydTempIsMadeInBatchOneOnlyAndMayExistAlready) {
    StandIn("XP/HYDRACOM.EXE", "exit 0");
    // The record as it starts out stands for batch #2, which must not make the directory.
    StartProtocol(bridge);
    EXPECT_FALSE(Exists("XP/HYDTEMP"));
    bridge.FirstBatch = true;
    StartProtocol(bridge);
    Write("XP/HYDTEMP/ABCD0001.PKT", "mail");
    StartProtocol(bridge);
    // Making a directory that is already there fails in DOS; that error must not stay latched,
    // where it would look like a failure of later file work.
    EXPECT_EQ(IoErrorLatch, 0);
    EXPECT_EQ(Read("XP/HYDTEMP/ABCD0001.PKT"), "mail");
}

TEST_F(Driver, MissingHydraComEndsTheRunWith13) {
    ProtocolPath = "C:\\NONE\\hydracom.exe";
    ProtocolSearch = "Looked in C:\\XP\\";
    for (bool firstBatch : {true, false}) {
        std::filesystem::remove_all(Host("XP/QUORVIX.LOG"));
        // The record is changed in this process, the run ends in the child; the log on disk is
        // what carries the result back.
        bridge.FirstBatch = firstBatch;
        EXPECT_EXIT(StartProtocol(bridge), testing::ExitedWithCode(13), "");
        std::string batch = firstBatch ? "1" : "2";
        // Batch #2 closes the session, so its log has one more, empty entry at the end; batch #1
        // leaves it out.
        EXPECT_EQ(LogEntries(), "; [Quorvix] Log File|Error: C:\\NONE\\hydracom.exe not found.|Looked in C:\\XP\\|Quorvix " QUORVIX_VERSION " "
                                "terminated. Errorlevel: 13|Mailer session batch #" +
                                    batch + " terminated.|" + (firstBatch ? "" : "|"));
    }
    EXPECT_FALSE(Exists("XP/ZMTEMP.LOG"));
}

TEST_F(Driver, ControlFileBesideHydraComEndsTheRunWith94BeforeItStarts) {
    // A log and a received file from before must survive this early end unchanged; both are read
    // again below.
    Write("XP/XPTEMP.LOG", "Z 01-02-03 04:05:06  \xFA" "GONE.PKT, 1 bytes, 1 s, 0 cps\r\n");
    struct Case {
        std::string protocolPath;
        std::string controlFile;
        // The control file's name is the program's path with only the last part exchanged.
        // "C:hydracom.exe" has a drive but no directory, so it means the drive's current
        // directory, XP.
        std::string named;
    } cases[] = {
        {"hydracom.exe", "XP/HYDRACOM.CTL", "hydracom.ctl"},
        {"C:\\HYD\\hydracom.exe", "HYD/hydracom.ctl", "C:\\HYD\\hydracom.ctl"},
        {"C:hydracom.exe", "XP/HYDRACOM.CTL", "C:hydracom.ctl"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(Host("XP/QUORVIX.LOG"));
        // The first case leaves its control file in XP; without this the second case would not
        // show that the one in HYD is found by itself.
        std::filesystem::remove_all(Host("XP/HYDRACOM.CTL"));
        ProtocolPath = c.protocolPath.c_str();
        StandIn(c.controlFile.substr(0, c.controlFile.find('/')) + "/HYDRACOM.EXE", "exit 0");
        Write(c.controlFile, "port 1\r\n");
        Write("XP/HYDTEMP/ABCD0001.PKT", "mail");
        bridge = BridgeRecord{};
        bridge.FirstBatch = true;
        EXPECT_EXIT(StartBatch(bridge), testing::ExitedWithCode(94), "") << c.protocolPath;
        EXPECT_EQ(LogEntries(), "; [Quorvix] Log File|Starting mailer session batch #1|Error: " + c.named +
                                    " would make HydraCom ignore our command line; move it out of HydraCom's "
                                    "directory|Quorvix " QUORVIX_VERSION " terminated. Errorlevel: 94|Mailer "
                                    "session batch #1 terminated.|");
        EXPECT_FALSE(Exists("XP/ARGS.TXT")) << "HydraCom must not start";
        EXPECT_EQ(Read("XP/XPTEMP.LOG"), "Z 01-02-03 04:05:06  \xFA" "GONE.PKT, 1 bytes, 1 s, 0 cps\r\n");
        EXPECT_EQ(Read("XP/HYDTEMP/ABCD0001.PKT"), "mail");
    }
}

TEST_F(Driver, FinishRunMapsHydraComsStatusToTheExitCode) {
    struct Case {
        uint16_t status;
        int exitCode;
    } cases[] = {
        // Normal ends: 0 done, HydraCom's 1 a failed transfer, its 2 a runtime
        // error (no port, no memory), 255 and the rest unknown: all but 0 fail.
        {0, 0}, {1, 1}, {2, 1}, {255, 1}, {13, 1},
        // Kinds in the high byte: Ctrl-Break, critical error, resident; only a
        // resident end with 0 counts as done.
        {0x100, 1}, {0x109, 1}, {0x200, 1}, {0x300, 0}, {0x301, 1}, {0x302, 1}};
    for (const Case& c : cases) {
        Write("XP/QVX~TEMP.LOG", "");
        std::filesystem::remove_all(Host("XP/QUORVIX.LOG"));
        bridge = BridgeRecord{};
        bridge.FirstBatch = true;
        bridge.ProtocolStatus = c.status;
        ConvertResultLog(bridge);
        // For a failure FinishRun ends the process itself and needs a child. For 0 it returns and
        // leaves the code in the record, so it can be called directly.
        if (c.exitCode != 0) {
            EXPECT_EXIT(FinishRun(bridge), testing::ExitedWithCode(c.exitCode), "") << c.status;
        } else {
            FinishRun(bridge);
            EXPECT_EQ(bridge.ExitCode, 0) << c.status;
        }
        // The log gives the code the mailer gets, not HydraCom's status: 0x302 is logged as 1.
        EXPECT_EQ(LogEntries(), "; [Quorvix] Log File|Converting log files|Quorvix " QUORVIX_VERSION " terminated. Errorlevel: " +
                                    std::to_string(c.exitCode) + "|Mailer session batch #1 terminated.|")
            << c.status;
    }
}

TEST_F(Driver, SecondBatchPlacesTheFilesAndClosesTheSessionInTheLog) {
    Write("XP/QVX~TEMP.LOG", "");
    Write("XP/XPTEMP.LOG", "");
    Write("XP/QUORVIX.PAR", "");
    Write("XP/HYDTEMP/ABCD0001.PKT", "mail");
    // The fresh record stands for batch #2 with status 0. The four calls run in the order of a
    // session's end, and FinishRun comes last because it writes the closing entries.
    PlaceInboundFiles(bridge);
    ConvertResultLog(bridge);
    EndPlacement(bridge);
    FinishRun(bridge);
    EXPECT_EQ(Read("XP/ABCD0001.PKT"), "mail");
    EXPECT_FALSE(Exists("XP/HYDTEMP"));
    // Placing a file that meets no obstacle adds no entry of its own; the second "|" at the end is
    // the empty entry that closes the session.
    EXPECT_EQ(LogEntries(), "; [Quorvix] Log File|Converting log files|Quorvix " QUORVIX_VERSION " terminated. Errorlevel: 0|"
                            "Mailer session batch #2 terminated.||");
}

} // namespace
