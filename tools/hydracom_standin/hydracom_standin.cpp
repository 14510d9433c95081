// A stand-in for HydraCom, for the bridge's end-to-end tests. Tests copy it
// into a CrossPoint tree as HYDRACOM.EXE; the bridge starts it there as it
// would start the real program.
//
// It takes HydraCom's command tail (words cut to three letters, any case;
// unknown words are ignored):
//   res FILE   han hard   por N   spe N   lin N   fif N   rec DIR   sen [FILE | @LIST ...]
// and, in place of a Hydra session, acts out a scenario:
//
// 1. It appends the command tail it was given, its words joined by one blank,
//    as one line to HYDTAIL.TXT in the current directory: two runs, two lines.
// 2. It creates the result log named by "res" when it is missing; result lines
//    are appended to it, one per finished file, in the order the scenario gives.
// 3. It runs the scenario file named by the environment variable HYDSCEN, or
//    HYDSCEN.TXT in the current directory: one command a line, words separated
//    by blanks; empty lines and lines beginning with ";" are skipped. A line
//    beginning with "1:" applies only to a run whose send clause names no
//    "@list" (the bridge's batch #1), one beginning with "2:" only to a run
//    that sends from an "@list" (batch #2); other lines apply to every run.
//    Without a scenario file the stand-in sends its files and ends with 0.
//
//    recv SRC NAME [CPS [ERRORS]]
//        Receives a byte-for-byte copy of SRC as NAME into the receive
//        directory, the way HydraCom does: written as BAD-XFER.nnn first and
//        renamed when complete; when NAME exists there, the extension counts
//        up (X.PKT becomes X.PK0, FILE becomes FILE.000). Then an "H" line
//        with the final name. CPS defaults to 9999 (no measurable time),
//        ERRORS to 0.
//    fail SRC NAME [LETTER]
//        A reception of NAME that breaks off halfway: BAD-XFER.nnn with the
//        first half of SRC stays in the receive directory, and a line
//        "NAME BYTES BAD-XFER.nnn" goes to BAD-XFER.LOG there. HydraCom writes
//        no result line for it; with LETTER the stand-in writes one anyway,
//        with that status letter.
//    send [LETTER [CPS [ERRORS]]]
//        Sends every file of the send clause; an @list holds one entry a line,
//        text after ";" is a comment, blank entries are skipped. One line per
//        file that exists, with its size and its path as given in upper case;
//        LETTER defaults to "h". Missing files and lists are skipped.
//    line TEXT   appends TEXT to the result log as it stands.
//    exit N      the exit status (0 unless given).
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
//
// Result lines have the layout of HydraCom 1.00, with the status letters the
// bridge reads (H received, h sent, anything else a failure):
//   "%c %6ld %5u bps %4ld cps %s errors     0 1024 %s -1"
// letter, bytes, line speed ("lin", else "spe", else 0), characters per
// second, errors, name.
#include "common/common.h"
#include "platform.h"
#include "standin_end.h"

// The DOS form runs on an 8 KB stack, so text is built in the few static
// buffers below rather than in temporaries of 256 bytes each.

static BoundedString<79> ResultLog;  // "res"; empty: no result log
static BoundedString<79> ReceiveDir; // "rec" with a trailing "\"; empty: current directory
static BoundedString<10> LineSpeed = "0";
static uint16_t FirstSendArgument;   // the first argument after "sen"; 0 without "sen"
static bool SendsFromList;           // an "@list" follows "sen"
static uint16_t ExitStatus;
static bool EndsAbnormally;
static uint8_t AbnormalNumber;
static bool KeepsResultLog = true;
static bool Poisons;

static Text255 Words[5];   // words 1 to 5 of the scenario line being run
static Text255 Rest;       // the scenario line from its second word on
static Text255 Line;       // a line being built for a file or the console
static Text255 FromPath;   // paths of the file operation at hand
static Text255 ToPath;
static Text255 Number;     // LongToText's result
static uint8_t CopyBuffer[2048];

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
    if (FileExists(fileName)) {
        TextAppend(file, fileName);
    } else {
        TextRewrite(file, fileName);
    }
    CheckIo("AppendLineTo/open", fileName);
    TextWriteLine(file, text);
    CheckIo("AppendLineTo/write", fileName);
    TextClose(file);
    CheckIo("AppendLineTo/close", fileName);
}

static int32_t SizeOf(TextView path) { return FileSizeOf(path); }

// Copies the first Limit bytes of Source (all of it when Limit is negative)
// into a new file Target; returns the number of bytes copied.
static int32_t CopyFile(TextView source, TextView target, int32_t limit) {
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
    BinaryClose(from);
    BinaryClose(to);
    CheckIo("CopyFile/close", target);
    return copied;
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

static void WriteResult(char letter, int32_t bytes, TextView cps, TextView errors, TextView name) {
    if (ResultLog.Empty()) return;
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
    AppendLineTo(ResultLog, Line);
}

static void Receive(TextView source, TextView name, TextView cps, TextView errors) {
    BoundedString<12> partial;
    BoundedString<12> final;
    FreeBadXferName(partial);
    Join(FromPath, ReceiveDir, partial);
    int32_t bytes = CopyFile(source, FromPath, -1);
    FreeReceiveName(name, final); // leaves the new path in ToPath
    RenameFile(FromPath, ToPath);
    CheckIo("Receive/rename", ToPath);
    Say("Received ", final, " bytes: ", LongToText(bytes));
    WriteResult('H', bytes, Or(cps, "9999"), Or(errors, "0"), final);
}

static void FailReception(TextView source, TextView name, TextView letter) {
    BoundedString<12> partial;
    FreeBadXferName(partial);
    Join(FromPath, ReceiveDir, partial);
    int32_t bytes = CopyFile(source, FromPath, SizeOf(source) / 2);
    Join(Line, name, " ", LongToText(bytes), " ");
    Add(Line, partial);
    Join(ToPath, ReceiveDir, "BAD-XFER.LOG");
    AppendLineTo(ToPath, Line);
    Say("Reception aborted, kept as ", partial, ": ", name);
    if (letter.length > 0) WriteResult(letter.chars[0], bytes, "9999", "0", name);
}

static void SendFile(TextView path, char letter, TextView cps, TextView errors) {
    if (!FileExists(path)) {
        Say("Not found, not sent: ", path);
        return;
    }
    int32_t bytes = SizeOf(path);
    Say("Sent ", path, " bytes: ", LongToText(bytes));
    FromPath = UpperCase(path);
    WriteResult(letter, bytes, cps, errors, FromPath);
}

static void SendList(TextView listName, char letter, TextView cps, TextView errors) {
    if (!FileExists(listName)) {
        Say("Send list not found: ", listName);
        return;
    }
    TextFile list;
    TextReset(list, listName);
    CheckIo("SendList/open", listName);
    while (!TextEof(list)) {
        BoundedString<200> entry;
        TextReadLine(list, entry.Span());
        CheckIo("SendList/read", listName);
        uint8_t comment = Pos(";", entry);
        if (comment > 0) entry.length = static_cast<uint8_t>(comment - 1);
        BoundedString<200> path = Trim(entry);
        if (!path.Empty()) SendFile(path, letter, cps, errors);
    }
    TextClose(list);
    CheckIo("SendList/close", listName);
}

static void SendAll(TextView letter, TextView cps, TextView errors) {
    if (FirstSendArgument == 0) return;
    char status = letter.length > 0 ? letter.chars[0] : 'h';
    BoundedString<10> rate = Or(cps, "9999");
    BoundedString<10> count = Or(errors, "0");
    for (uint16_t i = FirstSendArgument; i <= ArgumentCount(); ++i) {
        Text255 argument;
        ArgumentInto(i, argument);
        if (argument.At(1) == '@') {
            TextView listName(argument.chars + 1, static_cast<uint8_t>(argument.length - 1));
            SendList(listName, status, rate, count);
        } else {
            SendFile(argument, status, rate, count);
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

// ---- Scenario ----------------------------------------------------------------

static void RunCommand(TextView line) {
    for (unsigned n = 0; n < 5; ++n) WordInto(line, n + 1, Words[n]);
    unsigned restStart = WordStart(line, 2);
    Rest = TextView(line.chars + restStart, static_cast<uint8_t>(line.length - restStart));
    Text255& command = Words[0];
    command = UpperCase(command);
    if (command == "RECV") {
        Receive(Words[1], Words[2], Words[3], Words[4]);
    } else if (command == "FAIL") {
        FailReception(Words[1], Words[2], Words[3]);
    } else if (command == "SEND") {
        SendAll(Words[1], Words[2], Words[3]);
    } else if (command == "LINE") {
        if (!ResultLog.Empty()) AppendLineTo(ResultLog, Rest);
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
    } else {
        Say("Unknown scenario command: ", command);
    }
}

static void RunScenario() {
    BoundedString<79> fileName = EnvironmentValue("HYDSCEN");
    if (fileName.Empty()) fileName = "HYDSCEN.TXT";
    if (!FileExists(fileName)) {
        SendAll("", "", "");
        return;
    }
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
        line = Trim(line);
        if (line.Empty() || line.At(1) == ';') continue;
        RunCommand(line);
    }
    TextClose(scenario);
    CheckIo("RunScenario/close", fileName);
}

// ---- Command tail --------------------------------------------------------------

static void ReadCommandTail() {
    uint16_t count = ArgumentCount();
    Line = TextView();
    for (uint16_t i = 1; i <= count; ++i) {
        if (i > 1) AddChar(Line, ' ');
        ArgumentInto(i, FromPath);
        Add(Line, FromPath);
    }
    AppendLineTo("HYDTAIL.TXT", Line);

    BoundedString<10> speed;
    BoundedString<10> line;
    for (uint16_t i = 1; i <= count; ++i) {
        ArgumentInto(i, FromPath);
        BoundedString<3> key = UpperCase(FromPath);
        ArgumentInto(static_cast<uint16_t>(i + 1), ToPath);
        if (key == "SEN") {
            FirstSendArgument = static_cast<uint16_t>(i + 1);
            for (uint16_t j = FirstSendArgument; j <= count; ++j) {
                ArgumentInto(j, FromPath);
                if (FromPath.At(1) == '@') SendsFromList = true;
            }
            break;
        }
        if (key == "RES") {
            ResultLog = ToPath;
        } else if (key == "REC") {
            ReceiveDir = AddBackslash(ToPath);
        } else if (key == "SPE") {
            speed = ToPath;
        } else if (key == "LIN") {
            line = ToPath;
        } else if (key != "POR" && key != "FIF" && key != "HAN") {
            continue; // an unknown word takes no value
        }
        ++i;
    }
    if (!speed.Empty()) LineSpeed = speed;
    if (!line.Empty()) LineSpeed = line;
}

void ProgramMain() {
    WriteLine("HydraCom stand-in");
    ReadCommandTail();
    if (!ResultLog.Empty() && !FileExists(ResultLog)) {
        TextFile file;
        TextRewrite(file, ResultLog);
        CheckIo("ProgramMain/create", ResultLog);
        TextClose(file);
        CheckIo("ProgramMain/close", ResultLog);
    }
    RunScenario();
    if (!KeepsResultLog && FileExists(ResultLog)) {
        DeleteFile(ResultLog);
        CheckIo("ProgramMain/delete", ResultLog);
    }
    if (EndsAbnormally) EndAbnormally(AbnormalNumber);
    if (Poisons) ExitPoisoned(ExitStatus);
    ExitProgram(ExitStatus);
}
