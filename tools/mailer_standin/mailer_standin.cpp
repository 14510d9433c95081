// A stand-in for CrossPoint's Fido mailer XP-FM, for the bridge's end-to-end
// tests and its demonstration: it starts QUORVIX.EXE exactly as the mailer
// starts its Zmodem driver, reads zmtemp.log after each pass by the mailer's
// rules, and writes down what CrossPoint concludes from the session.
//
//   MAILSTAN SESSION CONCLUSION
//
// SESSION, a text file, one setting a line ("word value"; ";" starts a comment):
//   program PATH    the driver to start (QUORVIX.EXE, in the current directory)
//   baud N          -bN (38400)
//   port PPP,IRQ    -cPPP,IRQ: the port's base address and IRQ (3F8,4)
//   fossil N        -cN -f in place of "port"
//   fifo N          -tlN, given only when N is not 8
//   nocarrier       -d (carrier detect ignored); nocts: -h; rts: -rts
//   user TEXT       the user's own options, after the list
//   mincps N        -zN in both lists (100)
//   send PATH       an outgoing file (mail packet or bundle, a file to send)
//   request NAME    a file request, one per system polled (the boss, each AKA)
//   files DIR       the download directory (ending in "\")
//   mail DIR        the mail directory, given as -fm:DIR; "mailx DIR" as -fmx:DIR
//   connects N      how often a call is made before the mailer gives up (1)
//   work N          the mailer's own work between the send and the receive
//                   pass takes N seconds (0)
//   patience N      the remote waits for batch #2 only N seconds after
//                   batch #1's HydraCom has ended: REMOTE.TXT tells the
//                   HydraCom stand-in so (see there); implies "clock"
//   clock           HYDCLOCK.TXT (created afresh) gets "mailer PASS start
//                   CS" and "mailer PASS end CS" around each pass, PASS
//                   "send" or "receive", CS the time of day in hundredths
//                   (the DOS clock on DOS); the HydraCom stand-in adds its own
//
// Each connect, as the mailer does it:
// 1. zmtemp.log is erased. With something to send, zmtemp.par is written
//    ("; temporary zmodem parameter file", -lzzmtemp.log, -zN, every file
//    still to send in upper case, the requests last) and the send pass runs:
//    "<opts> sz @zmtemp.par <user>"; with nothing at all to send it runs as
//    "<opts> -w sz", without a list. <opts> is "-bN -nologo" and the port.
// 2. zmtemp.par is deleted and zmtemp.log read: a first line beginning with
//    ";" ends the reading; lines beginning with Z, E or L in either case
//    count, a success when the first word is "Z" in either case; the name
//    runs to the first ",". In the send pass a success takes that name (not
//    a .REQ) off the files still to send.
// 3. Only the low byte of the exit code counts. Not 0: "carrier lost", no
//    receive pass, and the next connect, if any is left.
// 4. Otherwise the receive pass: zmtemp.par with the comment, the download
//    directory, -fm:DIR (or -fmx:DIR), -lzzmtemp.log, -zN and -oo, then
//    "<opts> rz -o3 -ti300 @zmtemp.par <user>", zmtemp.par deleted,
//    zmtemp.log read (every success is a received file, whatever its
//    letter). Not 0: a receive error; the session is over either way.
//
// CONCLUSION gets one line per event and then what CrossPoint concludes:
//   connect N
//   send pass: ARGS | receive pass: ARGS
//   sent NAME | received NAME | failed NAME     (a zmtemp.log line, by pass)
//   send pass ended: N | receive pass ended: N
//   carrier lost | receive error
//   outgoing sent PATH      counted as sent, and deleted: after any receive
//                           pass (all outgoing mail then counts as sent), or
//                           when a send pass reported it
//   outgoing kept PATH      kept for the next session
//   request sent NAME | request not sent NAME   (a success line named it)
//   import PATH             a received file that lies where the line says
//   missing PATH            a received file that is not there (lines naming
//                           our own outgoing files are left out of these two)
//   requested NAME received | requested NAME not received
//                           each name a sent request asks for (its lines'
//                           first words), against the received files' names
//   session done | session failed
// It ends with 0 after a receive pass, else with 1.
#include "common/common.h"
#include "platform.h"

static constexpr unsigned MaxFiles = 32;
static constexpr unsigned MaxRequests = 24;

static BoundedString<79> Program = "QUORVIX.EXE";
static BoundedString<79> ConclusionName;
static BoundedString<10> Baud = "38400";
static BoundedString<10> Port = "3F8,4";
static bool Fossil;
static BoundedString<10> Fifo = "8";
static bool NoCarrier;
static bool NoCts;
static bool Rts;
static BoundedString<79> UserOptions;
static BoundedString<10> MinCps = "100";
static BoundedString<79> FileInbound;
static BoundedString<79> MailInbound;
static bool MailX;
static uint16_t Connects = 1;
static uint16_t WorkSeconds;
static bool KeepsClock;

struct Outgoing {
    BoundedString<79> path;
    bool sent;
};
static Outgoing Files[MaxFiles];
static unsigned FileCount;
struct Request {
    BoundedString<12> name;
    bool sent;
};
static Request Requests[MaxRequests];
static unsigned RequestCount;
static BoundedString<79> Received[MaxFiles];
static unsigned ReceivedCount;

static Text255 Line;
static Text255 Word;
static Text255 Value;
static Text255 Args;

static const TextView ParName("zmtemp.par");
static const TextView LogName("zmtemp.log");

// ---- Small helpers -------------------------------------------------------------

static bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Word N (1-based) of Text into Out; with Rest, Out runs to the end of Text.
static void WordInto(TextView text, unsigned n, Text255& out, bool rest = false) {
    unsigned i = 0;
    for (unsigned word = 1;; ++word) {
        while (i < text.length && IsBlank(text.chars[i])) ++i;
        if (word == n || i >= text.length) break;
        while (i < text.length && !IsBlank(text.chars[i])) ++i;
    }
    unsigned end = i;
    while (end < text.length && (rest || !IsBlank(text.chars[end]))) ++end;
    while (rest && end > i && IsBlank(text.chars[end - 1])) --end;
    out = TextView(text.chars + i, static_cast<uint8_t>(end - i));
}

static bool SameName(TextView a, TextView b) {
    return UpperCase(a) == UpperCase(b);
}

// The part of Path after its last "\" or ":".
static TextView BaseName(TextView path) {
    unsigned start = path.length;
    while (start > 0 && path.chars[start - 1] != '\\' && path.chars[start - 1] != ':') --start;
    return TextView(path.chars + start, static_cast<uint8_t>(path.length - start));
}

static Text255 Noted;

static void Note(TextView a, TextArg b = TextView()) {
    Noted = a;
    Add(Noted, b);
    WriteLine(Noted);
    TextFile file;
    TextAppendOrCreate(file, ConclusionName);
    CheckIo("Note/open", ConclusionName);
    TextWriteLine(file, Noted);
    TextClose(file);
    CheckIo("Note/close", ConclusionName);
}

// ---- The session settings --------------------------------------------------------

static void ReadSession(TextView name) {
    TextFile file;
    TextReset(file, name);
    CheckIo("ReadSession/open", name);
    while (!TextEof(file)) {
        TextReadLine(file, Line.Span());
        CheckIo("ReadSession/read", name);
        uint8_t comment = Pos(";", Line);
        if (comment > 0) Line.length = static_cast<uint8_t>(comment - 1);
        WordInto(Line, 1, Word);
        WordInto(Line, 2, Value, true);
        Word = UpperCase(Word);
        if (Word == "PROGRAM") Program = Value;
        if (Word == "BAUD") Baud = Value;
        if (Word == "PORT") Port = Value;
        if (Word == "FOSSIL") {
            Port = Value;
            Fossil = true;
        }
        if (Word == "FIFO") Fifo = Value;
        if (Word == "NOCARRIER") NoCarrier = true;
        if (Word == "NOCTS") NoCts = true;
        if (Word == "RTS") Rts = true;
        if (Word == "USER") UserOptions = Value;
        if (Word == "MINCPS") MinCps = Value;
        if (Word == "FILES") FileInbound = Value;
        if (Word == "MAIL" || Word == "MAILX") {
            MailInbound = Value;
            MailX = Word == "MAILX";
        }
        if (Word == "CONNECTS") Connects = static_cast<uint16_t>(TextToLong(Value));
        if (Word == "WORK") WorkSeconds = static_cast<uint16_t>(TextToLong(Value));
        if (Word == "CLOCK" || Word == "PATIENCE") KeepsClock = true;
        if (Word == "PATIENCE") {
            TextFile remote;
            TextRewrite(remote, "REMOTE.TXT");
            CheckIo("ReadSession/create", "REMOTE.TXT");
            TextWriteLine(remote, Line);
            TextClose(remote);
            CheckIo("ReadSession/close", "REMOTE.TXT");
        }
        if (Word == "SEND" && FileCount < MaxFiles) Files[FileCount++].path = UpperCase(Value);
        if (Word == "REQUEST" && RequestCount < MaxRequests) Requests[RequestCount++].name = UpperCase(Value);
    }
    TextClose(file);
    CheckIo("ReadSession/close", name);
}

// ---- The passes --------------------------------------------------------------------

static void StartArgs() {
    Args = TextView("-b");
    Add(Args, Baud);
    Add(Args, " -nologo -c");
    Add(Args, Port);
    if (Fossil) Add(Args, " -f");
    if (!(Fifo == "8")) {
        Add(Args, " -tl");
        Add(Args, Fifo);
    }
    if (NoCarrier) Add(Args, " -d");
    if (NoCts) Add(Args, " -h");
    if (Rts) Add(Args, " -rts");
}

static void EndArgs() {
    if (UserOptions.Empty()) return;
    Add(Args, " ");
    Add(Args, UserOptions);
}

static void WriteParLine(TextFile& par, TextView a, TextView b = TextView()) {
    Line = a;
    Add(Line, b);
    TextWriteLine(par, Line);
    CheckIo("WriteList/write", ParName);
}

static void WriteList(bool sendPass) {
    TextFile par;
    TextRewrite(par, ParName);
    CheckIo("WriteList/create", ParName);
    WriteParLine(par, "; temporary zmodem parameter file");
    if (!sendPass) {
        WriteParLine(par, FileInbound);
        WriteParLine(par, MailX ? "-fmx:" : "-fm:", MailInbound);
    }
    WriteParLine(par, "-lzzmtemp.log");
    WriteParLine(par, "-z", MinCps);
    if (sendPass) {
        for (unsigned i = 0; i < FileCount; ++i) {
            if (!Files[i].sent) WriteParLine(par, Files[i].path);
        }
        for (unsigned i = 0; i < RequestCount; ++i) WriteParLine(par, Requests[i].name);
    } else {
        WriteParLine(par, "-oo");
    }
    TextClose(par);
    CheckIo("WriteList/close", ParName);
}

static bool EndsInReq(TextView name) {
    return name.length >= 4 && UpperCase(Copy(name, name.length - 3, 4)) == ".REQ";
}

// One success line's name, by pass.
static void Success(bool sendPass, TextView name) {
    Note(sendPass ? "sent " : "received ", name);
    for (unsigned i = 0; i < RequestCount; ++i) {
        if (SameName(Requests[i].name, name)) Requests[i].sent = true;
    }
    if (sendPass) {
        if (EndsInReq(name)) return;
        for (unsigned i = 0; i < FileCount; ++i) {
            if (SameName(Files[i].path, name)) Files[i].sent = true;
        }
    } else if (ReceivedCount < MaxFiles) {
        Received[ReceivedCount++] = name;
    }
}

static void ReadZmodemLog(bool sendPass) {
    if (!FileExists(LogName)) return;
    TextFile log;
    TextReset(log, LogName);
    CheckIo("ReadZmodemLog/open", LogName);
    bool first = true;
    while (!TextEof(log)) {
        TextReadLine(log, Line.Span());
        CheckIo("ReadZmodemLog/read", LogName);
        if (first && Line.At(1) == ';') break;
        first = false;
        char letter = UpCase(Line.At(1));
        if (letter != 'Z' && letter != 'E' && letter != 'L') continue;
        WordInto(Line, 1, Word);
        // Status, date, time, then the name up to the first ",".
        WordInto(Line, 4, Value, true);
        uint8_t comma = Pos(",", Value);
        if (comma > 0) Value.length = static_cast<uint8_t>(comma - 1);
        if (UpperCase(Word) == "Z") {
            Success(sendPass, Value);
        } else {
            Note("failed ", Value);
        }
    }
    TextClose(log);
    CheckIo("ReadZmodemLog/close", LogName);
}

// ---- The clock ------------------------------------------------------------------------

static int32_t Now() {
    DosTime time;
    GetTime(time);
    return ((static_cast<int32_t>(time.hour) * 60 + time.minute) * 60 + time.second) * 100 + time.hundredths;
}

static void NoteClock(const char* pass, const char* what) {
    if (!KeepsClock) return;
    Line = TextView("mailer ");
    Add(Line, pass);
    Add(Line, " ");
    Add(Line, what);
    Add(Line, " ");
    int32_t now = Now();
    char digits[8];
    unsigned count = 0;
    do {
        digits[7 - count++] = static_cast<char>('0' + now % 10);
        now /= 10;
    } while (now != 0);
    Add(Line, TextView(digits + 8 - count, static_cast<uint8_t>(count)));
    TextFile file;
    TextAppendOrCreate(file, "HYDCLOCK.TXT");
    CheckIo("NoteClock/open", "HYDCLOCK.TXT");
    TextWriteLine(file, Line);
    TextClose(file);
    CheckIo("NoteClock/close", "HYDCLOCK.TXT");
}

// The mailer's own work between the passes, by the clock.
static void Work() {
    if (WorkSeconds == 0) return;
    int32_t start = Now();
    for (;;) {
        int32_t passed = Now() - start;
        if (passed < 0) passed += 8640000;
        if (passed >= static_cast<int32_t>(WorkSeconds) * 100) return;
    }
}

static uint8_t RunPass(const char* what) {
    Line = TextView(what);
    Add(Line, " pass: ");
    Add(Line, Args);
    Note(Line);
    uint16_t status = 0;
    NoteClock(what, "start");
    uint16_t error = DosExec(ToCText(Program).chars, ToCText(Args).chars, status);
    NoteClock(what, "end");
    if (error != 0) status = 255;
    return static_cast<uint8_t>(status);
}

static void PassEnded(const char* what, uint8_t code) {
    Line = TextView(what);
    Add(Line, " pass ended: ");
    Add(Line, WordToText(code));
    Note(Line);
}

// True when the session got as far as its receive pass.
static bool Connect(uint16_t n) {
    Note("connect ", WordToText(n));
    DeleteFile(LogName);
    IoResult();
    bool anything = RequestCount > 0;
    for (unsigned i = 0; i < FileCount; ++i) anything = anything || !Files[i].sent;
    StartArgs();
    if (anything) {
        WriteList(true);
        Add(Args, " sz @zmtemp.par");
        EndArgs();
    } else {
        Add(Args, " -w sz"); // an empty poll: no list at all
    }
    uint8_t code = RunPass("send");
    DeleteFile(ParName);
    IoResult();
    ReadZmodemLog(true);
    PassEnded("send", code);
    if (code != 0) {
        Note("carrier lost");
        return false;
    }
    Work();
    WriteList(false);
    StartArgs();
    Add(Args, " rz -o3 -ti300 @zmtemp.par");
    EndArgs();
    code = RunPass("receive");
    DeleteFile(ParName);
    IoResult();
    ReadZmodemLog(false);
    PassEnded("receive", code);
    if (code != 0) Note("receive error");
    return true;
}

// ---- What CrossPoint concludes ---------------------------------------------------------

static void ConcludeRequested(TextView requestFile) {
    if (!FileExists(requestFile)) return;
    TextFile file;
    TextReset(file, requestFile);
    CheckIo("ConcludeRequested/open", requestFile);
    while (!TextEof(file)) {
        TextReadLine(file, Line.Span());
        CheckIo("ConcludeRequested/read", requestFile);
        WordInto(Line, 1, Value);
        if (Value.Empty()) continue;
        bool arrived = false;
        for (unsigned i = 0; i < ReceivedCount; ++i) arrived = arrived || SameName(BaseName(Received[i]), Value);
        Word = TextView("requested ");
        Add(Word, Value);
        Note(Word, arrived ? " received" : " not received");
    }
    TextClose(file);
    CheckIo("ConcludeRequested/close", requestFile);
}

static void Conclude(bool received) {
    for (unsigned i = 0; i < FileCount; ++i) {
        if (received || Files[i].sent) {
            Note("outgoing sent ", Files[i].path);
            DeleteFile(Files[i].path);
            IoResult();
        } else {
            Note("outgoing kept ", Files[i].path);
        }
    }
    for (unsigned i = 0; i < RequestCount; ++i) {
        Note(Requests[i].sent ? "request sent " : "request not sent ", Requests[i].name);
    }
    // Our own files that the receive pass reported (they went out in it) are
    // outgoing mail, not received files.
    for (unsigned i = 0; i < ReceivedCount; ++i) {
        bool ours = false;
        for (unsigned j = 0; j < FileCount; ++j) ours = ours || SameName(Files[j].path, Received[i]);
        if (!ours) Note(FileExists(Received[i]) ? "import " : "missing ", Received[i]);
    }
    for (unsigned i = 0; i < RequestCount; ++i) {
        if (Requests[i].sent) ConcludeRequested(Requests[i].name);
    }
    Note(received ? "session done" : "session failed");
}

void ProgramMain() {
    if (ArgumentCount() < 2) {
        WriteLine("Usage: MAILSTAN SESSION CONCLUSION");
        ExitProgram(2);
    }
    char text[80];
    ArgumentAt(2, text, sizeof text);
    ConclusionName = TextView(text);
    DeleteFile(ConclusionName);
    IoResult();
    DeleteFile("REMOTE.TXT");
    DeleteFile("HYDCLOCK.TXT");
    IoResult();
    ArgumentAt(1, text, sizeof text);
    ReadSession(TextView(text));
    bool received = false;
    for (uint16_t n = 1; n <= Connects && !received; ++n) received = Connect(n);
    Conclude(received);
    ExitProgram(received ? 0 : 1);
}
