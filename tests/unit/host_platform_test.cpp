// The host backend's DOS view of the host: drives, paths, error numbers,
// files, attributes, program start. Each test works in a temporary directory
// mapped as drive C: (with D: nested inside it) and starts the platform
// again; the original environment and working directory come back after it.
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/host/host_platform.h"
#include "platform/platform.h"

namespace {

// SetUp saves these variables and then unsets them; TearDown puts them back by index, so saved_[i]
// belongs to entry i here. A test that sets a further variable must add it to this list, or the
// value carries over into the tests after it.
constexpr const char* SavedVariables[] = {"DOSDRIVE_C", "DOSDRIVE_D", "DOSDRIVE_E", "DOSVERSION", "DOSSCREEN"};

// A writable array rather than a literal, because the argument vector holds char* as the one given
// to main does, with a null pointer at its end.
char programName[] = "unit_tests";
char* defaultArguments[] = {programName, nullptr};

// Starting again is how a test makes a new working directory or changed DOSDRIVE_* and DOSVERSION
// values take effect, so a setenv or unsetenv of these must come before this call.
void StartPlatform() { HostPlatformStart(1, defaultArguments); }

// Callback for nftw in TearDown. It passes on the result of remove(), and a nonzero result ends
// the walk, leaving the rest of the tree in place.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// A host path below "/" as DOS shows it: upper case, backslashes between components.
std::string DosForm(std::string text) {
    for (char& c : text) {
        // A plain ASCII range check, so the result does not depend on the locale and bytes outside
        // a-z stay as they are.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c == '/') c = '\\';
    }
    return text;
}

// A temporary tree: Base/c is drive C:, Base/c/dmount is drive D:.
class HostDrives : public testing::Test {
protected:
    void SetUp() override {
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        savedCwd_ = cwd;
        // The variables are cleared before the platform starts, so that settings in the caller's
        // environment cannot change what the tests expect.
        for (const char* name : SavedVariables) {
            const char* value = getenv(name);
            // The optional keeps "not set" apart from "set to an empty string", so TearDown can
            // unset the first and restore the second.
            saved_.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        std::string pattern = testing::TempDir() + "qvxhost.XXXXXX";
        // mkdtemp writes the generated name over the X characters, so it needs a writable,
        // zero-terminated copy of the pattern.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        char resolved[PATH_MAX];
        // The temporary directory may be reached through symbolic links. base_ is resolved because
        // getcwd reports resolved paths and the tests compare host paths with base_ as strings.
        ASSERT_NE(realpath(buffer.data(), resolved), nullptr);
        base_ = resolved;
        MakeHostDir("c");
        MakeHostDir("c/dmount");
        setenv("DOSDRIVE_C", Host("c").c_str(), 1);
        setenv("DOSDRIVE_D", Host("c/dmount").c_str(), 1);
        Restart("c");
    }

    // The order matters: the process leaves the tree, the environment is restored, the platform
    // starts again from both, and the tree is deleted last, when it is no longer the working
    // directory.
    void TearDown() override {
        ASSERT_EQ(chdir(savedCwd_.c_str()), 0);
        for (size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i])
                setenv(SavedVariables[i], saved_[i]->c_str(), 1);
            else
                unsetenv(SavedVariables[i]);
        }
        StartPlatform();
        // FTW_DEPTH visits the contents before their directory, which remove() needs since it
        // takes empty directories alone. FTW_PHYS does not follow symbolic links, so a link such
        // as c/Link is removed itself and its target is not walked through it.
        nftw(base_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    std::string Host(const std::string& relative) const { return base_ + "/" + relative; }
    // Makes one level, so the parent must exist already. The ASSERT leaves this helper but not the
    // calling test, which goes on with the failure recorded.
    void MakeHostDir(const std::string& relative) { ASSERT_EQ(mkdir(Host(relative).c_str(), 0777), 0) << relative; }
    void WriteHostFile(const std::string& relative, const std::string& content, mode_t mode = 0644) {
        std::string path = Host(relative);
        FILE* file = fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr) << path;
        fwrite(content.data(), 1, content.size(), file);
        fclose(file);
        // The mode is set after writing, so it comes out exactly as asked whatever the umask, and
        // 0444 does not get in the way of filling the file.
        chmod(path.c_str(), mode);
    }
    std::string ReadHostFile(const std::string& relative) const {
        std::string content;
        FILE* file = fopen(Host(relative).c_str(), "rb");
        // The marker tells a file that cannot be opened from an empty one, which gives "". Tests
        // rely on the difference, for instance after a delete and after a truncating create.
        if (file == nullptr) return "<missing>";
        char chunk[512];
        size_t got;
        while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) content.append(chunk, got);
        fclose(file);
        return content;
    }
    bool HostExists(const std::string& relative) const {
        struct stat info;
        // lstat looks at the name itself, so a symbolic link counts even if its target is gone.
        // The spelling must match the disk exactly, which lets tests check the case of a name on a
        // case-sensitive file system.
        return lstat(Host(relative).c_str(), &info) == 0;
    }
    // Changes to Base/Relative and starts the platform there.
    void Restart(const std::string& relative) {
        ASSERT_EQ(chdir(Host(relative).c_str()), 0) << relative;
        StartPlatform();
    }

    std::string base_;

private:
    std::string savedCwd_;
    std::vector<std::optional<std::string>> saved_;
};

// Drive 0 means the current drive, 3 is C: and 4 is D:. The buffer takes 64 characters and the
// terminator. The text has neither drive nor leading backslash, so a root directory gives "".
// EXPECT is used because ASSERT needs a function returning void.
std::string CurrentDirectory(uint8_t drive) {
    char out[65];
    EXPECT_EQ(DosCurrentDirectory(drive, out), 0);
    return out;
}

// ---- Drives --------------------------------------------------------------

TEST_F(HostDrives, CurrentDriveIsTheMostSpecificMappedDriveHoldingTheWorkingDirectory) {
    MakeHostDir("c/Sub");
    MakeHostDir("c/Sub/deep");
    MakeHostDir("c/dmount/Inner");

    // This directory lies below C: but not below dmount, so C: (3) is current, and D: stands at
    // its root.
    Restart("c/Sub/deep");
    EXPECT_EQ(DosCurrentDrive(), 3);
    EXPECT_EQ(CurrentDirectory(0), "SUB\\DEEP");
    EXPECT_EQ(CurrentDirectory(4), "");

    // c/dmount/Inner lies below both mapped directories. The deeper mapping wins, so the drive is
    // D: (4) and the path is counted from dmount: "INNER", not "DMOUNT\INNER". C: then reports its
    // root.
    Restart("c/dmount/Inner");
    EXPECT_EQ(DosCurrentDrive(), 4);
    EXPECT_EQ(CurrentDirectory(0), "INNER");
    EXPECT_EQ(CurrentDirectory(3), "");

    Restart("c");
    EXPECT_EQ(DosCurrentDrive(), 3);
    EXPECT_EQ(CurrentDirectory(0), "");
    char out[65];
    EXPECT_EQ(DosCurrentDirectory(5, out), 15) << "drive E: is not mapped";
}

TEST_F(HostDrives, DriveCIsTheHostRootWhenUnset) {
    unsetenv("DOSDRIVE_C");
    unsetenv("DOSDRIVE_D");
    Restart("c");
    EXPECT_EQ(DosCurrentDrive(), 3);
    // With C: at "/", the current directory is the whole host path without its first slash. A long
    // temporary path can exceed the 64 characters the call delivers, so the expected text is cut
    // in the same way.
    EXPECT_EQ(CurrentDirectory(0), DosForm(Host("c").substr(1)).substr(0, 64));
    char out[256];
    EXPECT_EQ(HostPathFromDos("C:\\", out, sizeof out), 0);
    EXPECT_STREQ(out, "/");
    // D: has no default as C: has, so once its variable is unset a path on it fails with 3.
    EXPECT_EQ(HostPathFromDos("D:\\X", out, sizeof out), 3);
}

TEST_F(HostDrives, WorkingDirectoryOutsideEveryDriveIsRefused) {
    // base_ is the parent of the directory mapped as C:, so it lies on neither drive. Restart is
    // not used here because it would start the platform in the test process itself; EXPECT_EXIT
    // runs the start in a child process, and the refusal ends the child.
    ASSERT_EQ(chdir(base_.c_str()), 0);
    // The last component of the temporary path is enough to recognise both the working directory
    // and the drive mapping in the message. Its dot acts as a regular expression wildcard, which
    // also matches the dot itself.
    std::string leaf = base_.substr(base_.rfind('/') + 1);
    EXPECT_EXIT(StartPlatform(), testing::ExitedWithCode(3),
                "working directory [^\n]*" + leaf + "[^\n]*DOSDRIVE_C is \"[^\"]*" + leaf + "/c\"");
}

// ---- Paths ---------------------------------------------------------------

struct PathCase {
    const char* dosPath;
    const char* hostPath; // below the temporary base, or null for an error
    // Expected return value; 0 means that the path maps, even where the last component does not
    // exist yet.
    uint16_t error;
};

TEST_F(HostDrives, DosPathsMapToHostPaths) {
    MakeHostDir("c/Mixed");
    MakeHostDir("c/Mixed/Sub");
    WriteHostFile("c/Mixed/File.TXT", "x");
    // Two files whose names differ only in case, so the host file system must be case-sensitive.
    // "Exact" equals neither spelling; EXACT comes first because upper-case letters have lower
    // byte values than lower-case ones.
    WriteHostFile("c/exact", "lower");
    WriteHostFile("c/EXACT", "upper");
    WriteHostFile("c/dmount/Mail.Pkt", "d");
    // The relative cases below, such as "file.txt" and "C:file.txt", count from this directory.
    Restart("c/Mixed");

    const PathCase cases[] = {
        {"C:\\MIXED\\FILE.TXT", "c/Mixed/File.TXT", 0},
        {"c:\\mixed\\file.txt", "c/Mixed/File.TXT", 0},
        {"file.txt", "c/Mixed/File.TXT", 0},              // relative to the current directory
        {"C:file.txt", "c/Mixed/File.TXT", 0},            // relative, drive given
        {"SUB\\..\\.\\FILE.TXT", "c/Mixed/File.TXT", 0},  // "." and ".." resolved
        {"/mixed/sub/../file.txt", "c/Mixed/File.TXT", 0}, // "/" accepted
        {"\\..\\..\\MIXED", "c/Mixed", 0},                 // ".." stops at the root
        {"\\NOSUCH\\..\\MIXED", "c/Mixed", 0},             // resolved before the disk is asked
        {"C:\\exact", "c/exact", 0},                      // an exact match wins
        {"C:\\EXACT", "c/EXACT", 0},
        {"C:\\Exact", "c/EXACT", 0},                      // else the first in byte order
        {"C:\\Mixed\\New.Txt", "c/Mixed/New.Txt", 0},     // a new name as given
        {"D:\\MAIL.PKT", "c/dmount/Mail.Pkt", 0},
        {"d:", "c/dmount", 0},
        {"C:\\", "c", 0},
        {"C:\\NOSUCH\\FILE", nullptr, 3},                 // missing directory
        {"C:\\MIXED\\FILE.TXT\\X", nullptr, 3},           // a file is no directory
        {"E:\\FILE", nullptr, 3},                         // unmapped drive
    };
    for (const PathCase& c : cases) {
        char out[PATH_MAX];
        uint16_t error = HostPathFromDos(c.dosPath, out, sizeof out);
        EXPECT_EQ(error, c.error) << c.dosPath;
        if (c.hostPath != nullptr) {
            EXPECT_EQ(std::string(out), Host(c.hostPath)) << c.dosPath;
        }
    }
    // Too short for any path below base_, whose last component alone has 14 characters, so the
    // call has to report an error instead of a shortened path.
    char tiny[8];
    EXPECT_NE(HostPathFromDos("C:\\MIXED\\FILE.TXT", tiny, sizeof tiny), 0) << "never cut silently";
}

// ---- Names kept between lookups ------------------------------------------
//
// The listings kept for case-insensitive lookups must follow every change to
// the directories, ours and others', or a lookup finds a name that is gone or
// misses one that came.

// Where a DOS path leads, below the temporary base, or "error N".
std::string LeadsTo(const std::string& base, const char* dosPath) {
    // Shortens a result so that expectations can be read like the arguments of Host. A missing
    // last component is no error and comes back spelled as asked; a missing directory gives "error
    // 3".
    char out[PATH_MAX];
    uint16_t error = HostPathFromDos(dosPath, out, sizeof out);
    if (error != 0) return "error " + std::to_string(error);
    std::string path = out;
    // rfind from position 0 is a prefix test. A path outside the temporary base is returned whole,
    // so it shows up as a mismatch.
    return path.rfind(base + "/", 0) == 0 ? path.substr(base.size() + 1) : path;
}

// The lookups ask in upper case while the files have mixed case, and the spelling of the answer
// tells the outcome: "New.Pkt" means that the entry was found on disk, "NEW.PKT" that nothing
// matched and the name came back as given.
TEST_F(HostDrives, KeptNamesFollowOurOwnWrites) {
    MakeHostDir("c/In");
    WriteHostFile("c/In/Old.Pkt", "o");
    EXPECT_EQ(LeadsTo(base_, "C:\\IN\\NEW.PKT"), "c/In/NEW.PKT") << "a miss, the listing kept";

    uint16_t handle;
    ASSERT_EQ(DosCreate("C:\\IN\\New.Pkt", handle), 0);
    DosClose(handle);
    EXPECT_EQ(LeadsTo(base_, "C:\\IN\\NEW.PKT"), "c/In/New.Pkt") << "created";
    ASSERT_EQ(DosRename("C:\\IN\\NEW.PKT", "C:\\IN\\Moved.Pkt"), 0);
    EXPECT_EQ(LeadsTo(base_, "C:\\IN\\NEW.PKT"), "c/In/NEW.PKT") << "renamed away";
    EXPECT_EQ(LeadsTo(base_, "C:\\IN\\MOVED.PKT"), "c/In/Moved.Pkt") << "renamed to";
    // A move between directories changes two listings, so both sides are looked up: the old name
    // must be gone from IN and the new one present in the root.
    ASSERT_EQ(DosRename("C:\\IN\\OLD.PKT", "C:\\Out.Pkt"), 0);
    EXPECT_EQ(LeadsTo(base_, "C:\\IN\\OLD.PKT"), "c/In/OLD.PKT") << "moved out";
    EXPECT_EQ(LeadsTo(base_, "C:\\OUT.PKT"), "c/Out.Pkt") << "moved in";
    ASSERT_EQ(DosDelete("C:\\IN\\MOVED.PKT"), 0);
    EXPECT_EQ(LeadsTo(base_, "C:\\IN\\MOVED.PKT"), "c/In/MOVED.PKT") << "deleted";
    ASSERT_EQ(DosMakeDir("C:\\IN\\Sub"), 0);
    // X does not exist in either lookup. It tests the directory before it: with Sub present the
    // path maps, and after the removal the missing directory gives error 3.
    EXPECT_EQ(LeadsTo(base_, "C:\\IN\\SUB\\X"), "c/In/Sub/X") << "made";
    ASSERT_EQ(DosRemoveDir("C:\\IN\\SUB"), 0);
    EXPECT_EQ(LeadsTo(base_, "C:\\IN\\SUB\\X"), "error 3") << "removed";
}

// The changes here go through host calls instead of the Dos functions, so the platform has to
// notice them by itself. The first three lookups matter: they give it listings to keep, which the
// later changes then make out of date.
TEST_F(HostDrives, KeptNamesFollowChangesBehindOurBack) {
    MakeHostDir("c/In");
    WriteHostFile("c/In/gone.txt", "g");
    MakeHostDir("c/Top");
    MakeHostDir("c/Top/In");
    EXPECT_EQ(LeadsTo(base_, "C:\\IN\\GONE.TXT"), "c/In/gone.txt");
    EXPECT_EQ(LeadsTo(base_, "C:\\IN\\LATE.TXT"), "c/In/LATE.TXT");
    EXPECT_EQ(LeadsTo(base_, "C:\\TOP\\IN\\A.TXT"), "c/Top/In/A.TXT");

    WriteHostFile("c/In/Late.Txt", "l");
    EXPECT_EQ(LeadsTo(base_, "C:\\IN\\LATE.TXT"), "c/In/Late.Txt") << "created";
    ASSERT_EQ(rename(Host("c/In/Late.Txt").c_str(), Host("c/In/later.txt").c_str()), 0);
    EXPECT_EQ(LeadsTo(base_, "C:\\IN\\LATE.TXT"), "c/In/LATE.TXT") << "renamed away";
    EXPECT_EQ(LeadsTo(base_, "C:\\IN\\LATER.TXT"), "c/In/later.txt") << "renamed to";
    ASSERT_EQ(unlink(Host("c/In/gone.txt").c_str()), 0);
    EXPECT_EQ(LeadsTo(base_, "C:\\IN\\GONE.TXT"), "c/In/GONE.TXT") << "deleted";

    // The directory moved aside and another made in its place.
    ASSERT_EQ(rename(Host("c/In").c_str(), Host("c/Aside").c_str()), 0);
    // The path is the same but the directory is another one. later.txt went away with Aside, so a
    // listing still tied to the old directory would wrongly find it and miss fresh.txt.
    MakeHostDir("c/In");
    WriteHostFile("c/In/fresh.txt", "f");
    EXPECT_EQ(LeadsTo(base_, "C:\\IN\\LATER.TXT"), "c/In/LATER.TXT");
    EXPECT_EQ(LeadsTo(base_, "C:\\IN\\FRESH.TXT"), "c/In/fresh.txt");
    // A directory further up moved: the kept directory itself sees nothing.
    ASSERT_EQ(rename(Host("c/Top").c_str(), Host("c/OldTop").c_str()), 0);
    MakeHostDir("c/Top");
    MakeHostDir("c/Top/In");
    WriteHostFile("c/Top/In/a.txt", "a");
    // The earlier lookup of this path found no such file. That answer belongs to the directory now
    // below OldTop, whose own entries did not change; the rename happened one level above it.
    EXPECT_EQ(LeadsTo(base_, "C:\\TOP\\IN\\A.TXT"), "c/Top/In/a.txt");

    // A program we start writes while we wait.
    WriteHostFile("c/child", "#!/bin/sh\n: > In/Child.Txt\n", 0755);
    // This miss has the directory looked at just before the child adds a file to it, so the lookup
    // after DosExec shows whether the child's write was noticed. The script writes relative to c,
    // the working directory since SetUp.
    EXPECT_EQ(LeadsTo(base_, "C:\\IN\\CHILD.TXT"), "c/In/CHILD.TXT");
    uint16_t status = 0xFFFF;
    ASSERT_EQ(DosExec("C:\\CHILD", "", status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(LeadsTo(base_, "C:\\IN\\CHILD.TXT"), "c/In/Child.Txt");
}

TEST_F(HostDrives, KeptNamesSurviveLostEvents) {
    // More changes than the kernel queues for us before we look again.
    FILE* limit = fopen("/proc/sys/fs/inotify/max_queued_events", "r");
    int queued = 0;
    if (limit != nullptr) {
        if (fscanf(limit, "%d", &queued) != 1) queued = 0;
        fclose(limit);
    }
    // The test creates more files than the limit, so a very large limit would make it too slow and
    // an unknown one leaves no number to exceed.
    if (queued <= 0 || queued > 100000) GTEST_SKIP() << "event queue limit unknown or too large: " << queued;
    MakeHostDir("c/Many");
    // The miss comes before the files exist, so there is a listing that the lost events make out
    // of date.
    EXPECT_EQ(LeadsTo(base_, "C:\\MANY\\F0.TXT"), "c/Many/F0.TXT");
    // Ten more than the queue holds: a limit of 16384 gives 16394 files. No lookup takes place
    // inside the loop, so the changes pile up.
    int files = queued + 10;
    for (int i = 0; i < files; ++i) {
        int descriptor = open(Host("c/Many/f" + std::to_string(i) + ".txt").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(descriptor, 0);
        close(descriptor);
    }
    std::string last = "f" + std::to_string(files - 1) + ".txt";
    // The last file is made after more changes than the queue can hold, so news of it may be lost.
    // It and f0.txt, which was missed before, can both be found only if the directory is read
    // again.
    EXPECT_EQ(LeadsTo(base_, ("C:\\MANY\\" + DosForm(last)).c_str()), "c/Many/" + last);
    EXPECT_EQ(LeadsTo(base_, "C:\\MANY\\F0.TXT"), "c/Many/f0.txt");
}

TEST_F(HostDrives, KeptNamesFollowADirectorySeenUnderTwoNames) {
    // One directory under two names shares what the kernel tells about it,
    // also after one of the two is no longer kept.
    MakeHostDir("c/Real");
    // The target is relative to the directory of the link, so c/Link leads to c/Real. The answers
    // below keep the name that was asked for, Link or Real, and do not resolve the link.
    ASSERT_EQ(symlink("Real", Host("c/Link").c_str()), 0);
    EXPECT_EQ(LeadsTo(base_, "C:\\LINK\\A.TXT"), "c/Link/A.TXT");
    EXPECT_EQ(LeadsTo(base_, "C:\\REAL\\A.TXT"), "c/Real/A.TXT");
    uint16_t handle;
    ASSERT_EQ(DosCreate("C:\\LINK\\a.txt", handle), 0);
    DosClose(handle);
    // The file was created through LINK, yet the listing reached through REAL must know it as
    // well.
    EXPECT_EQ(LeadsTo(base_, "C:\\REAL\\A.TXT"), "c/Real/a.txt");
    // Looks at 40 other directories so that older listings have to make room. REAL is used again
    // in each round while LINK is not, so LINK is the one to go.
    for (int i = 0; i < 40; ++i) {
        std::string dir = "c/D" + std::to_string(i);
        MakeHostDir(dir);
        EXPECT_EQ(LeadsTo(base_, ("C:\\D" + std::to_string(i) + "\\X").c_str()), dir + "/X");
        EXPECT_EQ(LeadsTo(base_, "C:\\REAL\\A.TXT"), "c/Real/a.txt");
    }
    // inotify gives one watch for one directory, whichever name it was reached by. Giving up the
    // listing for Link must therefore not end the news for Real, and the new file has to show
    // under both names.
    WriteHostFile("c/Real/b.txt", "b");
    EXPECT_EQ(LeadsTo(base_, "C:\\REAL\\B.TXT"), "c/Real/b.txt");
    EXPECT_EQ(LeadsTo(base_, "C:\\LINK\\B.TXT"), "c/Link/b.txt");
}

TEST_F(HostDrives, KeptNamesKeepCaseVariantsApart) {
    MakeHostDir("c/Col");
    WriteHostFile("c/Col/mail.PKT", "lower");
    WriteHostFile("c/Col/MAIL.pkt", "upper");
    // "Mail.Pkt" equals neither spelling. MAIL.pkt comes before mail.PKT because "M" is a lower
    // byte than "m".
    EXPECT_EQ(LeadsTo(base_, "C:\\COL\\Mail.Pkt"), "c/Col/MAIL.pkt") << "the first in byte order";
    ASSERT_EQ(DosDelete("C:\\COL\\MAIL.pkt"), 0);
    EXPECT_EQ(LeadsTo(base_, "C:\\COL\\Mail.Pkt"), "c/Col/mail.PKT") << "then the other";
    // The exact spelling was deleted before, so this one must fall on mail.PKT, the remaining
    // variant, and leave the directory without a match.
    ASSERT_EQ(DosDelete("C:\\COL\\Mail.Pkt"), 0);
    EXPECT_EQ(ReadHostFile("c/Col/MAIL.pkt"), "<missing>");
    EXPECT_EQ(LeadsTo(base_, "C:\\COL\\Mail.Pkt"), "c/Col/Mail.Pkt") << "then none";

    // A file and a directory apart only in case: a path goes on through the directory.
    WriteHostFile("c/Col/DATA", "file");
    MakeHostDir("c/Col/data");
    WriteHostFile("c/Col/data/x", "x");
    // As the last component, "Data" gives the first match in byte order, the file DATA. With more
    // path behind it, a file cannot serve, so the lookup below has to pass over DATA and take the
    // directory data.
    EXPECT_EQ(LeadsTo(base_, "C:\\COL\\Data"), "c/Col/DATA");
    EXPECT_EQ(LeadsTo(base_, "C:\\COL\\Data\\X"), "c/Col/data/x");
}

TEST_F(HostDrives, ProgramPathAndVersion) {
    char path[256];
    ProgramPath(path, sizeof path);
    EXPECT_STREQ(path, "") << "the test program lies outside drive C:";
    // The major version is in the low byte and the minor one in the high byte, so 0x0005 is 5.0,
    // the default. "2.11" gives 11 = 0x0B and so 0x0B02; "3.30" gives 30 = 0x1E and so 0x1E03.
    // Text that is no number falls back to the default.
    EXPECT_EQ(DosVersion(), 0x0005);

    // With C: at the host root the test program has a DOS path, so ProgramPath can be compared
    // with the real one.
    unsetenv("DOSDRIVE_C");
    unsetenv("DOSDRIVE_D");
    StartPlatform();
    char executable[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
    ASSERT_GT(length, 0);
    // readlink does not terminate its result, hence the byte held back in the size above. The path
    // begins with "/", which DosForm turns into the backslash after "C:".
    executable[length] = '\0';
    std::string expected = "C:" + DosForm(executable);
    ProgramPath(path, sizeof path);
    EXPECT_EQ(std::string(path), expected);
    // A buffer of 6 takes 5 characters and the terminator; a path that is too long is cut here,
    // not refused.
    ProgramPath(path, 6);
    EXPECT_EQ(std::string(path), expected.substr(0, 5));

    setenv("DOSVERSION", "2.11", 1);
    StartPlatform();
    EXPECT_EQ(DosVersion(), 0x0B02);
    ProgramPath(path, sizeof path);
    EXPECT_STREQ(path, "") << "DOS 2 has no argument 0";
    setenv("DOSVERSION", "3.30", 1);
    StartPlatform();
    EXPECT_EQ(DosVersion(), 0x1E03);
    setenv("DOSVERSION", "five", 1);
    StartPlatform();
    EXPECT_EQ(DosVersion(), 0x0005);
}

TEST_F(HostDrives, ArgumentsAreCopiedAndSplitAsDosSplitsItsCommandTail) {
    {
        // An empty argument is no word; blanks and tabs inside one split it.
        std::string words[] = {"prog", "S", "", "@c:\\list", " -c1\t r "};
        char* argv[] = {words[0].data(), words[1].data(), words[2].data(), words[3].data(), words[4].data(),
                        nullptr};
        // The five arguments make four words: "S", nothing for the empty one, "@c:\list", and
        // "-c1" and "r" out of the last. The program name is not counted.
        HostPlatformStart(5, argv);
        // The string is changed here and all of them are gone after the block, so the checks below
        // hold only if the start copied the text.
        words[1] = "overwritten";
    }
    ASSERT_EQ(ArgumentCount(), 4);
    char out[16];
    ArgumentAt(1, out, sizeof out);
    EXPECT_STREQ(out, "S");
    // Size 5 leaves room for the four characters "@c:\" and the terminator.
    ArgumentAt(2, out, 5);
    EXPECT_STREQ(out, "@c:\\");
    ArgumentAt(3, out, sizeof out);
    EXPECT_STREQ(out, "-c1");
    ArgumentAt(4, out, sizeof out);
    EXPECT_STREQ(out, "r");
    // Word 5 is one past the end. The buffer still holds "r" from the call before, so the empty
    // result shows that it was written. Word 0 is empty too, as DOS keeps no program name in the
    // command tail.
    ArgumentAt(5, out, sizeof out);
    EXPECT_STREQ(out, "");
    ArgumentAt(0, out, sizeof out);
    EXPECT_STREQ(out, "");

    // The platform is not started again, so the value must come from the environment as it is now.
    // With size 4 three characters fit, and the cut value still counts as found.
    setenv("DOSVERSION", "value", 1);
    EXPECT_TRUE(GetEnvironment("DOSVERSION", out, 4));
    EXPECT_STREQ(out, "val");
    EXPECT_FALSE(GetEnvironment("QVX_SURELY_UNSET", out, sizeof out));
    EXPECT_STREQ(out, "");
}

// ---- Error numbers -------------------------------------------------------

struct ErrorCase {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything and write
    // their paths out as literals.
    uint16_t (*call)();
    uint16_t expected;
};

// Returns the error of the open itself and closes the handle on success, so no case leaves a file
// open for those after it.
uint16_t OpenFor(const char* path, uint8_t mode) {
    uint16_t handle = 0;
    uint16_t error = DosOpen(path, mode, handle);
    if (error == 0) DosClose(handle);
    return error;
}

// DosCreate empties a file that exists, so a case that succeeded where it should fail would show
// in the file contents checked at the end of the test.
uint16_t CreateFile(const char* path) {
    uint16_t handle = 0;
    uint16_t error = DosCreate(path, handle);
    if (error == 0) DosClose(handle);
    return error;
}

TEST_F(HostDrives, FailuresCarryDosErrorNumbers) {
    MakeHostDir("c/Dir");
    MakeHostDir("c/Full");
    WriteHostFile("c/Full/a", "a");
    MakeHostDir("c/Here");
    WriteHostFile("c/plain.txt", "plain");
    WriteHostFile("c/other.txt", "other");
    WriteHostFile("c/locked.txt", "locked", 0444);
    // Makes HERE the current directory, which the case expecting 16 needs. The cases run in table
    // order on one tree, so a refused call must leave the tree as it was.
    Restart("c/Here");

    const ErrorCase cases[] = {
        {"open a missing file", [] { return OpenFor("C:\\NONE.TXT", OpenRead); }, 2},
        {"open in a missing directory", [] { return OpenFor("C:\\NODIR\\A.TXT", OpenRead); }, 3},
        {"open on a missing drive", [] { return OpenFor("Q:\\A.TXT", OpenRead); }, 3},
        {"open a directory", [] { return OpenFor("C:\\DIR", OpenRead); }, 5},
        {"open a read-only file to write", [] { return OpenFor("C:\\LOCKED.TXT", OpenWrite); }, 5},
        {"open a read-only file to update", [] { return OpenFor("C:\\LOCKED.TXT", OpenReadWrite); }, 5},
        {"open a read-only file to read", [] { return OpenFor("C:\\LOCKED.TXT", OpenRead); }, 0},
        {"create over a read-only file", [] { return CreateFile("C:\\LOCKED.TXT"); }, 5},
        {"create over a directory", [] { return CreateFile("C:\\DIR"); }, 5},
        {"create in a missing directory", [] { return CreateFile("C:\\NODIR\\A.TXT"); }, 3},
        {"delete a missing file", [] { return DosDelete("C:\\NONE.TXT"); }, 2},
        {"delete a read-only file", [] { return DosDelete("C:\\LOCKED.TXT"); }, 5},
        {"delete a directory", [] { return DosDelete("C:\\DIR"); }, 5},
        {"rename a missing file", [] { return DosRename("C:\\NONE.TXT", "C:\\NEW.TXT"); }, 2},
        {"rename onto an existing name", [] { return DosRename("C:\\PLAIN.TXT", "C:\\OTHER.TXT"); }, 5},
        {"rename onto itself in other case", [] { return DosRename("C:\\PLAIN.TXT", "C:\\plain.TXT"); }, 5},
        {"rename into a missing directory", [] { return DosRename("C:\\PLAIN.TXT", "C:\\NODIR\\P"); }, 3},
        {"rename across drives", [] { return DosRename("C:\\PLAIN.TXT", "D:\\PLAIN.TXT"); }, 17},
        {"make an existing directory", [] { return DosMakeDir("C:\\DIR"); }, 5},
        {"make a directory over a file", [] { return DosMakeDir("C:\\PLAIN.TXT"); }, 5},
        {"make a directory in a missing one", [] { return DosMakeDir("C:\\NODIR\\X"); }, 3},
        {"remove a non-empty directory", [] { return DosRemoveDir("C:\\FULL"); }, 5},
        {"remove the current directory", [] { return DosRemoveDir("C:\\HERE"); }, 16},
        {"remove a missing directory", [] { return DosRemoveDir("C:\\NODIR"); }, 3},
        {"remove a file as a directory", [] { return DosRemoveDir("C:\\PLAIN.TXT"); }, 3},
        {"attributes of a missing file", [] { uint8_t a; return DosGetAttributes("C:\\NONE", a); }, 2},
        {"attributes in a missing directory", [] { uint8_t a; return DosGetAttributes("C:\\NODIR\\A", a); }, 3},
        {"read an invalid handle", [] { uint16_t done; char b[4]; return DosRead(999, b, 4, done); }, 6},
        {"close an invalid handle", [] { return DosClose(999); }, 6},
        {"find without a match", [] { DosFindData d; return DosFindFirst("C:\\*.XYZ", 0, d); }, 18},
        {"find in a missing directory", [] { DosFindData d; return DosFindFirst("C:\\NODIR\\*.*", 0, d); }, 3},
        {"start a missing program", [] { uint16_t s; return DosExec("C:\\NONE.EXE", "", s); }, 2},
        {"start a directory", [] { uint16_t s; return DosExec("C:\\DIR", "", s); }, 5},
        {"start a file that is not executable", [] { uint16_t s; return DosExec("C:\\PLAIN.TXT", "", s); }, 5},
    };
    for (const ErrorCase& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;
    // The error number alone does not prove that nothing happened. The host's rename, for example,
    // replaces an existing target without complaint, so the contents are compared as well.
    EXPECT_EQ(ReadHostFile("c/plain.txt"), "plain");
    EXPECT_EQ(ReadHostFile("c/other.txt"), "other");
    EXPECT_EQ(ReadHostFile("c/locked.txt"), "locked");
    EXPECT_TRUE(HostExists("c/Full/a"));
    EXPECT_TRUE(HostExists("c/Here"));
}

TEST_F(HostDrives, WritingThroughAReadOnlyHandleIsRefused) {
    WriteHostFile("c/data.txt", "data");
    uint16_t handle;
    ASSERT_EQ(DosOpen("DATA.TXT", OpenRead, handle), 0);
    // Starts at a value the call must not leave, so the 0 checked below was really stored by
    // DosWrite.
    uint16_t done = 99;
    EXPECT_EQ(DosWrite(handle, "x", 1, done), 5);
    EXPECT_EQ(done, 0);
    // A write of 0 bytes cuts the file at the current position. At position 0 that would empty it,
    // so the read-only handle has to refuse this case too.
    EXPECT_EQ(DosWrite(handle, "", 0, done), 5) << "nor may it truncate";
    EXPECT_EQ(DosClose(handle), 0);
    EXPECT_EQ(ReadHostFile("c/data.txt"), "data");
}

TEST_F(HostDrives, TooManyOpenFilesIsFour) {
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    WriteHostFile("c/a.txt", "a");
    struct rlimit small = saved;
    // Just the soft limit is lowered, which lets the process raise it back to the old value
    // afterwards.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &small), 0);
    std::vector<uint16_t> handles;
    uint16_t error = 0;
    // 100 attempts are more than a limit of 64 descriptors permits, so the loop ends at the first
    // refusal and error keeps its number.
    for (int i = 0; i < 100 && error == 0; ++i) {
        uint16_t handle;
        error = DosOpen("A.TXT", OpenRead, handle);
        if (error == 0) handles.push_back(handle);
    }
    for (uint16_t handle : handles) DosClose(handle);
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(error, 4);
}

TEST_F(HostDrives, AFullDiskShowsAsAShortWrite) {
    setenv("DOSDRIVE_E", "/dev", 1);
    StartPlatform();
    uint16_t handle;
    // On Linux /dev/full fails every write with "no space left". DOS reports a full disk as
    // success with fewer bytes written than asked, here 0 of 10.
    ASSERT_EQ(DosOpen("E:\\FULL", OpenWrite, handle), 0);
    uint16_t done = 99;
    EXPECT_EQ(DosWrite(handle, "0123456789", 10, done), 0);
    EXPECT_EQ(done, 0);
    DosClose(handle);

    // A file-size limit makes the host take only part of a write.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    ASSERT_EQ(DosCreate("C:\\PART.BIN", handle), 0);
    // Passing the file-size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the host's write returns an error instead.
    sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Six bytes fit: the first write stores "012345" and reports 6 of 10, and the second starts at
    // the limit and reports 0 of 4.
    small.rlim_cur = 6;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    uint16_t error = DosWrite(handle, "0123456789", 10, done);
    uint16_t secondDone = 99;
    uint16_t secondError = DosWrite(handle, "0123", 4, secondDone);
    // The limit holds for the whole process, so it and the signal are put back before any result
    // is checked; that is why the results wait in variables.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    DosClose(handle);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(done, 6);
    EXPECT_EQ(secondError, 0);
    EXPECT_EQ(secondDone, 0);
    EXPECT_EQ(ReadHostFile("c/PART.BIN"), "012345");
}

// ---- Files ---------------------------------------------------------------

TEST_F(HostDrives, FilesReadWriteSeekAndTruncate) {
    uint16_t handle;
    ASSERT_EQ(DosCreate("C:\\Out.Dat", handle), 0);
    uint16_t done = 0;
    ASSERT_EQ(DosWrite(handle, "0123456789", 10, done), 0);
    EXPECT_EQ(done, 10);
    uint32_t position = 0;
    // The position after the write is 10, so 6 back is 4. The empty write then cuts the file there
    // and "0123" remains.
    ASSERT_EQ(DosSeek(handle, -6, SeekFromCurrent, position), 0);
    EXPECT_EQ(position, 4u);
    ASSERT_EQ(DosWrite(handle, "", 0, done), 0);
    EXPECT_EQ(done, 0);
    ASSERT_EQ(DosSeek(handle, 0, SeekFromEnd, position), 0);
    EXPECT_EQ(position, 4u) << "a write of 0 bytes truncates";
    // 3 is none of the seek origins, which gives error 1.
    EXPECT_EQ(DosSeek(handle, 0, 3, position), 1);
    ASSERT_EQ(DosClose(handle), 0);
    EXPECT_EQ(ReadHostFile("c/Out.Dat"), "0123") << "a new name is created as given";

    // Found again case-insensitively; create truncates it.
    ASSERT_EQ(DosOpen("out.dat", OpenReadWrite, handle), 0);
    char buffer[16];
    // 16 bytes are asked for and 4 arrive: a short read is a success, as is the read of 0 bytes
    // that marks the end of the file.
    ASSERT_EQ(DosRead(handle, buffer, sizeof buffer, done), 0);
    EXPECT_EQ(std::string(buffer, done), "0123");
    ASSERT_EQ(DosRead(handle, buffer, sizeof buffer, done), 0);
    EXPECT_EQ(done, 0) << "the end of the file";
    DosClose(handle);
    // The create finds Out.Dat despite the other case, empties it and keeps its spelling, so no
    // second file OUT.DAT may appear beside it.
    ASSERT_EQ(DosCreate("OUT.DAT", handle), 0);
    DosClose(handle);
    EXPECT_EQ(ReadHostFile("c/Out.Dat"), "");
    EXPECT_FALSE(HostExists("c/OUT.DAT"));
}

TEST_F(HostDrives, DirectoriesRenameDeleteAndAttributes) {
    WriteHostFile("c/Ro.Txt", "r", 0444);
    ASSERT_EQ(DosMakeDir("C:\\Inbound"), 0);
    EXPECT_TRUE(HostExists("c/Inbound"));
    ASSERT_EQ(DosMakeDir("inbound\\Sub"), 0);
    EXPECT_TRUE(HostExists("c/Inbound/Sub"));

    uint16_t handle;
    ASSERT_EQ(DosCreate("C:\\MAIL.PKT", handle), 0);
    DosClose(handle);
    // The source is found whatever its case, while the target is new and takes the spelling given
    // here.
    ASSERT_EQ(DosRename("C:\\mail.pkt", "C:\\INBOUND\\Mail.Pkt"), 0) << "a move within the drive";
    EXPECT_FALSE(HostExists("c/MAIL.PKT"));
    EXPECT_TRUE(HostExists("c/Inbound/Mail.Pkt"));
    ASSERT_EQ(DosRename("C:\\INBOUND\\SUB", "C:\\INBOUND\\Files"), 0) << "directories too";
    EXPECT_TRUE(HostExists("c/Inbound/Files"));

    uint8_t attributes = 0;
    ASSERT_EQ(DosGetAttributes("C:\\INBOUND\\MAIL.PKT", attributes), 0);
    EXPECT_EQ(attributes, AttrArchive);
    ASSERT_EQ(DosGetAttributes("C:\\INBOUND", attributes), 0);
    EXPECT_EQ(attributes, AttrDirectory);
    ASSERT_EQ(DosGetAttributes("C:\\RO.TXT", attributes), 0);
    EXPECT_EQ(attributes, AttrArchive | AttrReadOnly);

    // A directory must be empty to be removed, so the file and the inner directory go before
    // INBOUND.
    ASSERT_EQ(DosDelete("C:\\INBOUND\\MAIL.PKT"), 0);
    ASSERT_EQ(DosRemoveDir("C:\\INBOUND\\FILES"), 0);
    ASSERT_EQ(DosRemoveDir("C:\\INBOUND"), 0);
    EXPECT_FALSE(HostExists("c/Inbound"));
    EXPECT_EQ(DosRemoveDir("C:\\"), 16) << "the root is the current directory here";
    Restart("c/dmount");
    // The current drive is D: now, so the root of C: is refused with 5 instead of 16.
    EXPECT_EQ(DosRemoveDir("C:\\"), 5);
}

// ---- Directory searches --------------------------------------------------

struct Found {
    std::string name;
    uint8_t attribute;
    uint32_t size;
};

// Collects matches until the first error, whichever it is, so a missing directory gives an empty
// list just like a mask without a match. The search goes on from the state held in data.
std::vector<Found> FindAll(const char* mask, uint8_t attributes) {
    std::vector<Found> found;
    DosFindData data;
    for (uint16_t error = DosFindFirst(mask, attributes, data); error == 0; error = DosFindNext(data))
        found.push_back(Found{data.name, data.attribute, data.size});
    return found;
}

// A blank follows each name, so an empty string means no match, and comparing the text checks the
// order as well.
std::string Names(const std::vector<Found>& found) {
    std::string names;
    for (const Found& f : found) names += f.name + " ";
    return names;
}

TEST_F(HostDrives, FindListsWhatTheAttributeMaskAdmits) {
    MakeHostDir("c/Hyd");
    MakeHostDir("c/Hyd/Sub");
    WriteHostFile("c/Hyd/b.pkt", "12345");
    WriteHostFile("c/Hyd/A.TXT", "1");
    WriteHostFile("c/Hyd/ro.txt", "22", 0444);
    WriteHostFile("c/Hyd/LongFileName.txt", "long");
    WriteHostFile("c/Hyd/.profile", "dot");
    WriteHostFile("c/Hyd/two.dots.x", "dots");

    std::vector<Found> files = FindAll("C:\\HYD\\*.*", 0);
    // LongFileName has more than 8 characters, .profile has nothing before its dot, and two.dots.x
    // has two dots, so none of them is an 8.3 name. The order is by byte value, which puts A.TXT
    // before b.pkt.
    EXPECT_EQ(Names(files), "A.TXT b.pkt ro.txt ") << "plain files only, names as on disk, 8.3 only";
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].attribute, AttrArchive);
    EXPECT_EQ(files[1].size, 5u);
    EXPECT_EQ(files[2].attribute, AttrArchive | AttrReadOnly);

    // The directory bit adds directories to the plain files; it does not select them alone.
    EXPECT_EQ(Names(FindAll("C:\\HYD\\*.*", AttrDirectory)), ". .. A.TXT Sub b.pkt ro.txt ");
    EXPECT_EQ(Names(FindAll("c:/hyd/*.*", AttrHidden | AttrSystem)), "A.TXT b.pkt ro.txt ");
    EXPECT_EQ(Names(FindAll("C:\\HYD\\*.*", AttrVolume)), "") << "no volume label on the host";
    // The volume bit is set here too, but together with the others it does not empty the list as
    // it does by itself.
    EXPECT_EQ(Names(FindAll("C:\\HYD\\*.*", 0x3F)), ". .. A.TXT Sub b.pkt ro.txt ");
    std::vector<Found> dirs = FindAll("C:\\HYD\\S*", AttrDirectory);
    ASSERT_EQ(dirs.size(), 1u);
    EXPECT_EQ(dirs[0].attribute, AttrDirectory);
    EXPECT_EQ(Names(FindAll("C:\\*.*", AttrDirectory)), "Hyd dmount ") << "no \".\" in the root";

    Restart("c/Hyd");
    EXPECT_EQ(Names(FindAll("*.TXT", 0)), "A.TXT ro.txt ") << "relative to the current directory";
    EXPECT_EQ(Names(FindAll("C:*.PKT", 0)), "b.pkt ");
    // Sub is empty, but below the root a directory still lists its own two dot entries.
    EXPECT_EQ(Names(FindAll("SUB\\*.*", AttrDirectory)), ". .. ");
}

TEST_F(HostDrives, FindSurvivesDeletingWhatItFound) {
    MakeHostDir("c/In");
    std::set<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        // Built step by step: GCC 12 warns falsely (-Wrestrict) on "F" + std::string at -O2.
        std::string name = "F";
        name += std::to_string(i);
        name += ".PKT";
        WriteHostFile("c/In/" + name, "x");
        expected.insert(name);
    }
    std::set<std::string> seen;
    DosFindData data;
    for (uint16_t error = DosFindFirst("C:\\IN\\*.PKT", 0, data); error == 0; error = DosFindNext(data)) {
        // Deleting entries during a search could make it skip or repeat names. The insert catches
        // a repeat, and the comparison with expected after the loop catches a skip.
        EXPECT_TRUE(seen.insert(data.name).second) << data.name << " came twice";
        std::string path = std::string("C:\\IN\\") + data.name;
        EXPECT_EQ(DosDelete(path.c_str()), 0);
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(DosFindNext(data), 18) << "and stays at its end";
}

TEST_F(HostDrives, AbandonedSearchesLeakNothing) {
    WriteHostFile("c/a.txt", "a");
    WriteHostFile("c/b.txt", "b");
    DosFindData old;
    ASSERT_EQ(DosFindFirst("*.TXT", 0, old), 0);
    auto openDescriptors = [] {
        int count = 0;
        std::string list = "/proc/self/fd";
        if (FILE* pipe = popen(("ls " + list + " | wc -l").c_str(), "r")) {
            if (fscanf(pipe, "%d", &count) != 1) count = -1;
            pclose(pipe);
        }
        return count;
    };
    int before = openDescriptors();
    // Two files match, so each of these searches is left with one still to come and is never run
    // to its end.
    for (int i = 0; i < 500; ++i) {
        DosFindData data;
        ASSERT_EQ(DosFindFirst("*.TXT", 0, data), 0);
    }
    EXPECT_EQ(openDescriptors(), before);
    // After 500 newer searches, old must report that there are no more files and must not hand out
    // a name belonging to one of them.
    EXPECT_EQ(DosFindNext(old), 18) << "a search whose slot was taken over hands out nothing";
    EXPECT_EQ(Names(FindAll("*.TXT", 0)), "a.txt b.txt ");
}

struct WildcardCase {
    const char* mask;
    const char* name;
    bool matches;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WildcardCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const WildcardCase& c, std::ostream* out) { *out << c.mask << " on " << c.name; }

class HostWildcards : public HostDrives, public testing::WithParamInterface<WildcardCase> {};

TEST_P(HostWildcards, MaskMatchesAsOnDos) {
    const WildcardCase& c = GetParam();
    // The directory holds a single file, so the search either finds that name or ends with 18.
    MakeHostDir("c/W");
    WriteHostFile(std::string("c/W/") + c.name, "x");
    std::string mask = std::string("C:\\W\\") + c.mask;
    DosFindData data;
    uint16_t error = DosFindFirst(mask.c_str(), 0, data);
    EXPECT_EQ(error, c.matches ? 0 : 18) << c.mask << " on " << c.name;
    if (error == 0) {
        EXPECT_STREQ(data.name, c.name);
    }
}

// Name and extension are matched as separate fields. "*" fills the rest of its field with "?", and
// a "?" also accepts a missing character at the end: "*.MO?" takes X.MO and X.MO1, but not X.M,
// since the "O" must be there. A mask without a dot asks for an empty extension, so "*" takes
// README and not A.TXT, while "*.*" takes both.
const WildcardCase WildcardCases[] = {
    {"*.*", "README", true},           {"*.*", "A.TXT", true},
    {"*", "README", true},             {"*", "A.TXT", false},
    {"*.", "README", true},            {"*.", "A.TXT", false},
    {"*.MO?", "X.MO", true},           {"*.MO?", "X.MO1", true},
    {"*.MO?", "X.M", false},           {"*.MO?", "X.MPD", false},
    {"?.TXT", "A.TXT", true},          {"?.TXT", "AB.TXT", false},
    {"??.TXT", "A.TXT", true},         {"FILE.TXT", "file.txt", true},
    {"a*.t*", "ABC.TXT", true},        {"FILE", "FILE.TXT", false},
    {"A*B.TXT", "AC.TXT", true}, // DOS ignores what follows "*" in its field
    {"*.T", "A.TXT", false},           {"QVX~TEMP.LOG", "qvx~temp.log", true},
    {"????????.???", "ABCDEFGH.IJK", true}, {"*.*", "LongFileName.txt", false},
    {"*.*", "name.tar.gz", false},
};

INSTANTIATE_TEST_SUITE_P(Masks, HostWildcards, testing::ValuesIn(WildcardCases),
                         [](const testing::TestParamInfo<WildcardCase>& info) {
                             // Masks contain characters that are not permitted in test names, so
                             // the index is used. A row inserted in the table renumbers those
                             // behind it.
                             return "case" + std::to_string(info.index);
                         });

// ---- Starting programs ---------------------------------------------------

TEST_F(HostDrives, ExecReportsExitCodeSignalAndArguments) {
    WriteHostFile("c/exit7", "#!/bin/sh\nexit 7\n", 0755);
    WriteHostFile("c/exit300", "#!/bin/sh\nexit 300\n", 0755);
    WriteHostFile("c/killself", "#!/bin/sh\nkill -TERM $$\n", 0755);
    // Prints the argument count and then each argument, with "|" after every item, so empty or
    // joined arguments would show. args.out lands in the working directory, c.
    WriteHostFile("c/args", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > args.out\n", 0755);
    uint16_t status = 0xFFFF;

    EXPECT_EQ(DosExec("C:\\EXIT7", "", status), 0);
    EXPECT_EQ(status, 7);
    EXPECT_EQ(DosExec("C:\\EXIT300", "", status), 0);
    // The host keeps the low 8 bits of an exit code, so 300 arrives as 44.
    EXPECT_EQ(status, 300 & 0xFF);
    EXPECT_EQ(DosExec("C:\\KILLSELF", "", status), 0);
    // A death by signal has 1 in the high byte and the signal number in the low one: SIGTERM is
    // 15, so the status is 0x10F. A normal exit leaves the high byte 0.
    EXPECT_EQ(status, 0x100 | SIGTERM);

    // The two blanks after COM1 do not make an empty word, so 4 words arrive, and the text behind
    // the carriage return is dropped.
    EXPECT_EQ(DosExec("ARGS", " -p COM1  s\t@list\r ignored", status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadHostFile("c/args.out"), "4|-p|COM1|s|@list|") << "split at blanks and tabs, ended at CR";

    // The tail has 131 characters, a blank and 130 times "x". The first 126 are kept, and without
    // the blank 125 remain.
    std::string tail = " " + std::string(130, 'x');
    EXPECT_EQ(DosExec("ARGS", tail.c_str(), status), 0);
    EXPECT_EQ(ReadHostFile("c/args.out"), "1|" + std::string(125, 'x') + "|") << "126 characters arrive";
}

// The host has nothing to swap: the swapping start is the plain one and says so.
TEST_F(HostDrives, ExecSwappedStartsAsExecAndSwapsNothing) {
    WriteHostFile("c/exit7", "#!/bin/sh\nexit 7\n", 0755);
    uint16_t status = 0xFFFF;
    // Starts at a different value from the one expected, so the check shows that the call stored
    // its answer.
    uint8_t swap = SwapRefused;
    EXPECT_EQ(DosExecSwapped("C:\\EXIT7", "", status, swap), 0);
    EXPECT_EQ(status, 7);
    EXPECT_EQ(swap, SwapNotNeeded);
    EXPECT_EQ(DosExecSwapped("C:\\NONE.EXE", "", status, swap), 2);
}

} // namespace
