/*
 * Answers questions about paths through DOS attribute calls, searches directory lists, resolves
 * relative paths and changes directory entries. The queries do not note a failure in the I/O error
 * latch, while the four changing operations do. Finding the program's own directory strings
 * several of these together: a search along PATH where DOS supplies no program path, then the
 * expansion, then a cut after the last backslash.
 */
#include "files.h"

#include "io_error.h"
#include "platform.h"
#include "sections.h"
#include "text.h"

static bool Attributes(TextView path, uint8_t& attributes) {
    if (path.length == 0) return false;
    return DosGetAttributes(ToCText(path).chars, attributes) == 0;
}

bool FileExists(TextView path) {
    uint8_t attributes = 0;
    // DOS also answers for a device (CON, NUL, ...) in any directory: that is
    // no file, and reading CON would wait for a keyboard nobody watches.
    return Attributes(path, attributes) && (attributes & (AttrDirectory | AttrVolume)) == 0 &&
           !DosIsDevice(ToCText(path).chars);
}

bool EntryExists(TextView path) {
    uint8_t attributes = 0;
    return Attributes(path, attributes);
}

BoundedString<79> SearchFile(TextArg name, TextArg dirList) {
    BoundedString<79> candidate(name);
    if (FileExists(candidate)) return candidate;
    unsigned start = 0;
    while (start < dirList.length) {
        unsigned end = start;
        while (end < dirList.length && dirList.chars[end] != ';') ++end;
        Text255 dir(TextView(dirList.chars + start, static_cast<uint8_t>(end - start)));
        // Empty entries, as in "A;;B", are skipped, so they do not stand for the current
        // directory.
        if (dir.length > 0) {
            char last = dir.chars[dir.length - 1];
            // "C:" gets no backslash: "C:zm.exe" means the current directory of C:, "C:\zm.exe"
            // its root.
            if (last != ':' && last != '\\') dir = dir + "\\";
            candidate = dir + name;
            if (FileExists(candidate)) return candidate;
        }
        start = end + 1;
    }
    return BoundedString<79>();
}

// Drops the last component of an expanded path "C:\A\B" (never the root).
STARTUP_ONLY static void DropComponent(Text255& path) {
    // An expanded path begins with "X:\", so 3 is the length of a root and the least that remains.
    unsigned end = path.length;
    while (end > 3 && path.chars[end - 1] != '\\') --end;
    // "C:\A\B" -> "C:\A"; "C:\A" -> "C:\"
    path.length = static_cast<uint8_t>(end > 3 ? end - 1 : 3);
}

BoundedString<79> ExpandPath(TextArg name) {
    Text255 rest = UpperCase(name);
    char drive;
    if (rest.length >= 2 && rest.chars[1] == ':') {
        drive = rest.chars[0];
        Delete(rest.Span(), 1, 2);
    } else {
        drive = static_cast<char>('A' + DosCurrentDrive() - 1);
    }
    Text255 result;
    Add(result, TextView(&drive, 1));
    Add(result, ":\\");
    if (rest.At(1) == '\\') {
        Delete(rest.Span(), 1, 1);
    } else {
        char current[65] = {};
        uint8_t number = drive >= 'A' && drive <= 'Z' ? static_cast<uint8_t>(drive - 'A' + 1) : 0;
        // The directory is joined behind "C:\", so it must come without drive or leading
        // backslash; an empty one, the root, adds nothing.
        if (DosCurrentDirectory(number, current) == 0 && current[0] != '\0') {
            Add(result, current);
            Add(result, "\\");
        }
    }
    // Resolve the components one at a time; a trailing "\" stays.
    unsigned i = 0;
    while (i < rest.length) {
        unsigned end = i;
        while (end < rest.length && rest.chars[end] != '\\') ++end;
        TextView part(rest.chars + i, static_cast<uint8_t>(end - i));
        bool slash = end < rest.length;
        if (part == ".") {
            if (!slash && result.length > 3) result.length--; // "C:\XP\." -> "C:\XP"
        } else if (part == "..") {
            // With "C:\XP\BIN\" the backslash goes first, then DropComponent leaves "C:\XP"; at
            // "C:\" both steps change nothing, so ".." cannot climb above the root.
            if (result.length > 3) result.length--; // the "\" after the last component
            DropComponent(result);
            if (slash && result.length > 3) Add(result, "\\");
        } else if (part.length > 0) {
            Add(result, part);
            if (slash) Add(result, "\\");
        }
        i = end + 1;
    }
    return BoundedString<79>(result);
}

Text255 OwnDirectory() {
    BoundedString<79> program;
    if ((DosVersion() & 0xFF) < 3) {
        // No program path before DOS 3: the bridge stands where zm.exe stood.
        program = SearchFile("zm.exe", EnvironmentValue("PATH"));
    } else {
        char path[80] = {};
        ProgramPath(path, sizeof path);
        program = TextView(path);
    }
    // An empty name expands to the current directory with its backslash, which is thus the answer
    // when the search found nothing.
    program = ExpandPath(program);
    unsigned cut = program.length;
    while (cut > 0 && program.chars[cut - 1] != '\\' && program.chars[cut - 1] != ':') --cut;
    Text255 dir(TextView(program.chars, static_cast<uint8_t>(cut)));
    if (dir.length > 0 && dir.chars[dir.length - 1] == '\\') dir.length--;
    return dir + "\\";
}

Text255 EnvironmentValue(const char* name) {
    // Room for 255 characters and the NUL, the most a Text255 can take.
    char value[256] = {};
    GetEnvironment(name, value, sizeof value);
    return Text255(value);
}

void RenameFile(TextView from, TextView to) {
    // An earlier pending error skips the operation, so a series of changes stops at the first
    // failure until IoResult clears the latch.
    if (IoErrorLatch != 0) return;
    NoteIoError(DosRename(ToCText(from).chars, ToCText(to).chars));
}

void DeleteFile(TextView path) {
    if (IoErrorLatch != 0) return;
    NoteIoError(DosDelete(ToCText(path).chars));
}

void MakeDirectory(TextView path) {
    if (IoErrorLatch != 0) return;
    NoteIoError(DosMakeDir(ToCText(path).chars));
}

void RemoveDirectory(TextView path) {
    if (IoErrorLatch != 0) return;
    NoteIoError(DosRemoveDir(ToCText(path).chars));
}
