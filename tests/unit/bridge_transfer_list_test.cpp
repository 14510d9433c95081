// The transfer list: quorvix.par and the file request in batch #1, the
// inbound directories in batch #2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge_test_support.h"

namespace {

using TransferList = BridgeTree;

// The request rule: a line that holds ".REQ", no "\\" and is no comment or
// option is a request; every one is sent, in list order.
TEST_F(TransferList, FirstBatchWritesFullPathsAndKeepsEveryRequest) {
    struct Case {
        std::vector<std::string> list;
        std::vector<std::string> par;
        std::string request;
    } cases[] = {
        {{"C:\\OUT\\ABCD0001.PKT", "FILE.ZIP", "ABCD0002.REQ"},
         {"C:\\OUT\\ABCD0001.PKT", "C:\\XP\\FILE.ZIP"},
         "ABCD0002.REQ"},
        // A request anywhere in the list counts.
        {{"ABCD0002.REQ", "C:\\OUT\\ABCD0001.PKT", "FILE.ZIP"},
         {"C:\\OUT\\ABCD0001.PKT", "C:\\XP\\FILE.ZIP"},
         "ABCD0002.REQ"},
        // One per system polled, the boss and each AKA, as the mailer lists them.
        {{"C:\\OUT\\ABCD0001.PKT", "0000FFFE.REQ", "00000001.REQ", "0002FFFF.REQ"},
         {"C:\\OUT\\ABCD0001.PKT"},
         "0000FFFE.REQ 00000001.REQ 0002FFFF.REQ"},
        // Eleven of them: the field holds 128 characters; the command tail cuts again.
        {{"00000001.REQ", "00000002.REQ", "00000003.REQ", "00000004.REQ", "00000005.REQ", "00000006.REQ",
          "00000007.REQ", "00000008.REQ", "00000009.REQ", "0000000A.REQ", "0000000B.REQ"},
         {},
         "00000001.REQ 00000002.REQ 00000003.REQ 00000004.REQ 00000005.REQ 00000006.REQ 00000007.REQ "
         "00000008.REQ 00000009.REQ 0000000A.RE"},
        // A request with a directory is neither a request nor sent.
        {{"C:\\OUT\\ABCD0002.REQ"}, {}, ""},
        // Comments and options never reach quorvix.par.
        {{"; C:\\OUT\\X.PKT", "-z", ";X.REQ", "sub\\..\\Y.ZIP"}, {"sub\\..\\Y.ZIP"}, ""},
        // The tests are case-sensitive: a lower-case request is a file to send.
        {{"abcd0002.req"}, {"C:\\XP\\ABCD0002.REQ"}, ""},
        {{"..\\IN\\F.ZIP", "..\\G.ZIP", "C:H.ZIP"}, {"..\\IN\\F.ZIP", "..\\G.ZIP", "C:\\XP\\H.ZIP"}, ""},
        {{"VERYLONGNAME0002.REQ", "X.REQ"}, {}, "VERYLONGNAME X.REQ"},
        // Empty lines name nothing, and a trailing one keeps the request.
        {{"", "FILE.ZIP", "", "ABCD0002.REQ", ""}, {"C:\\XP\\FILE.ZIP"}, "ABCD0002.REQ"},
        {{}, {}, ""},
    };
    for (const Case& c : cases) {
        Write("XP/ZMLIST", CrLfLines(c.list));
        bridge = BridgeRecord{};
        bridge.FirstBatch = true;
        bridge.ListName = "ZMLIST";
        bridge.ListGiven = true;
        ConvertTransferList(bridge);
        EXPECT_EQ(IoErrorLatch, 0);
        EXPECT_EQ(Read("XP/QUORVIX.PAR"), CrLfLines(c.par)) << testing::PrintToString(c.list);
        EXPECT_EQ(Str(bridge.RequestNames), c.request) << testing::PrintToString(c.list);
    }
    EXPECT_NE(LogEntries().find("|Converting parameter file: ZMLIST|"), std::string::npos);
}

TEST_F(TransferList, SecondBatchLearnsTheInboundDirectoriesAndLeavesTheSendList) {
    struct Case {
        std::vector<std::string> list;
        std::string fileInbound;
        std::string mailInbound;
    } cases[] = {
        {{"C:\\XP\\FILES\\", "-fm:C:\\XP\\MAIL\\"}, "C:\\XP\\FILES\\", "C:\\XP\\MAIL\\"},
        {{"-fmx:C:\\XP\\MAIL\\"}, "", "C:\\XP\\MAIL\\"},
        {{"C:\\A\\", "-fm:C:\\M\\", "C:\\B\\", "-fmx:C:\\N\\"}, "C:\\B\\", "C:\\N\\"},
        {{";C:\\A\\", "C:\\A.REQ\\", "FILE.ZIP", ""}, "", ""},
        {{}, "", ""},
        {{"C:\\" + std::string(100, 'D') + "\\"}, "C:\\" + std::string(76, 'D'), ""},
    };
    Write("XP/QUORVIX.PAR", "C:\\OUT\\ABCD0001.PKT\r\n");
    for (const Case& c : cases) {
        Write("XP/ZMLIST", CrLfLines(c.list));
        bridge = BridgeRecord{};
        bridge.ListName = "ZMLIST";
        ConvertTransferList(bridge);
        EXPECT_EQ(IoErrorLatch, 0);
        EXPECT_EQ(Str(bridge.FileInbound), c.fileInbound) << testing::PrintToString(c.list);
        EXPECT_EQ(Str(bridge.MailInbound), c.mailInbound) << testing::PrintToString(c.list);
    }
    EXPECT_EQ(Read("XP/QUORVIX.PAR"), "C:\\OUT\\ABCD0001.PKT\r\n");
}

TEST_F(TransferList, MissingListIsLoggedAndEndsTheRunWithError2) {
    bridge.FirstBatch = true;
    bridge.ListName = "NOLIST";
    bridge.ListGiven = true;
    EXPECT_STRICT_FAILURE(ConvertTransferList(bridge), 2, "Runtime error 002 at ConvertTransferList/open NOLIST");
    EXPECT_NE(LogEntries().find("|Error: NOLIST not found|"), std::string::npos) << LogEntries();
    EXPECT_FALSE(Exists("XP/QUORVIX.PAR"));
}

TEST_F(TransferList, FirstBatchWithoutAListIsAnEmptyPoll) {
    Write("XP/QUORVIX.PAR", "C:\\OUT\\LEFTOVER.PKT\r\n");
    bridge.FirstBatch = true;
    ConvertTransferList(bridge);
    EXPECT_EQ(IoErrorLatch, 0);
    EXPECT_EQ(Read("XP/QUORVIX.PAR"), "");
    EXPECT_EQ(Str(bridge.RequestNames), "");
    EXPECT_EQ(LogEntries(), "; [Quorvix] Log File|No transfer list given: nothing to send|");
}

TEST_F(TransferList, AnEmptyListNameOrASecondBatchWithoutAListStaysError2) {
    for (bool given : {true, false}) {
        bridge = BridgeRecord{};
        bridge.FirstBatch = given;
        bridge.ListGiven = given;
        EXPECT_STRICT_FAILURE(ConvertTransferList(bridge), 2, "Runtime error 002 at ConvertTransferList/open");
        EXPECT_NE(LogEntries().find("|Error: no transfer list given|"), std::string::npos) << LogEntries();
    }
    EXPECT_FALSE(Exists("XP/QUORVIX.PAR"));
}

} // namespace
