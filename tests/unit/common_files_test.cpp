// Text files, the configuration reader, the activity log and the failure model.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "common/common.h"
#include "platform.h"
#include "temp_tree.h"

using FileTree = TempTree;

// Collects the file's lines through a span that borrows the storage of `line`. Lowering the span's
// capacity makes the reader cut lines shorter than the 255 characters the text could hold.
static std::vector<std::string> ReadAllLines(const char* path, unsigned capacity = 255) {
    std::vector<std::string> lines;
    TextFile file;
    TextReset(file, path);
    EXPECT_EQ(IoResult(), 0);
    Text255 line;
    TextSpan span = line.Span();
    // The capacity has to fit a `uint8_t`; 256 would wrap to 0.
    span.capacity = static_cast<uint8_t>(capacity);
    // The end is tested before each read, so an empty file gives no lines, and text closed by
    // Ctrl-Z gives no extra empty one.
    while (!TextEof(file)) {
        TextReadLine(file, span);
        lines.push_back(Str(line));
    }
    TextClose(file);
    return lines;
}

TEST_F(FileTree, TextLinesEndAtCrWithOptionalLfAndAtCtrlZ) {
    using Lines = std::vector<std::string>;
    struct Case {
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"A\r\nB\r\n", {"A", "B"}},
        {"A\rB", {"A", "B"}},
        {"A\nB\r\n", {"A\nB"}},
        {"A\r\n\r\nB", {"A", "", "B"}},
        {"A\r\n\x1A" "B\r\n", {"A"}},
        {"A\x1A", {"A"}},
        {std::string(300, 'x') + "\r\nY", {std::string(255, 'x'), "Y"}},
    };
    // A lone CR ends a line but a lone LF stays inside it. Of the 300 x's the first 255 are kept
    // and the other 45 dropped, so the next line read is "Y".
    for (const Case& c : cases) {
        Write("T.TXT", c.bytes);
        EXPECT_EQ(ReadAllLines("T.TXT"), c.lines) << testing::PrintToString(c.bytes);
    }
    Write("T.TXT", "ABCDEFGHIJKLMNOP\r\nQ\r\n");
    EXPECT_EQ(ReadAllLines("T.TXT", 12), (Lines{"ABCDEFGHIJKL", "Q"}));
}

TEST_F(FileTree, WrittenLinesEndInCrLfAndAppendGoesBeforeACtrlZ) {
    TextFile file;
    TextRewrite(file, "OUT.TXT");
    for (int i = 0; i < 50; ++i) TextWriteLine(file, "line");
    TextWriteLine(file, "");
    TextClose(file);
    ASSERT_EQ(IoResult(), 0);
    std::string expected;
    for (int i = 0; i < 50; ++i) expected += "line\r\n";
    EXPECT_EQ(Read("OUT.TXT"), expected + "\r\n");

    // The Ctrl-Z is overwritten by the appended line and no new one is written at the close.
    Write("LOG.TXT", "one\r\n\x1A");
    TextAppend(file, "LOG.TXT");
    TextWriteLine(file, "two");
    TextClose(file);
    ASSERT_EQ(IoResult(), 0);
    EXPECT_EQ(Read("LOG.TXT"), "one\r\ntwo\r\n");
}

// Reading `IoErrorLatch` leaves the error pending, while `IoResult` returns it and clears it. That
// is why the first fetch gives 2 and the second 0.
TEST_F(FileTree, PendingErrorSilencesWritesUntilFetched) {
    TextFile missing;
    TextReset(missing, "NONE.TXT");
    EXPECT_EQ(IoErrorLatch, 2);
    // A later failure does not replace the pending one, and nothing is written.
    TextFile out;
    TextRewrite(out, "OUT.TXT");
    RenameFile("A", "B");
    EXPECT_FALSE(Exists("OUT.TXT"));
    EXPECT_EQ(IoResult(), 2);
    EXPECT_EQ(IoResult(), 0);
}

// Each `EXPECT_EXIT` statement runs in a child process, so an error noted there never reaches the
// latch of this process. The exit code is the error number itself, and the empty pattern accepts
// any text on standard error.
TEST_F(FileTree, StrictFailureEndsWithRuntimeErrorAndTheNumber) {
    EXPECT_EXIT(
        {
            NoteIoError(5);
            WriteLine("never shown");
        },
        testing::ExitedWithCode(5), "");
    EXPECT_EXIT(ReadConfigValue("LOGDIR", "xpoint.cfg"), testing::ExitedWithCode(2), "");
    testing::internal::CaptureStdout();
    EXPECT_EXIT(
        {
            NoteIoError(2);
            CheckIo("ReadConfigValue/open", "xpoint.cfg");
        },
        testing::ExitedWithCode(2), "");
    // The death test's child wrote to its own copy of standard output.
    testing::internal::GetCapturedStdout();
}

TEST_F(FileTree, RuntimeErrorMessageHasThreeDigitsAndTheLocation) {
    // Run in a child that prints to a file, so the text can be checked here.
    EXPECT_EXIT(
        {
            freopen(Host("MSG.TXT").c_str(), "w", stdout);
            RuntimeError(2, "ReadConfigValue/open", "xpoint.cfg");
        },
        testing::ExitedWithCode(2), "");
    // The child's file can be read here because `EXPECT_EXIT` waits for the child to end.
    EXPECT_NE(Read("MSG.TXT").find("Runtime error 002 at ReadConfigValue/open xpoint.cfg.\r\n"),
              std::string::npos)
        << Read("MSG.TXT");
}

// The first matching line wins and lines starting with "#" are passed over. An upper-case key
// after the "=" matches too, so "PATH=C:\LOGDIR" is taken before the LOGDIR line, but "X=logdir"
// is not. No match gives a lone backslash, whereas a key with a blank value gives empty text.
TEST_F(FileTree, ReadConfigValueMatchesTheKeyPartWithoutCase) {
    struct Case {
        std::string config;
        std::string value;
    } cases[] = {
        {"# LOGDIR=C:\\A\r\nLogDir = C:\\XP\\LOG\r\n", "C:\\XP\\LOG\\"},
        {"PATH=C:\\LOGDIR\r\nLOGDIR=C:\\B\r\n", "C:\\LOGDIR\\"},
        {"NAME=X\r\n", "\\"},
        {"", "\\"},
        {"LOGDIR=   \r\n", ""},
        {"LOGDIR=C:\\XP\\\r\n", "C:\\XP\\"},
        {"LOGDIR\r\nlogdir=\tD:\\L\t\r\n", "D:\\L\\"},
        {"X=logdir\r\nLOGDIR=C:\\B\r\n", "C:\\B\\"},
    };
    for (const Case& c : cases) {
        // The file is written in upper case and asked for in lower case, so the lookup must ignore
        // case as DOS does.
        Write("XPOINT.CFG", c.config);
        EXPECT_EQ(Str(ReadConfigValue("LOGDIR", "xpoint.cfg")), c.value) << c.config;
    }
}

// An empty entry becomes a bare line end without a stamp. The stamp takes 18 characters and counts
// towards the 255 of a line, so 237 of the 255 m's remain.
TEST_F(FileTree, LogLineCreatesTheHeaderThenAppendsStampedEntries) {
    LogFileName = "C:\\LOGS\\quorvix.log";
    LogPrefix = "[Quorvix] ";
    std::filesystem::create_directories(Host("LOGS"));
    LogLine("Errorlevel: 0");
    LogLine("");
    LogLine(std::string(255, 'm').c_str());
    std::string log = Read("LOGS/quorvix.log");
    std::string stamp = "\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d ";
    std::regex shape("; \\[Quorvix\\] Log File\r\n" + stamp + "Errorlevel: 0\r\n\r\n" + stamp + "m{237}\r\n");
    EXPECT_TRUE(std::regex_match(log, shape)) << log;
    LogLine("again");
    // `rfind` gives the last occurrence; finding it at 0 proves that the second round of appending
    // wrote no other header.
    EXPECT_EQ(Read("LOGS/quorvix.log").rfind("; [Quorvix]"), 0u);
}

// The failed open must not stay in the latch, or the caller's next file operation would be
// skipped.
TEST_F(FileTree, LogLineIntoAMissingDirectoryIsIgnored) {
    LogFileName = "C:\\NODIR\\quorvix.log";
    LogLine("still shown");
    EXPECT_EQ(IoErrorLatch, 0);
    EXPECT_FALSE(Exists("NODIR"));
}

TEST_F(FileTree, BinaryFilesCopyBytesAndReportSizes) {
    // 70000 is more than 16 bits can hold, so a size kept in a word would show as 4464.
    // Multiplying by 7 runs through all 256 byte values, including CR, LF and Ctrl-Z, which a
    // binary copy must leave alone.
    std::string bytes;
    for (int i = 0; i < 70000; ++i) bytes += static_cast<char>(i * 7);
    Write("BIG.BIN", bytes);
    BinaryFile in;
    BinaryOpen(in, "BIG.BIN", OpenRead);
    EXPECT_EQ(BinarySize(in), 70000);
    BinaryFile out;
    BinaryCreate(out, "COPY.BIN");
    char block[4096];
    // Seventeen full blocks make 69632 bytes, the next read returns the last 368, and the one
    // after it returns 0 and ends the loop.
    uint16_t got;
    while ((got = BinaryRead(in, block, sizeof block)) > 0) BinaryWrite(out, block, got);
    BinaryClose(in);
    BinaryClose(out);
    // One check after both closes is enough, since the first failure stays pending until it is
    // fetched.
    EXPECT_EQ(IoResult(), 0);
    EXPECT_EQ(Read("COPY.BIN"), bytes);
}
