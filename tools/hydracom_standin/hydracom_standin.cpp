// A stand-in for HydraCom, for the bridge's end-to-end tests. Tests copy it
// into a CrossPoint tree as HYDRACOM.EXE; the bridge starts it there as it
// would start the real program. By default it behaves as HydraCom 1.00 does,
// as far as the bridge can see; the letters of older HydraComs are an option.
//
// Start-up, as HydraCom 1.00's:
// - HYDRACOM.CTL beside the program: the command line is ignored, nothing is
//   sent or received, no result log is written; the run ends with 0.
// - HYDRACOM.CFG beside the program is read before the command line: its
//   lines hold the same words ("PORT 3", "NOCARRIER"); ";" starts a comment.
// - The command line: every word upper-cased, a keyword known by its first
//   three letters: RES FILE, HAN NON|SOF|HAR|BOT, POR N, SPE N (or BAU N),
//   LIN N, NOC (no carrier detection; each HAN adds to the handshake, NON
//   clears it), REC DIR ("\" added unless DIR ends in
//   "\", "/" or ":"; neither checked nor created), SEN followed by file specs
//   and @lists, all to the end; besides, without effect here, the words that
//   take no value (PAR, NOI, DRO, NOB, MAI, NOO, HDX, NOR, NOS) and LOG, LEV,
//   TXW, RXW, OPT with their value. Any other word is reported as unknown and
//   skipped, one word at a time (so "fif 14" costs two reports). Without RES,
//   DSZLOG names the result log. HydraCom 1.00 has no word for a port's
//   address, its IRQ or a FOSSIL: it opens a port by number, through a FOSSIL
//   driver when one answers.
// - What it used goes to HYDLINE.TXT, when that file exists, a line a run:
//   "PORT n SPEED n HANDSHAKE x CARRIER WATCHED|IGNORED", and "HYDRACOM.CFG"
//   after it when it was read.
// - The line: the scenario's "wires" says what the line gives. Without
//   carrier detect, a HydraCom that watches the carrier ends at once; without
//   CTS, one with a hardware handshake sends nothing: either way nothing is
//   sent or received and the run ends with 1, the reason on the console.
// - The remote's patience: REMOTE.TXT ("patience N") in the current
//   directory makes the remote give up when a run that sends from an @list
//   (batch #2) starts more than N seconds after the previous run ended (as
//   HYDCLOCK.TXT has it): nothing happens and the run ends with 1. Every run
//   appends "hydracom start CS" and "hydracom end CS" (the time of day in
//   hundredths of a second, the DOS clock on DOS) to HYDCLOCK.TXT when that
//   file or REMOTE.TXT exists.
//
// Besides, it appends the command tail it was given, as given, its words
// joined by one blank, as one line to HYDTAIL.TXT in the current directory
// (two runs, two lines), and it creates the result log when it is missing.
//
// What is sent: each file spec, on the command line or as the first word of
// a list line, upper-cased; "*" and "?" are expanded (hidden and system files
// are skipped); a leading "^" deletes the file after it was sent, "#" cuts it
// to nothing. A list is read as HydraCom 1.00 reads it: in pieces of at most
// 199 characters (the rest of a longer line is the next entry), text after
// ";" a comment, words split at blanks, tabs and Ctrl-Z, blank pieces
// skipped; more than 50 words in a piece end the run with status 2. Missing
// files and lists are reported and skipped.
//
// In place of a Hydra session it acts out a scenario: the file named by the
// environment variable HYDSCEN, or HYDSCEN.TXT in the current directory, one
// command a line, words separated by blanks; empty lines and lines beginning
// with ";" are skipped. A line beginning with "1:" applies only to a run
// whose send clause names no "@list" (the bridge's batch #1), one beginning
// with "2:" only to a run that sends from an "@list" (batch #2), one
// beginning with "@N:" only to the N-th run in this directory (as counted by
// the lines of HYDTAIL.TXT: a redialled batch #1 is run 2); other lines
// apply to every run. Without a scenario file it sends its files and ends.
//
//    wires [nodcd] [nocts]
//        What the line gives (read before all else): no carrier detect, no
//        CTS. Without this line it gives both.
//    letters older | letters 1.00
//        The status letters of what follows: HydraCom 1.00's "R" received and
//        "H" sent (the default), or the older "H" received and "h" sent.
//    recv SRC NAME [CPS [ERRORS]]
//        Receives a byte-for-byte copy of SRC as NAME (upper-cased) into the
//        receive directory, the way HydraCom does: written as BAD-XFER.nnn
//        first and renamed when complete; when NAME exists there, the
//        extension counts up (X.PKT becomes X.PK0, FILE becomes FILE.000).
//        Then a result line with the final name. CPS defaults to 9999 (no
//        measurable time), 0 for an empty file; ERRORS to 0. The file gets
//        SRC's date and time (where the DOS sets it). A missing receive
//        directory, or a file of that name, size and time already there (the
//        stand-in compares the bytes): the file is skipped, with no line.
//    take DIR    Receives every file of the directory DIR at once: the
//                (empty) receive directory is removed and DIR, which must lie
//                beside it, renamed to it; then a result line for each of its
//                files, in the directory's order, as "recv" writes it. For
//                benches of many files, where the receptions themselves are
//                not what is measured.
//    fail SRC NAME [LETTER]
//        A reception of NAME that breaks off halfway: BAD-XFER.nnn with the
//        first half of SRC. A .PKT or .REQ, or a part under 1024 bytes, is
//        deleted; otherwise it stays and "NAME BAD-XFER.nnn SIZE TIME" (SRC's
//        size, its DOS date and time in octal) goes to BAD-XFER.LOG there.
//        HydraCom writes no result line for it; with LETTER the stand-in
//        writes one anyway, with that status letter.
//    send [LETTER [CPS [ERRORS]]]
//        Sends every file of the send clause: one result line each, with its
//        size and its spec as given, upper-cased; LETTER defaults to the
//        dialect's "sent" letter.
//    drop N      the link breaks during our N-th file (counted over the run):
//                no line for it, nothing more is sent, status 1.
//    noport      HydraCom's runtime error (no COM port): ends at once with 2.
//    line TEXT   appends TEXT to the result log as it stands.
//    results FILE appends the bytes of FILE to the result log as they are.
//    exit N      the exit status (0 unless given or set by "drop").
//    signal N    ends abnormally instead of exiting (standin_end.h): on the
//                host by signal N, on DOS resident with exit code N.
//    nores       leaves no result log behind (the file is deleted at the end).
//    memory FILE writes the largest free block of conventional memory into
//                FILE as "PARAGRAPHS BYTES" (0 on the host).
//    poison      before a normal end, fills all memory DOS gave the run and
//                all free memory with HLT (standin_end.h): a parent that runs
//                code there afterwards stops. Nothing happens on the host.
//    damage FILE flips the byte in the middle of FILE (the bridge's swap
//                file, say); truncate FILE cuts FILE to half its length.
//    xms damage  overwrites bytes near the start of the newest extended
//                memory block (the parent's); "xms shrink" cuts it to 1 KB
//                (DOS only).
//    interrupt   at a resident end ("signal"), stays whole and leaves a hook
//                on INT 21h: when the parent has set INT 24h afresh, its
//                next DOS call meets a Ctrl-Break and a critical error
//                first, as from DOS; the answer to the critical error goes
//                into C:\_INTR.TXT (DOS only).
//    parent FILE writes the segment of the parent's PSP into FILE (0 on the
//                host).
//    hog         takes all free memory; it stays taken, with all of the
//                stand-in's own block, when the run ends resident
//                ("signal"), else DOS frees it (DOS only).
//    cd, attrib, vectors: a HydraCom that misbehaves towards its parent
//                (standin_misbehave.h).
//
// Result lines have the layout of HydraCom 1.00:
//   "%c %6ld %5u bps %4ld cps %s errors     0 1024 %s -1"
// letter, bytes, line speed ("lin", else "spe", else 0), characters per
// second, errors (HydraCom 1.00 always writes 0), name.
#include "common/common.h"
#include "platform.h"
#include "standin_end.h"
#include "standin_misbehave.h"

// The DOS form runs on an 8 KB stack, so text is built in the few static
// buffers below rather than in temporaries of 256 bytes each.

static BoundedString<79> ResultLog;  // "res"; empty: no result log
static BoundedString<79> ReceiveDir; // "rec" with a trailing "\"; empty: current directory
static BoundedString<10> LineSpeed = "0";
static uint16_t FirstSendArgument;   // the first argument after "sen"; 0 without "sen"
static bool SendsFromList;           // an "@list" follows "sen"
static uint16_t ExitStatus;
static char ReceivedLetter = 'R';    // HydraCom 1.00's letters; "letters older": H and h
static char SentLetter = 'H';
static uint16_t DropAt;              // "drop N": the link breaks during our N-th file
static uint16_t FilesStarted;        // our files begun in this run
static bool Dropped;
static uint16_t RunNumber;           // this run's line in HYDTAIL.TXT
static bool EndsAbnormally;
static uint8_t AbnormalNumber;
static bool KeepsResultLog = true;
static bool Poisons;
static bool NoCarrier;               // "noc": carrier detection off
static uint8_t FlowFlags;            // "han" as HydraCom keeps it: 2 RTS/CTS, 9 XON/XOFF
static BoundedString<10> PortNumber = "1";
static bool ConfigurationRead;
static bool LineGivesNoDcd;          // "wires nodcd"
static bool LineGivesNoCts;          // "wires nocts"

static Text255 Words[5];   // words 1 to 5 of the scenario line being run
static Text255 Rest;       // the scenario line from its second word on
static Text255 Line;       // a line being built for a file or the console
static Text255 FromPath;   // paths of the file operation at hand
static Text255 ToPath;
static Text255 Number;     // LongToText's result
static uint8_t CopyBuffer[2048];
static DosFindData Found;  // the entry a wildcard or a time stamp came from

// ---- Text ------------------------------------------------------------------

static void ArgumentInto(uint16_t index, Text255& out) {
    char text[256] = {};
    ArgumentAt(index, text, sizeof text);
    out = text;
}

static bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Offset of the first character of word N (1-based) of Text; Text's length
// when there is no such word.
static unsigned WordStart(TextView text, unsigned n) {
    unsigned i = 0;
    for (unsigned word = 1;; ++word) {
        while (i < text.length && IsBlank(text.chars[i])) ++i;
        if (word == n || i >= text.length) return i;
        while (i < text.length && !IsBlank(text.chars[i])) ++i;
    }
}

static void WordInto(TextView text, unsigned n, Text255& out) {
    unsigned start = WordStart(text, n);
    unsigned end = start;
    while (end < text.length && !IsBlank(text.chars[end])) ++end;
    out = TextView(text.chars + start, static_cast<uint8_t>(end - start));
}

static TextView LongToText(int32_t n) {
    char digits[12];
    unsigned count = 0;
    uint32_t value = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    do {
        digits[11 - count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (n < 0) digits[11 - count++] = '-';
    Number = TextView(digits + 12 - count, static_cast<uint8_t>(count));
    return Number;
}

// Text appended to Target, with blanks in front to fill Width characters.
static void AddChar(Text255& line, char c) {
    Add(line, TextView(&c, 1));
}

static void AppendPadded(Text255& target, TextView text, unsigned width) {
    for (unsigned n = text.length; n < width; ++n) AddChar(target, ' ');
    Add(target, text);
}

static void Join(Text255& target, TextView a, TextView b, TextView c = TextView(),
                 TextView d = TextView()) {
    target = a;
    Add(target, b);
    Add(target, c);
    Add(target, d);
}

static void Say(TextView a, TextView b = TextView(), TextView c = TextView(),
                TextView d = TextView()) {
    Join(Line, a, b, c, d);
    WriteLine(Line);
}

static TextView Or(TextView text, TextView fallback) {
    return text.length > 0 ? text : fallback;
}

// ---- Files -------------------------------------------------------------------

static void AppendLineTo(TextView fileName, TextView text) {
    TextFile file;
    TextAppendOrCreate(file, fileName);
    CheckIo("AppendLineTo/open", fileName);
    TextWriteLine(file, text);
    CheckIo("AppendLineTo/write", fileName);
    TextClose(file);
    CheckIo("AppendLineTo/close", fileName);
}

static int32_t SizeOf(TextView path) { return FileSizeOf(path); }

// The stamp of the file Path, DOS date in the high word; 0 when it is missing.
static uint32_t StampOf(TextView path) {
    if (DosFindFirst(ToCText(path).chars, 0, Found) != 0) return 0;
    return static_cast<uint32_t>(Found.date) << 16 | Found.time;
}

// Copies the first Limit bytes of Source (all of it when Limit is negative)
// into a new file Target, which gets Source's stamp when it is whole;
// returns the number of bytes copied.
static int32_t CopyFile(TextView source, TextView target, int32_t limit) {
    uint32_t stamp = StampOf(source);
    BinaryFile from;
    BinaryFile to;
    BinaryOpen(from, source, OpenRead);
    CheckIo("CopyFile/open", source);
    BinaryCreate(to, target);
    CheckIo("CopyFile/create", target);
    int32_t copied = 0;
    for (;;) {
        uint16_t want = sizeof CopyBuffer;
        if (limit >= 0 && limit - copied < want) want = static_cast<uint16_t>(limit - copied);
        if (want == 0) break;
        uint16_t got = BinaryRead(from, CopyBuffer, want);
        CheckIo("CopyFile/read", source);
        if (got == 0) break;
        BinaryWrite(to, CopyBuffer, got);
        CheckIo("CopyFile/write", target);
        copied += got;
    }
    if (limit < 0 && stamp != 0) {
        DosSetFileTime(to.handle, static_cast<uint16_t>(stamp), static_cast<uint16_t>(stamp >> 16));
    }
    BinaryClose(from);
    BinaryClose(to);
    CheckIo("CopyFile/close", target);
    return copied;
}

// True when the files A and B hold the same bytes.
static bool SameBytes(TextView a, TextView b) {
    if (SizeOf(a) != SizeOf(b)) return false;
    BinaryFile first;
    BinaryFile second;
    BinaryOpen(first, a, OpenRead);
    CheckIo("SameBytes/open", a);
    BinaryOpen(second, b, OpenRead);
    CheckIo("SameBytes/open", b);
    constexpr uint16_t Half = sizeof CopyBuffer / 2;
    bool same = true;
    for (;;) {
        uint16_t got = BinaryRead(first, CopyBuffer, Half);
        uint16_t other = BinaryRead(second, CopyBuffer + Half, Half);
        CheckIo("SameBytes/read", a);
        if (got != other) same = false;
        for (uint16_t i = 0; same && i < got; ++i) same = CopyBuffer[i] == CopyBuffer[Half + i];
        if (!same || got == 0) break;
    }
    BinaryClose(first);
    BinaryClose(second);
    CheckIo("SameBytes/close", a);
    return same;
}

static bool FreeInReceiveDir(TextView name) {
    Join(ToPath, ReceiveDir, name);
    return !EntryExists(ToPath);
}

// The first free BAD-XFER.000 to .999 of the receive directory, into Out.
static void FreeBadXferName(BoundedString<12>& out) {
    for (unsigned n = 0; n <= 999; ++n) {
        Text255 name = TextView("BAD-XFER.");
        AddChar(name, static_cast<char>('0' + n / 100));
        AddChar(name, static_cast<char>('0' + n / 10 % 10));
        AddChar(name, static_cast<char>('0' + n % 10));
        out = name;
        if (FreeInReceiveDir(out)) return;
    }
}

// Name itself when it is free in the receive directory; otherwise the
// extension's last characters count up as digits.
static void FreeReceiveName(TextView name, BoundedString<12>& out) {
    out = name;
    if (FreeInReceiveDir(out)) return;
    unsigned dot = name.length;
    while (dot > 0 && name.chars[dot - 1] != '.') --dot;
    BoundedString<8> base = name;
    BoundedString<3> extension;
    if (dot > 0) {
        base = TextView(name.chars, static_cast<uint8_t>(dot - 1));
        extension = TextView(name.chars + dot, static_cast<uint8_t>(name.length - dot));
    }
    Text255 padded(extension);
    while (padded.length < 3) AddChar(padded, '0');
    extension = padded;
    for (unsigned n = 0; n <= 999; ++n) {
        TextView digits = LongToText(static_cast<int32_t>(n));
        Text255 name(base);
        AddChar(name, '.');
        Add(name, TextView(extension.chars, static_cast<uint8_t>(3 - digits.length)));
        Add(name, digits);
        out = name;
        if (FreeInReceiveDir(out)) return;
    }
    out = name;
}

// ---- Results -----------------------------------------------------------------

// A result line, into Line.
static void BuildResult(char letter, int32_t bytes, TextView cps, TextView errors, TextView name) {
    Line = TextView();
    AddChar(Line, letter);
    AddChar(Line, ' ');
    AppendPadded(Line, LongToText(bytes), 6);
    AddChar(Line, ' ');
    AppendPadded(Line, LineSpeed, 5);
    Add(Line, " bps ");
    AppendPadded(Line, cps, 4);
    Add(Line, " cps ");
    Add(Line, errors);
    Add(Line, " errors     0 1024 ");
    Add(Line, name);
    Add(Line, " -1");
}

static void WriteResult(char letter, int32_t bytes, TextView cps, TextView errors, TextView name) {
    if (ResultLog.Empty()) return;
    BuildResult(letter, bytes, cps, errors, name);
    AppendLineTo(ResultLog, Line);
}

// HydraCom neither checks nor creates its receive directory: a file for a
// directory that is not there is skipped.
static bool ReceiveDirMissing() {
    if (ReceiveDir.Empty()) return false;
    char last = ReceiveDir.At(ReceiveDir.length);
    if (last == ':') return false;
    Line = TextView(ReceiveDir.chars, static_cast<uint8_t>(ReceiveDir.length - 1));
    if (Line.Empty() || Line.At(Line.length) == ':' || EntryExists(Line)) return false;
    Say("Receive directory not found, file skipped: ", ReceiveDir);
    return true;
}

static void Receive(TextView source, TextView givenName, TextView cps, TextView errors) {
    if (ReceiveDirMissing()) return;
    BoundedString<12> name = UpperCase(givenName);
    // What the receive directory holds already, by name, size and stamp, is
    // not received again (a redialled session offering the same file). The
    // bytes stand in for the stamp, which DOSBox does not set.
    Join(ToPath, ReceiveDir, name);
    if (FileExists(ToPath) && SameBytes(ToPath, source)) {
        Say("Already received, skipped: ", name);
        return;
    }
    BoundedString<12> partial;
    BoundedString<12> final;
    FreeBadXferName(partial);
    Join(FromPath, ReceiveDir, partial);
    int32_t bytes = CopyFile(source, FromPath, -1);
    FreeReceiveName(name, final); // leaves the new path in ToPath
    RenameFile(FromPath, ToPath);
    CheckIo("Receive/rename", ToPath);
    Say("Received ", final, " bytes: ", LongToText(bytes));
    WriteResult(ReceivedLetter, bytes, Or(cps, bytes == 0 ? "0" : "9999"), Or(errors, "0"), final);
}

// A whole batch of receptions laid out beforehand: the directory Dir, beside
// the receive directory, becomes it (the empty one goes first), and each of
// its files gets the result line a reception would give it. Two DOS
// operations and one directory scan however many files there are, so that a
// large session's receptions cost next to nothing next to what the bridge
// does with them.
static void TakeReceived(TextView dir) {
    if (ReceiveDir.Empty() || ReceiveDirMissing()) return;
    Line = TextView(ReceiveDir.chars, static_cast<uint8_t>(ReceiveDir.length - 1));
    ToPath = Line;
    RemoveDirectory(ToPath);
    IoResult();
    RenameFile(dir, ToPath);
    CheckIo("TakeReceived/rename", ToPath);
    TextFile results;
    if (!ResultLog.Empty()) {
        TextAppendOrCreate(results, ResultLog);
        CheckIo("TakeReceived/open", ResultLog);
    }
    Join(FromPath, ReceiveDir, "*.*");
    uint16_t count = 0;
    for (uint16_t error = DosFindFirst(ToCText(FromPath).chars, 0, Found); error == 0; error = DosFindNext(Found)) {
        ++count;
        if (!results.isOpen) continue;
        int32_t bytes = static_cast<int32_t>(Found.size);
        BoundedString<12> name = UpperCase(TextView(Found.name));
        BuildResult(ReceivedLetter, bytes, bytes == 0 ? "0" : "9999", "0", name);
        TextWriteLine(results, Line);
        CheckIo("TakeReceived/write", ResultLog);
    }
    if (results.isOpen) TextClose(results);
    CheckIo("TakeReceived/close", ResultLog);
    Say("Received ", LongToText(count), " files laid out in ", dir);
}

static void AddOctal(Text255& line, uint32_t value) {
    char digits[11];
    unsigned count = 0;
    do {
        digits[10 - count++] = static_cast<char>('0' + (value & 7));
        value >>= 3;
    } while (value != 0);
    Add(line, TextView(digits + 11 - count, static_cast<uint8_t>(count)));
}

static bool EndsWith(TextView text, TextView tail) {
    return text.length >= tail.length && Copy(text, text.length - tail.length + 1, tail.length) == tail;
}

// HydraCom keeps a broken reception to resume it in a later session, but not
// a packet or request, nor less than 1 KB of anything.
static void FailReception(TextView source, TextView givenName, TextView letter) {
    if (ReceiveDirMissing()) return;
    BoundedString<12> name = UpperCase(givenName);
    BoundedString<12> partial;
    FreeBadXferName(partial);
    Join(FromPath, ReceiveDir, partial);
    int32_t size = SizeOf(source);
    int32_t bytes = CopyFile(source, FromPath, size / 2);
    if (bytes < 1024 || EndsWith(name, ".PKT") || EndsWith(name, ".REQ")) {
        DeleteFile(FromPath);
        CheckIo("FailReception/delete", FromPath);
        Say("Reception aborted, deleted: ", name);
    } else {
        uint32_t stamp = StampOf(source);
        Join(Line, name, " ", partial, " ");
        Add(Line, LongToText(size));
        AddChar(Line, ' ');
        AddOctal(Line, stamp);
        Join(ToPath, ReceiveDir, "BAD-XFER.LOG");
        AppendLineTo(ToPath, Line);
        Say("Reception aborted, kept as ", partial, ": ", name);
    }
    if (letter.length > 0) WriteResult(letter.chars[0], bytes, "9999", "0", name);
}

// One of our files. Path is upper case; Mode is '^' (delete after sending),
// '#' (cut to nothing after sending) or 0.
static void SendFile(TextView path, char mode, char letter, TextView cps, TextView errors) {
    if (Dropped) return;
    if (!FileExists(path)) {
        Say("Not found, not sent: ", path);
        return;
    }
    if (++FilesStarted == DropAt) {
        Say("Link lost, transfer aborted: ", path);
        Dropped = true;
        ExitStatus = 1;
        return;
    }
    int32_t bytes = SizeOf(path);
    Say("Sent ", path, " bytes: ", LongToText(bytes));
    WriteResult(letter, bytes, cps, errors, path);
    if (mode == '^') {
        DeleteFile(path);
    } else if (mode == '#') {
        BinaryFile file;
        BinaryCreate(file, path);
        BinaryClose(file);
    }
    IoResult();
}

// A file spec: "^" or "#" in front, "*" and "?" expanded in its last part.
static void SendSpec(TextView given, char letter, TextView cps, TextView errors) {
    static BoundedString<79> spec;
    spec = UpperCase(given);
    char mode = spec.At(1) == '^' || spec.At(1) == '#' ? spec.At(1) : 0;
    if (mode != 0) Delete(spec.Span(), 1, 1);
    if (Pos("*", spec) == 0 && Pos("?", spec) == 0) {
        SendFile(spec, mode, letter, cps, errors);
        return;
    }
    unsigned dir = spec.length;
    while (dir > 0 && spec.chars[dir - 1] != '\\' && spec.chars[dir - 1] != ':') --dir;
    static BoundedString<79> path;
    // Found carries the search from one step to the next: sending a match
    // must not disturb it.
    for (uint16_t error = DosFindFirst(ToCText(spec).chars, 0, Found); error == 0;
         error = DosFindNext(Found)) {
        path = TextView(spec.chars, static_cast<uint8_t>(dir));
        path = path + UpperCase(TextView(Found.name));
        DosFindData keep = Found;
        SendFile(path, mode, letter, cps, errors);
        Found = keep;
    }
}

// One piece of a list: its first word is a file spec, the rest is ignored;
// more than 50 words are HydraCom's runtime error.
static void SendPiece(TextView piece, char letter, TextView cps, TextView errors) {
    unsigned words = 0;
    unsigned first = 0;
    unsigned firstEnd = 0;
    for (unsigned i = 0; i < piece.length;) {
        char c = piece.chars[i];
        if (c == ' ' || c == '\t' || c == '\x1A' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        unsigned end = i;
        while (end < piece.length && piece.chars[end] != ' ' && piece.chars[end] != '\t' &&
               piece.chars[end] != '\x1A' && piece.chars[end] != '\r' && piece.chars[end] != '\n') {
            ++end;
        }
        if (words++ == 0) {
            first = i;
            firstEnd = end;
        }
        i = end;
    }
    if (words > 50) {
        Say("Too many words on a line of the send list");
        ExitProgram(2);
    }
    if (words > 0) SendSpec(Copy(piece, first + 1, firstEnd - first), letter, cps, errors);
}

// The list in pieces of at most 199 characters, each ending after a line
// feed or when full; ";" starts a comment up to the piece's end.
static void SendList(TextArg listName, char letter, TextView cps, TextView errors) {
    BinaryFile list;
    if (!FileExists(listName)) {
        Say("Send list not found: ", listName);
        return;
    }
    BinaryOpen(list, listName, OpenRead);
    CheckIo("SendList/open", listName);
    static uint8_t buffer[512];
    static char piece[199];
    unsigned length = 0;
    bool comment = false;
    for (;;) {
        uint16_t got = BinaryRead(list, buffer, sizeof buffer);
        CheckIo("SendList/read", listName);
        for (uint16_t i = 0; i < got; ++i) {
            char c = static_cast<char>(buffer[i]);
            if (c == ';') comment = true;
            piece[length++] = comment ? ' ' : c;
            if (c == '\n' || length == sizeof piece) {
                SendPiece(TextView(piece, static_cast<uint8_t>(length)), letter, cps, errors);
                length = 0;
                comment = false;
            }
        }
        if (got == 0) break;
    }
    if (length > 0) SendPiece(TextView(piece, static_cast<uint8_t>(length)), letter, cps, errors);
    BinaryClose(list);
    CheckIo("SendList/close", listName);
}

static void SendAll(TextView letter, TextView cps, TextView errors) {
    if (FirstSendArgument == 0) return;
    char status = letter.length > 0 ? letter.chars[0] : SentLetter;
    BoundedString<10> rate = Or(cps, "9999");
    BoundedString<10> count = Or(errors, "0");
    for (uint16_t i = FirstSendArgument; i <= ArgumentCount(); ++i) {
        Text255 argument;
        ArgumentInto(i, argument);
        if (argument.At(1) == '@') {
            TextView listName(argument.chars + 1, static_cast<uint8_t>(argument.length - 1));
            SendList(UpperCase(listName), status, rate, count);
        } else {
            SendSpec(argument, status, rate, count);
        }
    }
}

static void WriteLineTo(TextView fileName) {
    TextFile file;
    TextRewrite(file, fileName);
    CheckIo("WriteLineTo/create", fileName);
    TextWriteLine(file, Line);
    TextClose(file);
    CheckIo("WriteLineTo/close", fileName);
}

static void ReportMemory(TextView fileName) {
    uint16_t paragraphs = DosLargestFreeBlock();
    Line = LongToText(paragraphs);
    AddChar(Line, ' ');
    Add(Line, LongToText(static_cast<int32_t>(paragraphs) * 16));
    WriteLineTo(fileName);
}

static void WriteNumber(TextView fileName, uint16_t number) {
    Line = LongToText(number);
    WriteLineTo(fileName);
}

static void HarmFile(TextView fileName, bool cut) {
    uint16_t handle;
    if (DosOpen(ToCText(fileName).chars, OpenReadWrite, handle) != 0) {
        Say("Cannot open ", fileName);
        return;
    }
    uint32_t size, middle;
    DosSeek(handle, 0, SeekFromEnd, size);
    DosSeek(handle, static_cast<int32_t>(size / 2), SeekFromStart, middle);
    uint8_t byte = 0;
    uint16_t done;
    if (cut) {
        DosWrite(handle, &byte, 0, done);
    } else {
        DosRead(handle, &byte, 1, done);
        byte = static_cast<uint8_t>(~byte);
        DosSeek(handle, static_cast<int32_t>(middle), SeekFromStart, middle);
        DosWrite(handle, &byte, 1, done);
    }
    DosClose(handle);
}

// The bytes of FileName at the end of the result log.
static void AppendResults(TextView fileName) {
    uint16_t from, to;
    if (ResultLog.Empty() || DosOpen(ToCText(fileName).chars, OpenRead, from) != 0) {
        Say("Cannot open ", fileName);
        return;
    }
    if (DosOpen(ToCText(ResultLog).chars, OpenReadWrite, to) != 0 && DosCreate(ToCText(ResultLog).chars, to) != 0) {
        DosClose(from);
        return;
    }
    uint32_t end;
    DosSeek(to, 0, SeekFromEnd, end);
    uint16_t got, done;
    while (DosRead(from, CopyBuffer, sizeof CopyBuffer, got) == 0 && got > 0) DosWrite(to, CopyBuffer, got, done);
    DosClose(from);
    DosClose(to);
}

// ---- Scenario ----------------------------------------------------------------

static void RunCommand(TextView line) {
    for (unsigned n = 0; n < 5; ++n) WordInto(line, n + 1, Words[n]);
    unsigned restStart = WordStart(line, 2);
    Rest = TextView(line.chars + restStart, static_cast<uint8_t>(line.length - restStart));
    Text255& command = Words[0];
    command = UpperCase(command);
    if (command == "RECV") {
        Receive(Words[1], Words[2], Words[3], Words[4]);
    } else if (command == "TAKE") {
        Words[1] = UpperCase(Words[1]);
        TakeReceived(Words[1]);
    } else if (command == "FAIL") {
        FailReception(Words[1], Words[2], Words[3]);
    } else if (command == "SEND") {
        SendAll(Words[1], Words[2], Words[3]);
    } else if (command == "LETTERS") {
        bool older = UpperCase(Words[1]) == "OLDER";
        ReceivedLetter = older ? 'H' : 'R';
        SentLetter = older ? 'h' : 'H';
    } else if (command == "DROP") {
        DropAt = static_cast<uint16_t>(TextToLong(Words[1]));
    } else if (command == "NOPORT") {
        Say("No COM port");
        ExitProgram(2);
    } else if (command == "LINE") {
        if (!ResultLog.Empty()) AppendLineTo(ResultLog, Rest);
    } else if (command == "RESULTS") {
        AppendResults(Words[1]);
    } else if (command == "EXIT") {
        ExitStatus = static_cast<uint16_t>(TextToLong(Words[1]));
    } else if (command == "SIGNAL") {
        EndsAbnormally = true;
        AbnormalNumber = static_cast<uint8_t>(TextToLong(Words[1]));
    } else if (command == "NORES") {
        KeepsResultLog = false;
    } else if (command == "MEMORY") {
        ReportMemory(Words[1]);
    } else if (command == "POISON") {
        Poisons = true;
    } else if (command == "DAMAGE" || command == "TRUNCATE") {
        HarmFile(Words[1], command == "TRUNCATE");
    } else if (command == "XMS") {
        HarmExtendedMemory(UpperCase(Words[1]) == "SHRINK");
    } else if (command == "PARENT") {
        WriteNumber(Words[1], ParentSegment());
    } else if (command == "INTERRUPT") {
        InterruptParent();
    } else if (command == "HOG") {
        HogMemory();
    } else if (!RunMisbehaviour(command, Words[1], Words[2])) {
        Say("Unknown scenario command: ", command);
    }
}

// The scenario's lines for this run, each handed to Handle without its
// run prefix; empty lines and comments are skipped.
static void ForEachScenarioLine(TextView fileName, void (*handle)(TextView line)) {
    TextFile scenario;
    TextReset(scenario, fileName);
    CheckIo("RunScenario/open", fileName);
    while (!TextEof(scenario)) {
        Text255 line;
        TextReadLine(scenario, line.Span());
        CheckIo("RunScenario/read", fileName);
        if (line.At(2) == ':' && (line.At(1) == '1' || line.At(1) == '2')) {
            if ((line.At(1) == '2') != SendsFromList) continue;
            Delete(line.Span(), 1, 2);
        }
        uint8_t colon = Pos(":", line);
        if (line.At(1) == '@' && colon > 2) {
            if (TextToLong(Copy(line, 2, colon - 2)) != RunNumber) continue;
            Delete(line.Span(), 1, colon);
        }
        line = Trim(line);
        if (line.Empty() || line.At(1) == ';') continue;
        handle(line);
    }
    TextClose(scenario);
    CheckIo("RunScenario/close", fileName);
}

static bool IsWires(TextView line) {
    WordInto(line, 1, Words[0]);
    return UpperCase(Words[0]) == "WIRES";
}

static void TakeWires(TextView line) {
    if (!IsWires(line)) return;
    for (unsigned n = 2; n <= 3; ++n) {
        WordInto(line, n, Words[1]);
        Words[1] = UpperCase(Words[1]);
        if (Words[1] == "NODCD") LineGivesNoDcd = true;
        if (Words[1] == "NOCTS") LineGivesNoCts = true;
    }
}

static void RunScenarioLine(TextView line) {
    if (!IsWires(line)) RunCommand(line);
}

// HydraCom on a line that does not give what it waits for: a carrier it
// watches, CTS for a hardware handshake.
static bool LineRefuses() {
    if (LineGivesNoDcd && !NoCarrier) {
        Say("No carrier detect on the line: carrier lost at once (use NOCARRIER)");
        return true;
    }
    if (LineGivesNoCts && (FlowFlags & 0x02) != 0) {
        Say("No CTS on the line: nothing can be sent with a hardware handshake");
        return true;
    }
    return false;
}

static void RunScenario() {
    BoundedString<79> fileName = EnvironmentValue("HYDSCEN");
    if (fileName.Empty()) fileName = "HYDSCEN.TXT";
    bool scenario = FileExists(fileName);
    if (scenario) ForEachScenarioLine(fileName, TakeWires);
    if (LineRefuses()) {
        ExitStatus = 1;
        return;
    }
    if (!scenario) {
        SendAll("", "", "");
        return;
    }
    ForEachScenarioLine(fileName, RunScenarioLine);
}

// ---- Clock and patience ------------------------------------------------------------

static int32_t Now() {
    DosTime time;
    GetTime(time);
    return ((static_cast<int32_t>(time.hour) * 60 + time.minute) * 60 + time.second) * 100 + time.hundredths;
}

static bool KeepsClock() {
    return FileExists("HYDCLOCK.TXT") || FileExists("REMOTE.TXT");
}

static void NoteClock(const char* what, int32_t time) {
    if (!KeepsClock()) return;
    Join(Line, "hydracom ", what, " ");
    Add(Line, LongToText(time));
    AppendLineTo("HYDCLOCK.TXT", Line);
}

// The time the previous run ended, from HYDCLOCK.TXT; -1 without one.
static int32_t PreviousEnd() {
    int32_t end = -1;
    if (!FileExists("HYDCLOCK.TXT")) return end;
    TextFile file;
    TextReset(file, "HYDCLOCK.TXT");
    CheckIo("PreviousEnd/open", "HYDCLOCK.TXT");
    while (!TextEof(file)) {
        TextReadLine(file, Line.Span());
        WordInto(Line, 2, FromPath);
        WordInto(Line, 3, ToPath);
        if (UpperCase(FromPath) == "END") end = TextToLong(ToPath);
    }
    TextClose(file);
    return end;
}

// Batch #2 started later than the remote waits: it has hung up.
static bool RemoteGaveUp(int32_t started) {
    if (!SendsFromList || !FileExists("REMOTE.TXT")) return false;
    TextFile file;
    TextReset(file, "REMOTE.TXT");
    CheckIo("RemoteGaveUp/open", "REMOTE.TXT");
    TextReadLine(file, Line.Span());
    TextClose(file);
    WordInto(Line, 2, FromPath);
    int32_t patience = TextToLong(FromPath) * 100;
    int32_t end = PreviousEnd();
    if (end < 0) return false;
    int32_t gap = started - end;
    if (gap < 0) gap += 8640000; // past midnight
    if (gap <= patience) return false;
    Join(Line, "The remote gave up waiting for batch 2: ", LongToText(gap / 100), " s");
    WriteLine(Line);
    return true;
}

static void NoteLineUsed() {
    if (!FileExists("HYDLINE.TXT")) return;
    Join(Line, "PORT ", PortNumber, " SPEED ", LineSpeed);
    Add(Line, " HANDSHAKE ");
    const char* const handshakes[4] = {"NON", "HAR", "SOF", "BOT"};
    Add(Line, handshakes[((FlowFlags & 0x02) != 0 ? 1 : 0) + ((FlowFlags & 0x09) != 0 ? 2 : 0)]);
    Add(Line, NoCarrier ? " CARRIER IGNORED" : " CARRIER WATCHED");
    if (ConfigurationRead) Add(Line, " HYDRACOM.CFG");
    AppendLineTo("HYDLINE.TXT", Line);
}

// ---- Command tail --------------------------------------------------------------

static BoundedString<10> Speed;
static BoundedString<10> ShownSpeed;

// The receive directory as HydraCom takes it: a "\" added unless it ends in
// "\", "/" or ":".
static void SetReceiveDir(TextView dir) {
    ReceiveDir = dir;
    char last = ReceiveDir.At(ReceiveDir.length);
    if (!ReceiveDir.Empty() && last != '\\' && last != '/' && last != ':') ReceiveDir = ReceiveDir + "\\";
}

// One keyword with the word after it (empty when there is none), both upper
// case; returns how many words it took: 2 with its value, 1 alone, 0 for an
// unknown word, which is reported and skipped alone.
static unsigned TakeOption(TextView word, TextArg value) {
    BoundedString<3> key = word;
    if (key == "RES") {
        ResultLog = value;
    } else if (key == "REC") {
        SetReceiveDir(value);
    } else if (key == "SPE" || key == "BAU") {
        Speed = value;
    } else if (key == "LIN") {
        ShownSpeed = value;
    } else if (key == "POR") {
        PortNumber = value;
    } else if (key == "HAN") {
        // Each "han" adds to the flags, NON clears them.
        BoundedString<3> flags = TextView(value.chars, value.length);
        if (flags == "SOF") FlowFlags |= 0x09;
        if (flags == "HAR") FlowFlags |= 0x02;
        if (flags == "BOT") FlowFlags |= 0x0b;
        if (flags == "NON") FlowFlags = 0;
    } else if (key == "NOC") {
        NoCarrier = true;
        return 1;
    } else if (key == "PAR" || key == "NOI" || key == "DRO" || key == "NOB" || key == "MAI" || key == "NOO" ||
               key == "HDX" || key == "NOR" || key == "NOS") {
        return 1;
    } else if (!(key == "LOG" || key == "LEV" || key == "TXW" || key == "RXW" || key == "OPT")) {
        Say("Unknown commandline parameter: ", word);
        return 0;
    }
    return 2;
}

// HYDRACOM.CFG beside the program, read before the command line.
static void ReadConfiguration(TextView fileName) {
    if (!FileExists(fileName)) return;
    TextFile file;
    TextReset(file, fileName);
    CheckIo("ReadConfiguration/open", fileName);
    while (!TextEof(file)) {
        TextReadLine(file, Line.Span());
        CheckIo("ReadConfiguration/read", fileName);
        uint8_t comment = Pos(";", Line);
        if (comment > 0) Line.length = static_cast<uint8_t>(comment - 1);
        Line = UpperCase(Line);
        WordInto(Line, 1, FromPath);
        WordInto(Line, 2, ToPath);
        if (!FromPath.Empty()) TakeOption(FromPath, ToPath);
    }
    TextClose(file);
    CheckIo("ReadConfiguration/close", fileName);
    ConfigurationRead = true;
}

static void ReadCommandTail() {
    uint16_t count = ArgumentCount();
    Line = TextView();
    for (uint16_t i = 1; i <= count; ++i) {
        if (i > 1) AddChar(Line, ' ');
        ArgumentInto(i, FromPath);
        Add(Line, FromPath);
    }
    AppendLineTo("HYDTAIL.TXT", Line);
    TextFile tails;
    TextReset(tails, "HYDTAIL.TXT");
    CheckIo("ReadCommandTail/open", "HYDTAIL.TXT");
    while (!TextEof(tails)) {
        TextReadLine(tails, Line.Span());
        ++RunNumber;
    }
    TextClose(tails);

    for (uint16_t i = 1; i <= count; ++i) {
        ArgumentInto(i, FromPath);
        FromPath = UpperCase(FromPath);
        if (BoundedString<3>(FromPath) == "SEN") {
            FirstSendArgument = static_cast<uint16_t>(i + 1);
            for (uint16_t j = FirstSendArgument; j <= count; ++j) {
                ArgumentInto(j, ToPath);
                if (ToPath.At(1) == '@') SendsFromList = true;
            }
            break;
        }
        ToPath = TextView();
        if (i < count) ArgumentInto(static_cast<uint16_t>(i + 1), ToPath);
        if (TakeOption(FromPath, UpperCase(ToPath)) == 2) ++i;
    }
    if (ResultLog.Empty()) ResultLog = UpperCase(EnvironmentValue("DSZLOG"));
    if (!Speed.Empty()) LineSpeed = Speed;
    if (!ShownSpeed.Empty()) LineSpeed = ShownSpeed;
}

void ProgramMain() {
    WriteLine("HydraCom stand-in");
    static BoundedString<79> besideUs;
    besideUs = OwnDirectory() + "HYDRACOM.CTL";
    if (FileExists(besideUs)) {
        // HydraCom then runs as that file says and ignores its command line.
        AppendLineTo("HYDTAIL.TXT", "HYDRACOM.CTL found: command line ignored");
        Say("HYDRACOM.CTL found: command line ignored");
        ExitProgram(0);
    }
    besideUs = OwnDirectory() + "HYDRACOM.CFG";
    ReadConfiguration(besideUs);
    int32_t started = Now();
    ReadCommandTail();
    NoteClock("start", started);
    NoteLineUsed();
    if (!ResultLog.Empty() && !FileExists(ResultLog)) {
        TextFile file;
        TextRewrite(file, ResultLog);
        CheckIo("ProgramMain/create", ResultLog);
        TextClose(file);
        CheckIo("ProgramMain/close", ResultLog);
    }
    if (RemoteGaveUp(started)) {
        ExitStatus = 1;
    } else {
        RunScenario();
    }
    NoteClock("end", Now());
    if (!KeepsResultLog && FileExists(ResultLog)) {
        DeleteFile(ResultLog);
        CheckIo("ProgramMain/delete", ResultLog);
    }
    if (EndsAbnormally) EndAbnormally(AbnormalNumber);
    if (Poisons) ExitPoisoned(ExitStatus);
    MisbehaveAtEnd();
    ExitProgram(ExitStatus);
}
