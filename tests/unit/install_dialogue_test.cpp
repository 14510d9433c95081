// The installer's text helpers and where it looks for CrossPoint.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "install/install.h"
#include "temp_tree.h"

// Checks two things the installer does with text: upper-casing in code page 437 and finding
// CrossPoint's directory from three environment variables. UpcaseGerman is tried on single
// characters, then as the function handed to UpperCase. The directory test sets the variables,
// restarts the backend, calls LocateCrossPoint and reads the global Install.XpDir.
TEST(UpcaseGerman, EveryCodePage437CharacterMapsAsExpected) {
    for (int c = 0; c < 256; ++c) {
        int expected = c;
        if (c >= 'a' && c <= 'z') expected = c - 'a' + 'A';
        if (c == 0x81) expected = 0x9A; // u umlaut
        if (c == 0x84) expected = 0x8E; // a umlaut
        if (c == 0x94) expected = 0x99; // o umlaut
        // Where char is signed, 0x9A comes back negative; the cast brings it into 0 to 255 to
        // match expected.
        EXPECT_EQ(static_cast<uint8_t>(UpcaseGerman(static_cast<char>(c))), expected) << "character " << c;
    }
}

TEST(UpcaseGerman, UpcasesEveryCharacterOfATextAndKeepsTheRest) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"c:\\xp", "C:\\XP"},
        {"C:\\XP\\", "C:\\XP\\"},
        {"d:\\b\x84r\\m\x81hle\\k\x94ln", "D:\\B\x8ER\\M\x9AHLE\\K\x99LN"},
        {"\x82t\x82 1-2_3", "\x82T\x82 1-2_3"}, // e acute has no upper case here
    };
    for (const Case& c : cases) EXPECT_EQ(Str(UpperCase(c.text, UpcaseGerman)), c.expected) << c.text;
    std::string longText(255, 'a');
    EXPECT_EQ(Str(UpperCase(TextView(longText.c_str()), UpcaseGerman)), std::string(255, 'A'));
}

class CrossPointVariables : public TempTree {
protected:
    // Environment variables belong to the process and would leak into later tests.
    void TearDown() override {
        for (const char* name : {"XP", "XPOINT", "CROSSPOINT"}) unsetenv(name);
        TempTree::TearDown();
    }
};

TEST_F(CrossPointVariables, XpThenXpointThenCrosspointFirstNonEmptyWins) {
    struct Case {
        const char* xp;         // nullptr: unset
        const char* xpoint;
        const char* crosspoint;
        const char* expected;
    } cases[] = {
        {"c:\\xp", "d:\\xpoint", "e:\\cross", "C:\\XP\\"},
        {nullptr, "d:\\xpoint\\", "e:\\cross", "D:\\XPOINT\\"},
        {"", "d:\\xpoint", "e:\\cross", "D:\\XPOINT\\"},
        {"", "", "e:\\cross", "E:\\CROSS\\"},
        {nullptr, nullptr, "e:\\cross", "E:\\CROSS\\"},
        {nullptr, nullptr, nullptr, ""},
        {"", "", "", ""},
        {"c:\\m\x81ller", nullptr, nullptr, "C:\\M\x9ALLER\\"},
    };
    for (const Case& c : cases) {
        const char* values[] = {c.xp, c.xpoint, c.crosspoint};
        const char* names[] = {"XP", "XPOINT", "CROSSPOINT"};
        // Each row sets or removes all three, so nothing remains from the row before. Null removes
        // a variable, "" leaves it set but empty.
        for (int i = 0; i < 3; ++i) {
            if (values[i]) setenv(names[i], values[i], 1);
            else unsetenv(names[i]);
        }
        Restart();
        // A leftover value shows that the rows expecting "" really have XpDir cleared.
        Install.XpDir = "STALE\\";
        LocateCrossPoint();
        EXPECT_EQ(Str(Install.XpDir), c.expected) << (c.xp ? c.xp : "-") << " / " << (c.xpoint ? c.xpoint : "-")
                                          << " / " << (c.crosspoint ? c.crosspoint : "-");
    }
}
