// Which driver a mailer program starts, by the names it holds.
#include <gtest/gtest.h>

#include <string>

#include "common/io_error.h"
#include "common/mailer_driver.h"
#include "temp_tree.h"

namespace {

class MailerDriverTest : public TempTree {};

TEST_F(MailerDriverTest, TheNamesTheProgramHolds) {
    // The plain mailer's driver name is a Pascal string constant.
    const std::string plain = "MZ" + std::string(3000, '\0') + "\x06zm.exe" + std::string(900, 'x');
    struct Case {
        std::string bytes;
        MailerDriver driver;
    } cases[] = {
        {plain, MailerDriver::Zmodem},
        {"MZ...\x0bquorvix.exe...", MailerDriver::Quorvix},
        {"MZ...QuOrViX.ExE", MailerDriver::Quorvix},
        // Ours may still name zm.exe somewhere; quorvix.exe decides.
        {plain + "quorvix.exe", MailerDriver::Quorvix},
        {"MZ...ZM.EXE...", MailerDriver::Zmodem},
        // Packed: neither name to be seen.
        {"MZ\x90\x01LZ91" + std::string(5000, '\x5a'), MailerDriver::Unknown},
        {"", MailerDriver::Unknown},
        // Near misses.
        {"quorvix.ex zm.ex quorvixexe", MailerDriver::Unknown},
        // A name across the boundary of two reads.
        {std::string(512 - 5, 'x') + "quorvix.exe", MailerDriver::Quorvix},
        {std::string(512 - 3, 'x') + "zm.exe", MailerDriver::Zmodem},
        {std::string(1024 - 10, 'x') + "QUORVIX.EXE" + std::string(600, 'y'), MailerDriver::Quorvix},
    };
    for (const Case& c : cases) {
        Write("XP-FM.EXE", c.bytes);
        EXPECT_EQ(MailerDriverOf("XP-FM.EXE"), c.driver) << c.bytes.substr(0, 40);
        EXPECT_EQ(IoResult(), 0);
    }
}

TEST_F(MailerDriverTest, MissingOrADirectoryAndTheLatchKept) {
    EXPECT_EQ(MailerDriverOf("XP-FM.EXE"), MailerDriver::Missing);
    std::filesystem::create_directories(Host("XP-FM.EXE"));
    EXPECT_EQ(MailerDriverOf("XP-FM.EXE"), MailerDriver::Missing);
    std::filesystem::remove(Host("XP-FM.EXE"));
    Write("XP-FM.EXE", "zm.exe");
    // A pending error of the caller's is still pending afterwards.
    NoteIoError(5);
    EXPECT_EQ(MailerDriverOf("XP-FM.EXE"), MailerDriver::Zmodem);
    EXPECT_EQ(IoResult(), 5);
}

} // namespace
