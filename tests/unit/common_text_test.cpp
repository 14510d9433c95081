// Bounded text and the small text helpers.
#include <gtest/gtest.h>

#include <string>

#include "common/common.h"
#include "temp_tree.h"

// Text that is too long is cut without an error, also when it comes from a bounded string of
// another size.
TEST(BoundedString, AssignmentKeepsTheFirstCharacters) {
    BoundedString<5> five("ABCDEFG");
    EXPECT_EQ(Str(five), "ABCDE");
    BoundedString<79> path(std::string(100, 'x').c_str());
    EXPECT_EQ(path.length, 79);
    BoundedString<3> fromOther = path;
    EXPECT_EQ(Str(fromOther), "xxx");
}

// The sum is cut at 255 first: 200 a's leave room for 55 b's. The assignment then cuts again to
// the target's size, here 17 characters to 12.
TEST(BoundedString, ConcatenationHappensAt255ThenIsAssigned) {
    Text255 long1(std::string(200, 'a').c_str());
    Text255 joined = long1 + std::string(100, 'b').c_str();
    EXPECT_EQ(joined.length, 255);
    EXPECT_EQ(Str(joined), std::string(200, 'a') + std::string(55, 'b'));
    BoundedString<12> name = TextView("ABCD0001") + ".PKT" + "EXTRA";
    EXPECT_EQ(Str(name), "ABCD0001.PKT");
}

// Position 0 means not found, and an empty pattern is never found. `Copy` past the end returns
// what is there, or nothing.
TEST(TextOps, PascalPositionsAreOneBased) {
    EXPECT_EQ(Pos(".REQ", "ABCD0002.REQ"), 9);
    EXPECT_EQ(Pos("x", "abc"), 0);
    EXPECT_EQ(Pos("", "abc"), 0);
    EXPECT_EQ(Str(Copy("ABCDEF", 2, 3)), "BCD");
    EXPECT_EQ(Str(Copy("ABCDEF", 5, 10)), "EF");
    EXPECT_EQ(Str(Copy("ABCDEF", 7, 1)), "");
    Text255 s("LOGDIR=C:\\X");
    // "=" is at position 7, so seven characters go, the "=" included.
    Delete(s.Span(), 1, Pos("=", s));
    EXPECT_EQ(Str(s), "C:\\X");
    // The literal is split because A and B are hex digits and would otherwise be read as part of
    // the escape.
    BoundedString<6> small("\xFE" "AB");
    // One character plus six inserted plus "AB" makes nine; the capacity of 6 drops the last
    // three.
    Insert("C:\\XP\\", small.Span(), 2);
    EXPECT_EQ(Str(small), "\xFE" "C:\\XP");
}

// Text that is no number or is out of range gives 0, so a caller cannot tell it from a real "0".
// Blanks are not skipped.
TEST(TextOps, TextToLongTakesOnlyDecimalNumbers) {
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {{"800", 800},         {"-12", -12},        {"+7", 7},       {"", 0},
                 {"12a", 0},           {"-", 0},            {" 5", 0},       {"2147483647", 2147483647},
                 {"2147483648", 0},    {"-2147483648", INT32_MIN}, {"99999999999", 0}};
    for (const Case& c : cases) EXPECT_EQ(TextToLong(c.text), c.value) << c.text;
}

// Empty text stays empty, since a lone backslash would name the root directory.
TEST(PathHelpers, AddBackslashAndTrim) {
    EXPECT_EQ(Str(AddBackslash("")), "");
    EXPECT_EQ(Str(AddBackslash("C:")), "C:\\");
    EXPECT_EQ(Str(AddBackslash("C:\\XP\\")), "C:\\XP\\");
    EXPECT_EQ(Str(Trim(" \t \t")), "");
    EXPECT_EQ(Str(Trim("\t C:\\XP\\LOG  ")), "C:\\XP\\LOG");
    EXPECT_EQ(Str(TrimLeft("  a ")), "a ");
    EXPECT_EQ(Str(TrimRight("  a \t")), "  a");
}

// `PadTwo` fills up to two digits but never cuts a longer number.
TEST(NumberText, WordToTextAndPadTwo) {
    EXPECT_EQ(Str(WordToText(0)), "0");
    EXPECT_EQ(Str(WordToText(65535)), "65535");
    EXPECT_EQ(Str(PadTwo(0)), "00");
    EXPECT_EQ(Str(PadTwo(7)), "07");
    EXPECT_EQ(Str(PadTwo(12)), "12");
    EXPECT_EQ(Str(PadTwo(1996)), "1996");
}

using PathTree = TempTree;

TEST_F(PathTree, FileExistsTakesOnlyPlainFiles) {
    Write("XP/XP.EXE", "x");
    std::filesystem::create_directories(Host("XP/MAIL"));
    EXPECT_TRUE(FileExists("C:\\XP\\XP.EXE"));
    EXPECT_TRUE(FileExists("xp\\xp.exe"));
    EXPECT_FALSE(FileExists("C:\\XP\\MAIL"));
    EXPECT_TRUE(EntryExists("C:\\XP\\MAIL"));
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FileExists("C:\\XP\\NONE.EXE"));
}

TEST_F(PathTree, ExpandPathResolvesAgainstTheCurrentDirectory) {
    std::filesystem::create_directories(Host("XP"));
    std::filesystem::current_path(Host("XP"));
    // `Restart` follows the directory change, the same order as in `BridgeTree::SetUp`.
    Restart();
    struct Case {
        const char* name;
        const char* full;
    } cases[] = {{"file.zip", "C:\\XP\\FILE.ZIP"},   {"", "C:\\XP\\"},
                 {"..\\a\\.\\b.txt", "C:\\A\\B.TXT"}, {"\\out\\x.pkt", "C:\\OUT\\X.PKT"},
                 {"c:\\xp\\..\\..\\y", "C:\\Y"},       {".", "C:\\XP"}};
    // A ".." at the root stays there, so "c:\xp\..\..\y" becomes "C:\Y". An empty name gives the
    // directory with a trailing backslash, "." gives it without.
    for (const Case& c : cases) EXPECT_EQ(Str(ExpandPath(c.name)), c.full) << c.name;
}

// The first hit in list order wins, and the result keeps the name's case as it was passed. A file
// in the current directory comes before the list and is returned without a path.
TEST_F(PathTree, SearchFileTriesTheNameThenEachDirectory) {
    Write("BIN/ZM.EXE", "z");
    Write("TOOLS/ZM.EXE", "z");
    EXPECT_EQ(Str(SearchFile("zm.exe", "C:\\NONE;C:\\BIN;C:\\TOOLS")), "C:\\BIN\\zm.exe");
    EXPECT_EQ(Str(SearchFile("zm.exe", "C:\\TOOLS\\")), "C:\\TOOLS\\zm.exe");
    EXPECT_EQ(Str(SearchFile("zm.exe", "C:\\NONE")), "");
    Write("ZM.EXE", "z");
    EXPECT_EQ(Str(SearchFile("zm.exe", "C:\\BIN")), "zm.exe");
}

TEST_F(PathTree, OwnDirectoryBeforeDos3FollowsZmExeOnThePath) {
    Write("BIN/ZM.EXE", "z");
    setenv("DOSVERSION", "2.11", 1);
    // The host's own PATH is not a DOS list; the test needs one for a moment.
    std::string hostPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", "C:\\NONE;C:\\BIN", 1);
    Restart();
    std::string dir = Str(OwnDirectory());
    // The result is already copied, so the environment can be put back before the comparison. The
    // second `Restart` keeps the DOS version and path set here from reaching later tests.
    setenv("PATH", hostPath.c_str(), 1);
    unsetenv("DOSVERSION");
    Restart();
    EXPECT_EQ(dir, "C:\\BIN\\");
}
