// HydraCom's result log becomes zmtemp.log; batch #1's received files wait
// in xptemp.log for batch #2's directories.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge_test_support.h"

namespace {

TEST(NthWord, CountsRunsOfBlanksAsOneAndDropsALastOneCharacterWord) {
    struct Case {
        const char* line;
        int n;
        std::string word;
    } cases[] = {
        {"a bb ccc", 1, "a"},   {"a bb ccc", 2, "bb"}, {"a bb ccc", 3, "ccc"}, {"a bb ccc", 4, ""},
        {"  x   yy ", 2, "yy"}, {"  x   yy", 1, "x"},  {"a\tb cc", 1, "a\tb"}, {"", 1, ""},
        // A one-character word that is the line's last character reads empty.
        {"ab c", 2, ""},        {"x", 1, ""},          {"ab c ", 2, "c"},      {"ab cd", 2, "cd"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Str(NthWord(c.line, c.n)), c.word) << '"' << c.line << "\" word " << c.n;
    }
}

// A result line as HydraCom writes it: status, bytes, cps, errors, name.
std::string Hydra(char status, const std::string& bytes, const std::string& cps, const std::string& errors,
                  const std::string& name) {
    return std::string(1, status) + " " + bytes + " 38400 bps " + cps + " cps " + errors + " errors     0 1024 " +
           name + " -1";
}

// zmtemp.log lines with the stamp "MM-DD-YY HH:MM:SS" after the status cut out.
std::vector<std::string> Unstamped(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (line.size() >= 19 && line[4] == '-' && line[13] == ':') line.erase(2, 17);
        lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

struct LineCase {
    std::string result;
    std::string zmodem; // without the stamp
};

void PrintTo(const LineCase& c, std::ostream* out) {
    *out << c.result;
}

class ResultLine : public BridgeTree, public testing::WithParamInterface<LineCase> {};

// Batch #2 with both inbound directories known, each received file placed
// where the line says.
TEST_P(ResultLine, ConvertsToTheZmodemFormat) {
    Write("XP/QVX~TEMP.LOG", GetParam().result + "\r\n");
    Write("XP/XPTEMP.LOG", "");
    const std::string& zmodem = GetParam().zmodem;
    if (zmodem.rfind("Z   C:\\XP\\", 0) == 0) {
        std::string path = zmodem.substr(10, zmodem.find(',') - 10);
        for (char& c : path) c = c == '\\' ? '/' : c;
        Write("XP/" + path, "received");
    }
    bridge.MailInbound = "C:\\XP\\MAIL\\";
    bridge.FileInbound = "C:\\XP\\FILES\\";
    ConvertResultLog(bridge);
    EXPECT_EQ(Unstamped(Read("XP/ZMTEMP.LOG")), std::vector<std::string>{GetParam().zmodem});
}

const LineCase LineCases[] = {
    // Received mail and files by the name's extension, in any case, as the
    // placement takes them.
    {Hydra('H', "   800", "400", "0", "ABCD0001.PKT"), "Z   C:\\XP\\MAIL\\ABCD0001.PKT, 800 bytes, 2 s, 400 cps"},
    {Hydra('H', "800", "400", "0", "ABCD0001.MO1"), "Z   C:\\XP\\MAIL\\ABCD0001.MO1, 800 bytes, 2 s, 400 cps"},
    {Hydra('H', "800", "400", "0", "ABCD0001.SUZ"), "Z   C:\\XP\\MAIL\\ABCD0001.SUZ, 800 bytes, 2 s, 400 cps"},
    {Hydra('H', "800", "400", "0", "ABCD0001.ZIP"), "Z   C:\\XP\\FILES\\ABCD0001.ZIP, 800 bytes, 2 s, 400 cps"},
    {Hydra('H', "800", "400", "0", "abcd0001.pkt"), "Z   C:\\XP\\MAIL\\abcd0001.pkt, 800 bytes, 2 s, 400 cps"},
    {Hydra('H', "800", "400", "0", "abcd0001.mo1"), "Z   C:\\XP\\MAIL\\abcd0001.mo1, 800 bytes, 2 s, 400 cps"},
    {Hydra('H', "800", "400", "0", "ABCD0001.MO"), "Z   C:\\XP\\MAIL\\ABCD0001.MO, 800 bytes, 2 s, 400 cps"},
    {Hydra('H', "800", "400", "0", "ABCD0001.PK"), "Z   C:\\XP\\FILES\\ABCD0001.PK, 800 bytes, 2 s, 400 cps"},
    // A name without a "." has no mail extension.
    {Hydra('H', "800", "400", "0", "PKTDATA"), "Z   C:\\XP\\FILES\\PKTDATA, 800 bytes, 2 s, 400 cps"},
    {Hydra('H', "800", "400", "0", "README"), "Z   C:\\XP\\FILES\\README, 800 bytes, 2 s, 400 cps"},
    // Sent files keep their path; anything else is a failure of batch #2.
    {Hydra('h', "800", "400", "0", "C:\\OUT\\FILE.ZIP"), "z   C:\\OUT\\FILE.ZIP, 800 bytes, 2 s, 400 cps"},
    {Hydra('X', "800", "400", "0", "OTHER.ZIP"), "E   OTHER.ZIP, 800 bytes, 2 s, 400 cps"},
    {Hydra('r', "800", "400", "0", "OTHER.PKT"), "E   OTHER.PKT, 800 bytes, 2 s, 400 cps"},
    // Rates without a usable value, and the division truncated.
    {Hydra('h', "800", "0", "0", "F"), "z   F, 800 bytes, 1 s, 0 cps"},
    {Hydra('h', "800", "9999", "0", "F"), "z   F, 800 bytes, 1 s, 0 cps"},
    {Hydra('h', "800", "65536", "0", "F"), "z   F, 800 bytes, 1 s, 0 cps"},
    {Hydra('h', "799", "400", "0", "F"), "z   F, 799 bytes, 1 s, 400 cps"},
    {Hydra('h', "399", "400", "0", "F"), "z   F, 399 bytes, 0 s, 400 cps"},
    {Hydra('h', "x12", "400", "0", "F"), "z   F, x12 bytes, 0 s, 400 cps"},
    // Seconds keep their low 16 bits; -2147483648 / -1 must not trap.
    {Hydra('h', "70000", "1", "0", "F"), "z   F, 70000 bytes, 4464 s, 1 cps"},
    {Hydra('h', "-800", "400", "0", "F"), "z   F, -800 bytes, 65534 s, 400 cps"},
    {Hydra('h', "100000", "-1", "0", "F"), "z   F, 100000 bytes, 31072 s, -1 cps"},
    {Hydra('h', "-2147483648", "-1", "0", "F"), "z   F, -2147483648 bytes, 0 s, -1 cps"},
    {Hydra('h', "-2147483648", "65535", "0", "F"), "z   F, -2147483648 bytes, 0 s, 65535 cps"},
    // Errors appear unless the count is the text "0".
    {Hydra('h', "800", "400", "00", "F"), "z   F, 800 bytes, 2 s, 400 cps, 00 errors"},
    {Hydra('h', "800", "400", "3", "F"), "z   F, 800 bytes, 2 s, 400 cps, 3 errors"},
    // Malformed lines give empty words and zero values; a received file
    // without a name is nowhere.
    {"H 1 2 3 4 5 6 7 8 9 X", "E   , 1 bytes, 0 s, 4 cps, 6 errors"},
    {"H", "E   ,  bytes, 1 s, 0 cps,  errors"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ResultLine, testing::ValuesIn(LineCases));

// The letter rule: HydraCom 1.00's "H" sent and "R" received, and the older
// "H" received and "h" sent, told apart by the name.
TEST(ResultLetter, DecidesSentReceivedOrFailedByLetterNameAndBatch) {
    using K = ResultKind;
    struct Case {
        bool firstBatch;
        const char* requests;
        char letter;
        const char* name;
        ResultKind kind;
    } cases[] = {
        {false, "", 'h', "C:\\OUT\\F.PKT", K::Sent},
        {true, "", 'h', "F.REQ", K::Sent},
        {false, "", 'R', "ABCD0001.PKT", K::Received},
        {true, "", 'R', "C:\\ODD\\NAME", K::Received},
        // "H": a drive or directory in the name is a file we sent...
        {false, "", 'H', "C:\\XP\\OUT\\ABCD0001.PKT", K::Sent},
        {true, "", 'H', "OUT\\F.ZIP", K::Sent},
        {false, "", 'H', "C:F.ZIP", K::Sent},
        // ...and so, in batch #1, is a request we passed, in any case.
        {true, "0000FFFE.REQ 00000001.REQ", 'H', "00000001.REQ", K::Sent},
        {true, "0000fffe.req", 'H', "0000FFFE.REQ", K::Sent},
        {true, "0000FFFE.REQ", 'H', "0000FFFE.RE", K::Received},
        {true, "0000FFFE.REQ", 'H', "00000001.REQ", K::Received},
        {false, "0000FFFE.REQ", 'H', "0000FFFE.REQ", K::Received},
        // A bare name is a received file of the older letters.
        {true, "", 'H', "ABCD0001.PKT", K::Received},
        {false, "", 'H', "README.TXT", K::Received},
        {false, "", 'H', "", K::Received},
        // Every other letter is a failure, lower-case "r" too.
        {false, "", 'r', "ABCD0001.PKT", K::Failed},
        {true, "", 'E', "F.REQ", K::Failed},
        {false, "", 'Z', "C:\\OUT\\F.PKT", K::Failed},
        {false, "", '\0', "", K::Failed},
    };
    for (const Case& c : cases) {
        BridgeRecord bridge{};
        bridge.FirstBatch = c.firstBatch;
        bridge.RequestNames = c.requests;
        EXPECT_EQ(ResultLineKind(bridge, c.letter, c.name), c.kind)
            << c.letter << " " << c.name << " batch #" << (c.firstBatch ? 1 : 2) << " requests " << c.requests;
    }
}

using ResultLog = BridgeTree;

TEST_F(ResultLog, HydraCom100LettersInBothBatches) {
    // Batch #1: the requests go out, mail and a file come in.
    Write("XP/QVX~TEMP.LOG", CrLfLines({Hydra('R', "800", "400", "0", "00000001.PKT"),
                                        Hydra('H', "17", "9999", "0", "0000FFFE.REQ"),
                                        Hydra('H', "12", "9999", "0", "00000001.REQ"),
                                        Hydra('R', "900", "300", "0", "FILES.TXT")}));
    bridge.FirstBatch = true;
    bridge.RequestNames = "0000FFFE.REQ 00000001.REQ";
    ConvertResultLog(bridge);
    EXPECT_EQ(Unstamped(Read("XP/ZMTEMP.LOG")),
              (std::vector<std::string>{"z   0000FFFE.REQ, 17 bytes, 1 s, 0 cps",
                                        "z   00000001.REQ, 12 bytes, 1 s, 0 cps"}));
    EXPECT_EQ(Unstamped(Read("XP/XPTEMP.LOG")),
              (std::vector<std::string>{"Z   \xFA" "00000001.PKT, 800 bytes, 2 s, 400 cps",
                                        "Z   \xFE" "FILES.TXT, 900 bytes, 3 s, 300 cps"}));

    // Batch #2: the outgoing mail as listed, with its path; the received
    // files are placed by then.
    Write("XP/MAIL/0000FFFE.TU0", "bundle");
    Write("XP/MAIL/00000001.PKT", "mail");
    Write("XP/FILES/FILES.TXT", "text");
    Write("XP/QVX~TEMP.LOG", CrLfLines({Hydra('H', "640", "320", "0", "C:\\XP\\OUT\\00000002.MO0"),
                                        Hydra('R', "1000", "500", "0", "0000FFFE.TU0")}));
    bridge = BridgeRecord{};
    bridge.MailInbound = "C:\\XP\\MAIL\\";
    bridge.FileInbound = "C:\\XP\\FILES\\";
    ConvertResultLog(bridge);
    EXPECT_EQ(Unstamped(Read("XP/ZMTEMP.LOG")),
              (std::vector<std::string>{"z   C:\\XP\\OUT\\00000002.MO0, 640 bytes, 2 s, 320 cps",
                                        "Z   C:\\XP\\MAIL\\0000FFFE.TU0, 1000 bytes, 2 s, 500 cps",
                                        "Z   C:\\XP\\MAIL\\00000001.PKT, 800 bytes, 2 s, 400 cps",
                                        "Z   C:\\XP\\FILES\\FILES.TXT, 900 bytes, 3 s, 300 cps"}));
}

TEST_F(ResultLog, RedialledFirstBatchKeepsTheLinesOfFilesStillInHydTemp) {
    // The first attempt received two files; one was taken away since.
    Write("XP/XPTEMP.LOG", CrLfLines({"Z 01-02-03 04:05:06  \xFA" "00000001.PKT, 800 bytes, 2 s, 400 cps",
                                      "Z 01-02-03 04:05:07  \xFE" "GONE.TXT, 9 bytes, 1 s, 0 cps",
                                      "Z 01-02-03 04:05:08  \xFE" "README.TXT, 41 bytes, 1 s, 0 cps",
                                      "Z no placeholder"}));
    Write("XP/XPTEMP.OLD", "left by a crash\r\n");
    Write("XP/HYDTEMP/00000001.PKT", "mail");
    Write("XP/HYDTEMP/README.TXT", "text");
    Write("XP/QVX~TEMP.LOG", CrLfLines({Hydra('R', "512", "9999", "0", "00000003.PKT")}));
    bridge.FirstBatch = true;
    KeepEarlierDeferredLines();
    ConvertResultLog(bridge);
    // Its own lines come after the kept ones, which keep their stamps.
    EXPECT_EQ(Unstamped(Read("XP/XPTEMP.LOG")),
              (std::vector<std::string>{"Z   \xFA" "00000001.PKT, 800 bytes, 2 s, 400 cps",
                                        "Z   \xFE" "README.TXT, 41 bytes, 1 s, 0 cps",
                                        "Z   \xFA" "00000003.PKT, 512 bytes, 1 s, 0 cps"}));
    EXPECT_EQ(Read("XP/XPTEMP.LOG").substr(0, 21), "Z 01-02-03 04:05:06  ");
    EXPECT_FALSE(Exists("XP/XPTEMP.OLD"));
    EXPECT_EQ(Read("XP/ZMTEMP.LOG"), "");
}

TEST_F(ResultLog, FirstBatchDefersReceivedFilesAndSecondBatchPlacesThemLast) {
    Write("XP/QVX~TEMP.LOG", CrLfLines({Hydra('H', "800", "400", "0", "ABCD0001.PKT"),
                                        Hydra('h', "500", "250", "0", "C:\\XP\\FILE.ZIP"),
                                        Hydra('X', "100", "9999", "1", "OTHER.ZIP"),
                                        Hydra('H', "900", "300", "0", "README.TXT")}));
    bridge.FirstBatch = true;
    ConvertResultLog(bridge);
    EXPECT_EQ(Unstamped(Read("XP/ZMTEMP.LOG")),
              (std::vector<std::string>{"z   C:\\XP\\FILE.ZIP, 500 bytes, 2 s, 250 cps",
                                        "e   OTHER.ZIP, 100 bytes, 1 s, 0 cps, 1 errors"}));
    EXPECT_EQ(Unstamped(Read("XP/XPTEMP.LOG")),
              (std::vector<std::string>{"Z   \xFA" "ABCD0001.PKT, 800 bytes, 2 s, 400 cps",
                                        "Z   \xFE" "README.TXT, 900 bytes, 3 s, 300 cps"}));
    EXPECT_EQ(Str(bridge.MailInbound), "\xFA");
    EXPECT_EQ(Str(bridge.FileInbound), "\xFE");
    EXPECT_FALSE(Exists("XP/QVX~TEMP.LOG"));

    // Batch #2, after the placement: its own lines first, then batch #1's
    // with the directories in.
    Write("XP/MAIL/ABCD0003.TU0", "bundle");
    Write("XP/MAIL/ABCD0001.PKT", "packet");
    Write("XP/README.TXT", "readme");
    Write("XP/QVX~TEMP.LOG", CrLfLines({Hydra('H', "1000", "500", "0", "ABCD0003.TU0")}));
    Write("XP/XPTEMP.LOG", Read("XP/XPTEMP.LOG") + "Z no placeholder\r\n");
    bridge = BridgeRecord{};
    bridge.MailInbound = "C:\\XP\\MAIL\\";
    ConvertResultLog(bridge);
    EXPECT_EQ(Unstamped(Read("XP/ZMTEMP.LOG")),
              (std::vector<std::string>{"Z   C:\\XP\\MAIL\\ABCD0003.TU0, 1000 bytes, 2 s, 500 cps",
                                        "Z   C:\\XP\\MAIL\\ABCD0001.PKT, 800 bytes, 2 s, 400 cps",
                                        "Z   README.TXT, 900 bytes, 3 s, 300 cps", "Z no placeholder"}));
    EXPECT_FALSE(Exists("XP/QVX~TEMP.LOG"));
    EXPECT_FALSE(Exists("XP/XPTEMP.LOG"));
    EXPECT_EQ(LogEntries(), "; [Quorvix] Log File|Converting log files|Converting log files|");
}

// After the placement each line says where its file is: in its inbound
// directory, or kept back in HYDTEMP (a failure with that path), or nowhere.
// The placeholder is the byte after the stamp, whatever the name holds.
TEST_F(ResultLog, SecondBatchSaysWhereEachReceivedFileReallyIs) {
    Write("XP/HYDTEMP/XP-FM.EXE", "remote code");
    Write("XP/HYDTEMP/TOOL.COM", "remote code");
    Write("XP/MAIL/abcd0002.pkt", "packet");
    Write("XP/MAIL/AB\xFE" "D.PKT", "packet");
    Write("XP/FILES/AB\xFA" "D.ZIP", "file");
    Write("XP/FILES/README.TXT", "readme");
    Write("XP/QVX~TEMP.LOG", CrLfLines({Hydra('H', "10", "0", "0", "XP-FM.EXE"), Hydra('H', "10", "0", "0", "GONE.ZIP"),
                                        Hydra('H', "10", "0", "0", "abcd0002.pkt")}));
    Write("XP/XPTEMP.LOG", CrLfLines({"Z 12-21-26 07:00:00  \xFE" "TOOL.COM, 10 bytes, 1 s, 0 cps",
                                      "Z 12-21-26 07:00:00  \xFA" "AB\xFE" "D.PKT, 10 bytes, 1 s, 0 cps",
                                      "Z 12-21-26 07:00:00  \xFA" "AB\xFA" "D.ZIP, 10 bytes, 1 s, 0 cps",
                                      "Z 12-21-26 07:00:00  \xFE" "README.TXT, 10 bytes, 1 s, 0 cps"}));
    bridge.MailInbound = "C:\\XP\\MAIL\\";
    bridge.FileInbound = "C:\\XP\\FILES\\";
    ConvertResultLog(bridge);
    EXPECT_EQ(Unstamped(Read("XP/ZMTEMP.LOG")),
              (std::vector<std::string>{"E   HYDTEMP\\XP-FM.EXE, 10 bytes, 1 s, 0 cps",
                                        "E   GONE.ZIP, 10 bytes, 1 s, 0 cps",
                                        "Z   C:\\XP\\MAIL\\abcd0002.pkt, 10 bytes, 1 s, 0 cps",
                                        "E   HYDTEMP\\TOOL.COM, 10 bytes, 1 s, 0 cps",
                                        "Z   C:\\XP\\MAIL\\AB\xFE" "D.PKT, 10 bytes, 1 s, 0 cps",
                                        "Z   C:\\XP\\FILES\\AB\xFA" "D.ZIP, 10 bytes, 1 s, 0 cps",
                                        "Z   C:\\XP\\FILES\\README.TXT, 10 bytes, 1 s, 0 cps"}));
}

// Batch #2 meets the received files in the result log's order, which need
// not be the inbound directories' order: older files of the same kinds lie
// there too, a name may come twice or not be there at all, or be a
// directory's, and both directories may be one.
TEST_F(ResultLog, EveryLineFindsItsFileWhateverTheDirectoriesHold) {
    struct Received {
        const char* name;
        const char* where; // the directory it lies in, or "" when it is nowhere
    };
    for (bool oneDirectory : {false, true}) {
        SCOPED_TRACE(oneDirectory ? "one inbound directory" : "two inbound directories");
        const std::string mail = "MAIL";
        const std::string files = oneDirectory ? "MAIL" : "FILES";
        const Received received[] = {
            {"00000009.PKT", "M"}, {"00000002.PKT", "M"}, {"00000003.PKT", ""},  {"00000001.MO0", "M"},
            {"FILE1.ZIP", "F"},    {"FILE0.ZIP", "F"},    {"NOTHERE.ZIP", ""},   {"00000004.PKT", "M"},
            {"00000004.PKT", "M"}, {"SUBDIR.ZIP", ""},    {"00000000.PKT", "M"}, {"00000002.TU1", "M"},
        };
        Write("XP/" + mail + "/00000001.PKT", "older");
        Write("XP/" + mail + "/0000000A.PKT", "older");
        Write("XP/" + mail + "/00000000.MO0", "older");
        Write("XP/" + files + "/AAAA.ZIP", "older");
        std::filesystem::create_directories(Host("XP/" + files) / "SUBDIR.ZIP");
        std::vector<std::string> results;
        std::vector<std::string> expected;
        for (const Received& r : received) {
            std::string dir = r.where[0] == 'M' ? mail : files;
            if (r.where[0] != '\0') Write("XP/" + dir + "/" + r.name, "received");
            results.push_back(Hydra('R', "8", "0", "0", r.name));
            expected.push_back(r.where[0] != '\0' ? "Z   C:\\XP\\" + dir + "\\" + r.name + ", 8 bytes, 1 s, 0 cps"
                                                 : "E   " + std::string(r.name) + ", 8 bytes, 1 s, 0 cps");
        }
        Write("XP/QVX~TEMP.LOG", CrLfLines(results));
        Write("XP/XPTEMP.LOG", "");
        bridge.MailInbound = TextView(("C:\\XP\\" + mail + "\\").c_str());
        bridge.FileInbound = TextView(("C:\\XP\\" + files + "\\").c_str());
        ConvertResultLog(bridge);
        EXPECT_EQ(Unstamped(Read("XP/ZMTEMP.LOG")), expected);
    }
}

TEST_F(ResultLog, EmptyResultLogGivesAnEmptyZmodemLog) {
    Write("XP/QVX~TEMP.LOG", "");
    bridge.FirstBatch = true;
    ConvertResultLog(bridge);
    EXPECT_EQ(Read("XP/ZMTEMP.LOG"), "");
    EXPECT_EQ(Read("XP/XPTEMP.LOG"), "");
}

TEST_F(ResultLog, MissingResultLogEndsWithError2AndKeepsTheOldZmodemLog) {
    Write("XP/ZMTEMP.LOG", "old\r\n");
    EXPECT_STRICT_FAILURE(ConvertResultLog(bridge), 2, "Runtime error 002 at ConvertResultLog/open qvx~temp.log");
    EXPECT_EQ(Read("XP/ZMTEMP.LOG"), "old\r\n");
    EXPECT_NE(LogEntries().find("|Error: qvx~temp.log not found|"), std::string::npos) << LogEntries();
}

TEST_F(ResultLog, SecondBatchWithoutTheFirstEndsWithError2) {
    Write("XP/QVX~TEMP.LOG", CrLfLines({Hydra('h', "800", "400", "0", "F")}));
    EXPECT_STRICT_FAILURE(ConvertResultLog(bridge), 2, "Runtime error 002 at ConvertResultLog/open xptemp.log");
    EXPECT_EQ(Read("XP/ZMTEMP.LOG"), "");
    EXPECT_TRUE(Exists("XP/QVX~TEMP.LOG"));
}

} // namespace
