// The mailer's Zmodem options become HydraCom's command tail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge_test_support.h"

namespace {

const std::string Head = "res qvx~temp.log han hard";

TEST(PickToken, EndsAtBlankOrCommaOrTheEnd) {
    struct Case {
        const char* text;
        int from;
        std::string token;
    } cases[] = {
        {"-c2,300", 3, "2"}, {"-b38400", 3, "38400"}, {"abc def", 1, "abc"}, {"abc", 3, "c"},
        {"abc", 4, ""},      {"a,b", 2, ""},          {"", 1, ""},           {"@LIST X", 2, "LIST"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Str(PickToken(c.text, c.from)), c.token) << c.text << " from " << c.from;
    }
}

struct ArgumentCase {
    std::vector<std::string> arguments;
    std::string tail; // after Head
    bool firstBatch;
    std::string listName;
    std::string handshake = "hard";
};

void PrintTo(const ArgumentCase& c, std::ostream* out) {
    for (const std::string& argument : c.arguments) *out << argument << ' ';
}

class TranslateArgumentsTest : public testing::TestWithParam<ArgumentCase> {
protected:
    void TearDown() override { StartWithArguments({}); }
};

TEST_P(TranslateArgumentsTest, BuildsTheTailAndPicksBatchAndList) {
    const ArgumentCase& c = GetParam();
    StartWithArguments(c.arguments);
    BridgeRecord bridge{};
    TranslateArguments(bridge);
    EXPECT_EQ(Str(bridge.ProtocolArgs), "res qvx~temp.log han " + c.handshake + c.tail);
    EXPECT_EQ(bridge.FirstBatch, c.firstBatch);
    EXPECT_EQ(Str(bridge.ListName), c.listName);
}

const ArgumentCase ArgumentCases[] = {
    {{}, "", false, ""},
    // Ports by number or by base address; anything else is COM2.
    {{"-c1"}, " por 1", false, ""},
    {{"-c4"}, " por 4", false, ""},
    {{"-c3F8"}, " por 1", false, ""},
    {{"-c3E8"}, " por 3", false, ""},
    {{"-c2E8"}, " por 4", false, ""},
    {{"-c3e8"}, " por 2", false, ""},
    {{"-c5"}, " por 2", false, ""},
    {{"-c0"}, " por 2", false, ""},
    {{"-c10"}, " por 2", false, ""},
    {{"-c"}, " por 2", false, ""},
    {{"-c2,300"}, " por 2", false, ""},
    {{"-c1,3E8"}, " por 1", false, ""},
    {{"-C1"}, "", false, ""},
    // Speed, line and FIFO in the order given; other options are ignored.
    {{"-b300", "-k600", "-tl14", "-t14", "-x"}, " spe 300 lin 600 fif 14", false, ""},
    {{"-k57600", "-b38400,8"}, " lin 57600 spe 38400", false, ""},
    {{"-b", "-tl"}, " spe  fif ", false, ""},
    {{"-c1", "-c1"}, " por 1 por 1", false, ""},
    // The batch by the first character only, the last such argument winning.
    {{"s"}, "", true, ""},
    {{"send"}, "", true, ""},
    {{"rx"}, "", false, ""},
    {{"s", "r"}, "", false, ""},
    {{"r", "s"}, "", true, ""},
    {{"S"}, "", false, ""},
    // The list name, cut to 12.
    {{"@ZMLIST"}, "", false, "ZMLIST"},
    {{"@LONGLISTNAME.LST"}, "", false, "LONGLISTNAME"},
    {{"@"}, "", false, ""},
    {{"@A,B"}, "", false, "A"},
    // What the mailer gives in batch #1.
    {{"-c2", "-b38400", "-k57600", "-tl14", "s", "@ZMLIST"},
     " por 2 spe 38400 lin 57600 fif 14", true, "ZMLIST"},
    // Carrier detect ignored: "noc" where the mailer gives it. CTS ignored:
    // no handshake. Both only as whole words.
    {{"-b38400", "-d", "-c3F8,4"}, " spe 38400 noc por 1", false, ""},
    {{"-b38400", "-c3F8,4", "-h"}, " spe 38400 por 1", false, "", "non"},
    {{"-h", "-d", "-b38400", "-nologo", "-c1", "-f", "-rts", "s"}, " noc spe 38400 por 1", true, "", "non"},
    {{"-dx", "-hx", "-D", "-H", "-f"}, "", false, ""},
    // An argument is taken at 79 characters.
    {{"-b" + std::string(100, '9')}, " spe " + std::string(77, '9'), false, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, TranslateArgumentsTest, testing::ValuesIn(ArgumentCases));

// "-c3F8,4": the tail gets the port, the IRQ is noted for the log.
TEST_F(TranslateArgumentsTest, NotesThePortAndTheIrqTheTailCannotCarry) {
    struct Case {
        std::vector<std::string> arguments;
        uint16_t port;
        std::string irq;
    } cases[] = {
        {{"-c3F8,4"}, 1, "4"}, {{"-c2E8,11"}, 4, "11"}, {{"-c2,5"}, 2, "5"}, {{"-c2"}, 2, ""},
        {{"-c3F8,"}, 1, ""},   {{"-c3F8,4", "-c2"}, 2, ""},               {{"-b2400"}, 0, ""},
    };
    for (const Case& c : cases) {
        StartWithArguments(c.arguments);
        BridgeRecord bridge{};
        TranslateArguments(bridge);
        EXPECT_EQ(bridge.MailerPort, c.port) << testing::PrintToString(c.arguments);
        EXPECT_EQ(Str(bridge.MailerIrq), c.irq) << testing::PrintToString(c.arguments);
    }
}

TEST_F(TranslateArgumentsTest, TailIsCutAt128Characters) {
    std::vector<std::string> arguments(25, "-c1");
    StartWithArguments(arguments);
    BridgeRecord bridge{};
    TranslateArguments(bridge);
    std::string full = Head;
    for (int i = 0; i < 25; ++i) full += " por 1";
    EXPECT_EQ(Str(bridge.ProtocolArgs), full.substr(0, 128));
}

} // namespace
