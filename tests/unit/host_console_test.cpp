// The host console: the cell buffer behaves as a DOS text window, writes
// reach standard output, the screen file carries the screen in and out, and
// keys and lines come from standard input.
#include <pty.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/host/host_platform.h"
#include "platform/platform.h"

namespace {


char programName[] = "unit_tests";
char* defaultArguments[] = {programName, nullptr};

void StartPlatform() { HostPlatformStart(1, defaultArguments); }

void Write(const std::string& text) { ConsoleWrite(text.data(), static_cast<uint16_t>(text.size())); }

std::vector<uint8_t> Screen() {
    std::vector<uint8_t> screen(ScreenBytes);
    VideoSave(screen.data());
    return screen;
}

// Characters of screen row Row (1-based), columns Left to Right.
std::string Row(int row, int left = 1, int right = 80) {
    std::vector<uint8_t> screen = Screen();
    std::string text;
    for (int column = left; column <= right; ++column)
        text += static_cast<char>(screen[((row - 1) * 80 + column - 1) * 2]);
    return text;
}

uint8_t AttributeAt(int column, int row) { return Screen()[((row - 1) * 80 + column - 1) * 2 + 1]; }

std::string Padded(const std::string& text, size_t width) { return text + std::string(width - text.size(), ' '); }

class HostConsole : public testing::Test {
protected:
    void SetUp() override {
        const char* screenFile = getenv("DOSSCREEN");
        if (screenFile != nullptr) savedScreenFile_ = screenFile;
        unsetenv("DOSSCREEN");
        StartPlatform();
    }
    void TearDown() override {
        if (savedScreenFile_)
            setenv("DOSSCREEN", savedScreenFile_->c_str(), 1);
        else
            unsetenv("DOSSCREEN");
        StartPlatform();
    }

private:
    std::optional<std::string> savedScreenFile_;
};

TEST_F(HostConsole, WindowWrapsAndScrollsInsideItself) {
    // Each row outside the window holds its own letter, so that a scroll
    // that reached beyond the window would show.
    std::vector<uint8_t> letters(ScreenBytes);
    for (size_t i = 0; i < ScreenBytes; i += 2) {
        letters[i] = static_cast<uint8_t>('a' + i / 160);
        letters[i + 1] = 0x07;
    }
    VideoRestore(letters.data());
    // Row R, columns 10 to 21: the window's part between two of the row's letters.
    auto framed = [](int row, const std::string& inside) {
        char letter = static_cast<char>('a' + row - 1);
        return letter + Padded(inside, 10) + letter;
    };
    testing::internal::CaptureStdout();

    ConsoleSetWindow(11, 5, 20, 7); // 10 columns, 3 rows
    ConsoleSetAttribute(0x1F);
    ConsoleClear();
    Write("ABCDEFGHIJKLMN");
    EXPECT_EQ(Row(5, 10, 21), framed(5, "ABCDEFGHIJ"));
    EXPECT_EQ(Row(6, 10, 21), framed(6, "KLMN"));
    Write("\r\nL3\r\n");
    ConsoleSetAttribute(0x4E);
    Write("\r\nL4");
    EXPECT_EQ(Row(5, 10, 21), framed(5, "L3")) << "scrolled inside the window";
    EXPECT_EQ(Row(6, 10, 21), framed(6, ""));
    EXPECT_EQ(Row(7, 10, 21), framed(7, "L4"));
    EXPECT_EQ(AttributeAt(20, 7), 0x4E) << "the new line takes the current attribute";
    EXPECT_EQ(AttributeAt(11, 5), 0x1F);
    EXPECT_EQ(Row(4), std::string(80, 'd'));
    EXPECT_EQ(Row(8), std::string(80, 'h'));

    // Filling the last cell of the window scrolls at once.
    ConsoleGotoXY(1, 3);
    Write("0123456789");
    EXPECT_EQ(Row(6, 10, 21), framed(6, "0123456789"));
    EXPECT_EQ(Row(7, 10, 21), framed(7, ""));
    Write("Z");
    EXPECT_EQ(Row(7, 11, 20), Padded("Z", 10));

    // CR, BS and BEL move the cursor or do nothing; BS stops at the edge.
    ConsoleClear();
    Write("\b\bAB\bC\aD\rE");
    EXPECT_EQ(Row(5, 11, 20), Padded("ECD", 10));

    // Positions are relative to the window; one outside it is ignored.
    ConsoleGotoXY(3, 2);
    Write("G");
    ConsoleGotoXY(11, 1);
    Write("H");
    EXPECT_EQ(Row(6, 11, 20), Padded("  GH", 10));

    // A window that does not fit the screen leaves the old one in place.
    ConsoleSetWindow(70, 1, 81, 2);
    ConsoleClear();
    EXPECT_EQ(Row(6, 10, 21), framed(6, ""));
    EXPECT_EQ(Row(1), std::string(80, 'a'));

    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ABCDEFGHIJKLMN\r\nL3\r\n\r\nL40123456789Z\b\bAB\bC\aD\rEGH")
        << "every write goes to standard output as it is";
}

TEST_F(HostConsole, ScreenFileCarriesTheScreenInAndOut) {
    std::string file = testing::TempDir() + "qvxscreen." + std::to_string(getpid());
    std::vector<uint8_t> before(ScreenBytes);
    for (size_t i = 0; i < ScreenBytes; i += 2) {
        before[i] = ' ';
        before[i + 1] = 0x07;
    }
    const char prompt[] = "C:\\XP>xp-fm";
    for (size_t i = 0; i < sizeof prompt - 1; ++i) before[(2 * 80 + i) * 2] = static_cast<uint8_t>(prompt[i]);
    FILE* out = fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    fwrite(before.data(), 1, before.size(), out);
    fclose(out);

    setenv("DOSSCREEN", file.c_str(), 1);
    StartPlatform();
    EXPECT_EQ(Screen(), before);
    EXPECT_EQ(ConsoleStartAttribute(), 0x07);
    testing::internal::CaptureStdout();
    Write("X");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Row(4, 1, 2), "X ") << "output starts below what stood on the screen";

    EXPECT_EXIT(
        {
            Write("Y");
            ExitProgram(0x1FF);
        },
        testing::ExitedWithCode(0xFF), "");
    std::vector<uint8_t> after(ScreenBytes);
    FILE* in = fopen(file.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(fread(after.data(), 1, after.size(), in), ScreenBytes);
    fclose(in);
    std::vector<uint8_t> expected = before;
    expected[(3 * 80) * 2] = 'X';
    expected[(3 * 80 + 1) * 2] = 'Y';
    EXPECT_EQ(after, expected);
    remove(file.c_str());

    // Without the file the screen starts blank, and the file is written at the end.
    StartPlatform();
    EXPECT_EQ(Row(1), std::string(80, ' '));
    EXPECT_EXIT(ExitProgram(0), testing::ExitedWithCode(0), "");
    FILE* written = fopen(file.c_str(), "rb");
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(fread(after.data(), 1, after.size(), written), ScreenBytes);
    fclose(written);
    remove(file.c_str());
}

// Standard input read from a pipe that holds Input and then ends.
class PipedInput {
public:
    explicit PipedInput(const std::string& input) {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        EXPECT_EQ(write(ends[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
        close(ends[1]);
        saved_ = dup(STDIN_FILENO);
        dup2(ends[0], STDIN_FILENO);
        close(ends[0]);
    }
    ~PipedInput() {
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }

private:
    int saved_;
};

TEST_F(HostConsole, LinesAndKeysComeFromStandardInput) {
    PipedInput input("abc\r\ndef\nghijkl\r\nK\r\nlast");
    testing::internal::CaptureStdout();
    char line[4];
    EXPECT_EQ(ConsoleReadLine(line, sizeof line), 3);
    EXPECT_STREQ(line, "abc");
    EXPECT_EQ(ConsoleReadLine(line, sizeof line), 3) << "a lone LF ends a line";
    EXPECT_STREQ(line, "def");
    EXPECT_EQ(ConsoleReadLine(line, sizeof line), 3);
    EXPECT_STREQ(line, "ghi") << "the rest of a long line is dropped";
    EXPECT_EQ(ConsoleReadKey(), 'K') << "the LF after a line's CR belongs to that line";
    EXPECT_EQ(ConsoleReadKey(), '\r');
    EXPECT_EQ(ConsoleReadKey(), '\n');
    char longer[16];
    EXPECT_EQ(ConsoleReadLine(longer, sizeof longer), 4) << "the end of input ends the last line";
    EXPECT_STREQ(longer, "last");
    EXPECT_EQ(ConsoleReadLine(longer, sizeof longer), -1);
    EXPECT_STREQ(longer, "");
    EXPECT_EQ(ConsoleReadKey(), -1);
    EXPECT_EQ(ConsoleReadKey(), -1) << "and stays ended";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "abc\r\ndef\r\nghi\r\nlast\r\n") << "lines are echoed";
    EXPECT_EQ(Row(1, 1, 4), "abc ");
    EXPECT_EQ(Row(4, 1, 5), "last ");
}

// Standard input read from a terminal (a pseudo-terminal whose other end
// the test writes to).
class TerminalInput {
public:
    TerminalInput() {
        int terminal;
        // Raw from the start: the keys are typed before the program reads,
        // and a cooked terminal would turn their CR into LF on the way in.
        struct termios raw = {};
        cfmakeraw(&raw);
        EXPECT_EQ(openpty(&controller_, &terminal, nullptr, &raw, nullptr), 0);
        saved_ = dup(STDIN_FILENO);
        dup2(terminal, STDIN_FILENO);
        close(terminal);
    }
    ~TerminalInput() {
        dup2(saved_, STDIN_FILENO);
        close(saved_);
        close(controller_);
    }
    void Type(const std::string& keys) {
        EXPECT_EQ(write(controller_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

private:
    int controller_ = -1;
    int saved_;
};

TEST_F(HostConsole, AKeyOfTheTerminalSendsIsOneKeyAsOnDos) {
    TerminalInput terminal;
    const struct {
        const char* typed;
        int key;
    } keys[] = {
        {"\x1b[A", 0},      // an arrow
        {"\x1b[17;2~", 0},  // Shift-F6
        {"\x1bOP", 0},      // F1
        {"\x1b", 0x1B},     // Esc alone
        {"y", 'y'},
        {"\r", '\r'},        // Enter, as DOS gives it
    };
    for (const auto& k : keys) {
        terminal.Type(k.typed);
        EXPECT_EQ(ConsoleReadKey(), k.key) << k.typed + 1;
    }
}

TEST_F(HostConsole, AnEmptyLineIsNotTheEnd) {
    PipedInput input("\r\n\n");
    char line[8];
    EXPECT_EQ(ConsoleReadLine(line, sizeof line), 0);
    EXPECT_EQ(ConsoleReadLine(line, sizeof line), 0);
    EXPECT_EQ(ConsoleReadLine(line, sizeof line), -1);
}

} // namespace
