// DOSPROBE OP OP ...: runs each operation in turn and prints what the DOS
// services answered, one line per result, for the runtime's tests.
//
// An operation is a word of fields separated by ",": "create,A.TXT,hello".
// Text fields take escapes, as the command line has no room for them:
// ^s blank, ^c comma, ^r CR, ^n LF, ^b BS, ^a BEL, ^z Ctrl-Z, ^^ caret.
//
//   args                 the arguments as ArgumentAt gives them
//   argcap,INDEX,CAPACITY  one argument, read with that capacity
//   tail                 the raw command tail at PSP:80h
//   path | ver | mem | block | date | time | cwd | video | startattr
//   env,NAME
//   create,F,TEXT  append,F,TEXT  read,F  open,F,MODE  size,F  trunc,F,N
//   seek,F,OFFSET,ORIGIN (prints the position and up to 8 bytes from there)
//   del,F  ren,A,B  md,D  rd,D  attr,F  setattr,F,HEX
//   true,PATH            the name DOS resolves Path to (INT 21h AH=60h)
//   subst,L,PATH         makes drive L: stand for the directory PATH ("C:\XP"),
//                        as SUBST does: in DOS's current directory structure
//   find,MASK,ATTR (hex)  findtail,MASK (a search, then the tail again)
//   exec,PROG,WORD...    execlong,PROG,N,WORD... (the words, then letters to N characters)
//   exit,N
//   win,L,T,R,B  color,HEX  cls  goto,X,Y  text,TEXT  cursor  dump,F
//   key,N  line,N,CAPACITY
//   stuff,ASCII,SCAN     puts a keystroke into the BIOS keyboard buffer (INT 16h AH=05h)
//   crit (calls INT 24h as DOS would, for "drive not ready")
//   vector (whether INT 24h points at our handler)  swap
//   int,HEX              interrupt vector HEX as segment:offset
//   low,SEG,FROM,TO      the lowest offset from FROM below TO whose byte at
//                        SEG is not 0, else TO (how deep a cleared stack went)
// Results go to standard output (handle 1) directly; the console shows only
// what the console operations write, and the runtime copies that to
// standard output too when it is a file.
#include "dos/dos_runtime.h"
#include "platform.h"

namespace {

// ---- Output --------------------------------------------------------------

uint16_t Length(const char* s) {
    uint16_t n = 0;
    while (s[n] != '\0') ++n;
    return n;
}

// Results go to standard output, not through the console, so that they never
// disturb the screen a test dumps.
void Write(const char* s, uint16_t n) {
    uint16_t done;
    DosWrite(1, s, n, done);
}

void Put(const char* s) { Write(s, Length(s)); }

void PutNumber(int32_t value) {
    char digits[12];
    uint8_t n = 0;
    bool negative = value < 0;
    uint32_t v = negative ? static_cast<uint32_t>(-value) : static_cast<uint32_t>(value);
    do {
        digits[sizeof digits - 1 - n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (negative) digits[sizeof digits - 1 - n++] = '-';
    Write(digits + sizeof digits - n, n);
}

void PutHex(uint32_t value, uint8_t width) {
    char digits[8];
    for (uint8_t i = 0; i < width; ++i) {
        uint8_t d = static_cast<uint8_t>(value >> (4 * (width - 1 - i)) & 0xF);
        digits[i] = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
    }
    Write(digits, width);
}

// Bytes shown readably: control characters and "\" as escapes.
void PutBytes(const uint8_t* bytes, uint16_t count) {
    Put("[");
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t c = bytes[i];
        if (c == '\\') {
            Put("\\\\");
        } else if (c < 0x20 || c >= 0x7F) {
            Put("\\x");
            PutHex(c, 2);
        } else {
            char ch = static_cast<char>(c);
            Write(&ch, 1);
        }
    }
    Put("]");
}

void PutText(const char* s) { PutBytes(reinterpret_cast<const uint8_t*>(s), Length(s)); }

void EndLine() { Put("\r\n"); }

void PutError(uint16_t error) {
    Put(" err=");
    PutNumber(error);
}

// ---- Operations ----------------------------------------------------------

constexpr uint8_t MaxFields = 8;
char word[128];
char* field[MaxFields];
uint8_t fieldCount;

// Splits Word at "," and resolves the escapes of each field in place.
void SplitWord() {
    fieldCount = 0;
    char* out = word;
    field[fieldCount++] = out;
    for (char* in = word; *in != '\0'; ++in) {
        char c = *in;
        if (c == ',' && fieldCount < MaxFields) {
            *out++ = '\0';
            field[fieldCount++] = out;
            continue;
        }
        if (c == '^' && in[1] != '\0') {
            switch (*++in) {
            case 's': c = ' '; break;
            case 'c': c = ','; break;
            case 'r': c = '\r'; break;
            case 'n': c = '\n'; break;
            case 'b': c = '\b'; break;
            case 'a': c = '\a'; break;
            case 'z': c = '\x1A'; break;
            default: c = *in; break;
            }
        }
        *out++ = c;
    }
    *out = '\0';
    for (uint8_t i = fieldCount; i < MaxFields; ++i) field[i] = out;
}

int32_t Number(const char* s, uint8_t base = 10) {
    int32_t value = 0;
    bool negative = *s == '-';
    if (negative) ++s;
    for (; *s != '\0'; ++s) {
        char c = *s;
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 0;
        value = value * base + d;
    }
    return negative ? -value : value;
}

bool Is(const char* name) {
    const char* a = field[0];
    while (*a != '\0' && *a == *name) ++a, ++name;
    return *a == '\0' && *name == '\0';
}

void Label(const char* name) {
    Put(name);
    if (fieldCount > 1) {
        Put(" ");
        Put(field[1]);
    }
    Put(":");
}

uint8_t buffer[512];

void WriteFile(bool append) {
    uint16_t handle = 0, done = 0;
    uint32_t position;
    uint16_t error = append ? DosOpen(field[1], OpenWrite, handle) : DosCreate(field[1], handle);
    if (error == 0 && append) error = DosSeek(handle, 0, SeekFromEnd, position);
    if (error == 0) error = DosWrite(handle, field[2], Length(field[2]), done);
    if (handle != 0) DosClose(handle);
    Label(append ? "append" : "create");
    PutError(error);
    Put(" done=");
    PutNumber(done);
    EndLine();
}

void ReadFile() {
    uint16_t handle = 0, done = 0;
    uint16_t error = DosOpen(field[1], OpenRead, handle);
    if (error == 0) error = DosRead(handle, buffer, sizeof buffer, done);
    if (handle != 0) DosClose(handle);
    Label("read");
    PutError(error);
    Put(" ");
    PutBytes(buffer, done);
    EndLine();
}

void OpenFile() {
    uint16_t handle = 0;
    uint16_t error = DosOpen(field[1], static_cast<uint8_t>(Number(field[2])), handle);
    if (error == 0) error = DosClose(handle);
    Label("open");
    PutError(error);
    EndLine();
}

void SizeOrSeek(bool seek) {
    uint16_t handle = 0, done = 0;
    uint32_t position = 0;
    uint16_t error = DosOpen(field[1], OpenRead, handle);
    if (error == 0) {
        if (seek)
            error = DosSeek(handle, Number(field[2]), static_cast<uint8_t>(Number(field[3])), position);
        else
            error = DosSeek(handle, 0, SeekFromEnd, position);
    }
    if (error == 0 && seek) error = DosRead(handle, buffer, 8, done);
    if (handle != 0) DosClose(handle);
    Label(seek ? "seek" : "size");
    PutError(error);
    Put(" pos=");
    PutNumber(static_cast<int32_t>(position));
    if (seek) {
        Put(" ");
        PutBytes(buffer, done);
    }
    EndLine();
}

void Truncate() {
    uint16_t handle = 0, done = 0;
    uint32_t position;
    uint16_t error = DosOpen(field[1], OpenReadWrite, handle);
    if (error == 0) error = DosSeek(handle, Number(field[2]), SeekFromStart, position);
    if (error == 0) error = DosWrite(handle, buffer, 0, done);
    if (handle != 0) DosClose(handle);
    Label("trunc");
    PutError(error);
    EndLine();
}

void Simple(const char* name, uint16_t error) {
    Label(name);
    PutError(error);
    EndLine();
}

void Attributes() {
    uint8_t attributes = 0;
    uint16_t error = DosGetAttributes(field[1], attributes);
    Label("attr");
    PutError(error);
    Put(" attr=");
    PutHex(attributes, 2);
    EndLine();
}

void TrueName() {
    char name[128];
    uint16_t error = DosTrueName(field[1], name);
    Label("true");
    PutError(error);
    Put(" ");
    PutText(name);
    EndLine();
}

// The current directory structure, an array of one entry a drive: the path
// (67 bytes), flags (word at 43h), the drive parameter block (far pointer at
// 45h), ... the length of the part of the path a program cannot leave (word
// at 4Fh); 58h bytes an entry from DOS 4 on, 51h before.
void Substitute() {
    DosRegisters regs;
    regs.ax = 0x5200;
    DosCall(regs);
    uint16_t listSegment = regs.es, list = regs.bx;
    uint16_t cdsOffset = FarReadWord(listSegment, static_cast<uint16_t>(list + 0x16));
    uint16_t cdsSegment = FarReadWord(listSegment, static_cast<uint16_t>(list + 0x18));
    uint8_t lastDrive = FarReadByte(listSegment, static_cast<uint16_t>(list + 0x21));
    uint16_t size = (DosVersion() & 0xFF) >= 4 ? 0x58 : 0x51;
    uint8_t drive = static_cast<uint8_t>((field[1][0] | 0x20) - 'a');
    uint8_t source = static_cast<uint8_t>((field[2][0] | 0x20) - 'a');
    Label("subst");
    if (drive >= lastDrive || source >= lastDrive) {
        PutError(ErrorInvalidDrive);
        EndLine();
        return;
    }
    uint16_t to = static_cast<uint16_t>(cdsOffset + drive * size);
    uint16_t from = static_cast<uint16_t>(cdsOffset + source * size);
    // The source drive's entry, then the path and the flags of a substitute.
    uint8_t entry[0x58];
    FarCopyIn(cdsSegment, from, entry, size);
    uint16_t n = 0;
    for (; field[2][n] != '\0' && n < 66; ++n) {
        char c = field[2][n];
        entry[n] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    uint16_t root = n;
    for (; n < 67; ++n) entry[n] = 0;
    entry[0x43] = 0x00;
    entry[0x44] = 0x50;  // physical drive, substituted
    entry[0x49] = entry[0x4A] = 0xFF;  // no start cluster known: look the path up again
    entry[0x4F] = static_cast<uint8_t>(root);
    entry[0x50] = 0;
    FarCopyOut(cdsSegment, to, entry, size);
    PutError(0);
    EndLine();
}

void PutTail() {
    Put("tail=");
    PutNumber(DosPsp[0x80]);
    Put(" ");
    PutBytes(DosPsp + 0x81, DosPsp[0x80] < 127 ? static_cast<uint16_t>(DosPsp[0x80] + 1) : 127);
    EndLine();
}

void Find(bool thenTail) {
    DosFindData data;
    uint16_t error = DosFindFirst(field[1], static_cast<uint8_t>(Number(field[2], 16)), data);
    while (error == 0) {
        Put("found ");
        Put(data.name);
        Put(" attr=");
        PutHex(data.attribute, 2);
        Put(" size=");
        PutNumber(static_cast<int32_t>(data.size));
        EndLine();
        error = DosFindNext(data);
    }
    Label("find");
    PutError(error);
    EndLine();
    if (thenTail) PutTail();
}

void Exec(bool longTail) {
    char tail[160];
    uint16_t n = 0;
    uint8_t first = longTail ? 3 : 2;
    for (uint8_t i = first; i < fieldCount; ++i) {
        if (i > first) tail[n++] = ' ';
        for (const char* s = field[i]; *s != '\0' && n + 1u < sizeof tail; ++s) tail[n++] = *s;
    }
    if (longTail) {
        int32_t count = Number(field[2]);
        if (n < count) tail[n++] = ' ';
        for (uint8_t letter = 0; n < count && n + 1u < sizeof tail; ++n, letter = (letter + 1) % 26)
            tail[n] = static_cast<char>('A' + letter);
    }
    tail[n] = '\0';
    uint16_t status = 0;
    uint16_t error = DosExec(field[1], tail, status);
    Put("exec:");
    PutError(error);
    Put(" status=");
    PutHex(status, 4);
    EndLine();
}

void Arguments() {
    uint16_t count = ArgumentCount();
    Put("count=");
    PutNumber(count);
    EndLine();
    for (uint16_t i = 1; i <= count + 1; ++i) {
        char argument[128];
        ArgumentAt(i, argument, sizeof argument);
        PutText(argument);
        EndLine();
    }
}

void Keys() {
    int32_t count = Number(field[1]);
    for (int32_t i = 0; i < count; ++i) {
        int key = ConsoleReadKey();
        Put("key=");
        PutNumber(key);
        EndLine();
    }
}

void Stuff() {
    DosRegisters regs;
    regs.ax = 0x0500;
    regs.cx = static_cast<uint16_t>((Number(field[2]) << 8) | (Number(field[1]) & 0xFF));
    DosInterrupt(0x16, &regs);
    Put("stuff=");
    PutNumber(regs.al);
    EndLine();
}

void Lines() {
    int32_t count = Number(field[1]);
    uint16_t capacity = static_cast<uint16_t>(Number(field[2]));
    if (capacity > sizeof word) capacity = sizeof word;
    for (int32_t i = 0; i < count; ++i) {
        char line[sizeof word];
        int length = ConsoleReadLine(line, capacity);
        Put("line=");
        PutNumber(length);
        Put(" ");
        if (length >= 0) PutText(line);
        EndLine();
    }
}

void Dump() {
    static uint8_t screen[ScreenBytes];
    VideoSave(screen);
    uint16_t handle, done = 0;
    uint16_t error = DosCreate(field[1], handle);
    if (error == 0) {
        error = DosWrite(handle, screen, sizeof screen, done);
        DosClose(handle);
    }
    if (error != 0 || done != sizeof screen) ExitProgram(error != 0 ? error : ErrorDiskFull);
}

void Critical() {
    DosRegisters regs;
    regs.ax = 0x1A00;  // a read on drive A:, failed as not ready
    regs.di = 0x0002;
    DosCriticalSeen = 0;
    DosInterrupt(0x24, &regs);
    uint8_t seen = DosCriticalSeen;  // before any output: every DOS call clears it
    uint16_t code = DosCriticalCode;
    Put("crit: al=");
    PutNumber(regs.al);
    Put(" seen=");
    PutNumber(seen);
    Put(" code=");
    PutNumber(code & 0xFF);
    Put(" di=");
    PutHex(regs.di, 4);
    EndLine();
}

// A service that does nothing: an IRET on a free vector (66h, one of those
// left to programs), called through the wrapper; the carry tells how the
// call reads. The vector is put back.
void Nothing() {
    static const uint8_t iret = 0xCF;
    DosRegisters regs;
    regs.ax = 0x3566;
    DosCall(regs);  // no carry result: the vector is in ES:BX
    uint16_t offset = regs.bx, segment = regs.es;
    regs = DosRegisters();
    regs.ax = 0x2566;
    regs.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&iret));
    DosCall(regs);  // no carry result
    regs = DosRegisters();
    DosInterrupt(0x66, &regs);
    Put(regs.Carry() ? "nothing=failed" : "nothing=succeeded");
    EndLine();
    regs = DosRegisters();
    regs.ax = 0x2566;
    regs.dx = offset;
    regs.ds = segment;
    DosCall(regs);  // no carry result
}

void Vector() {
    DosRegisters regs;
    regs.ax = 0x3524;
    DosCall(regs);  // no carry result: the vector is in ES:BX
    bool ours = regs.es == OwnSegment() && regs.bx == static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&DosCriticalHandler));
    Put(ours ? "vector=ours" : "vector=other");
    EndLine();
}

void InterruptVector() {
    uint16_t number = static_cast<uint16_t>(Number(field[1], 16) & 0xFF);
    Put("int ");
    PutHex(number, 2);
    Put("=");
    PutHex(FarReadWord(0, static_cast<uint16_t>(number * 4 + 2)), 4);
    Put(":");
    PutHex(FarReadWord(0, static_cast<uint16_t>(number * 4)), 4);
    EndLine();
}

// Our memory block: the size in the memory control block just below the PSP.
void Block() {
    Put("block=");
    PutNumber(FarReadWord(static_cast<uint16_t>(OwnSegment() - 1), 3));
    EndLine();
}

void Lowest() {
    uint16_t segment = static_cast<uint16_t>(Number(field[1]));
    uint16_t offset = static_cast<uint16_t>(Number(field[2]));
    uint16_t end = static_cast<uint16_t>(Number(field[3]));
    while (offset < end && FarReadByte(segment, offset) == 0) ++offset;
    Put("low=");
    PutNumber(offset);
    EndLine();
}

void Cursor() {
    DosRegisters regs;
    regs.ax = 0x0300;
    DosInterrupt(0x10, &regs);
    Put("cursor=");
    PutNumber(regs.dl + 1);
    Put(",");
    PutNumber(regs.dh() + 1);
    EndLine();
}

void Run() {
    char text[128];
    if (Is("args")) return Arguments();
    if (Is("tail")) return PutTail();
    if (Is("argcap")) {
        uint16_t capacity = static_cast<uint16_t>(Number(field[2]));
        ArgumentAt(static_cast<uint16_t>(Number(field[1])), text, capacity < sizeof text ? capacity : sizeof text);
        Put("argcap=");
        PutText(capacity > 0 ? text : "");
        return EndLine();
    }
    if (Is("path")) {
        ProgramPath(text, sizeof text);
        Put("path=");
        PutText(text);
        return EndLine();
    }
    if (Is("ver")) {
        uint16_t version = DosVersion();
        Put("ver=");
        PutNumber(version & 0xFF);
        Put(".");
        PutNumber(version >> 8);
        return EndLine();
    }
    if (Is("mem")) {
        Put("mem=");
        PutNumber(DosLargestFreeBlock());
        return EndLine();
    }
    if (Is("date")) {
        DosDate date;
        GetDate(date);
        Put("date=");
        PutNumber(date.year);
        Put("-");
        PutNumber(date.month);
        Put("-");
        PutNumber(date.day);
        Put(" wd=");
        PutNumber(date.weekday);
        return EndLine();
    }
    if (Is("time")) {
        DosTime time;
        GetTime(time);
        Put("time=");
        PutNumber(time.hour);
        Put(":");
        PutNumber(time.minute);
        Put(":");
        PutNumber(time.second);
        Put(".");
        PutNumber(time.hundredths);
        return EndLine();
    }
    if (Is("cwd")) {
        uint16_t error = DosCurrentDirectory(static_cast<uint8_t>(Number(field[1])), text);
        Put("cwd: drive=");
        PutNumber(DosCurrentDrive());
        PutError(error);
        Put(" ");
        PutText(text);
        return EndLine();
    }
    if (Is("video")) {
        Put("video=");
        PutHex(VideoSegment(), 4);
        return EndLine();
    }
    if (Is("startattr")) {
        Put("startattr=");
        PutHex(ConsoleStartAttribute(), 2);
        Put(" attr=");
        PutHex(ConsoleAttribute(), 2);
        return EndLine();
    }
    if (Is("env")) {
        bool found = GetEnvironment(field[1], text, static_cast<uint16_t>(fieldCount > 2 ? Number(field[2]) : sizeof text));
        Put(field[1]);
        Put(found ? "=" : " unset ");
        PutText(text);
        return EndLine();
    }
    if (Is("create")) return WriteFile(false);
    if (Is("append")) return WriteFile(true);
    if (Is("read")) return ReadFile();
    if (Is("open")) return OpenFile();
    if (Is("size")) return SizeOrSeek(false);
    if (Is("seek")) return SizeOrSeek(true);
    if (Is("trunc")) return Truncate();
    if (Is("del")) return Simple("del", DosDelete(field[1]));
    if (Is("ren")) return Simple("ren", DosRename(field[1], field[2]));
    if (Is("md")) return Simple("md", DosMakeDir(field[1]));
    if (Is("rd")) return Simple("rd", DosRemoveDir(field[1]));
    if (Is("attr")) return Attributes();
    if (Is("setattr")) return Simple("setattr", DosSetAttributes(field[1], static_cast<uint8_t>(Number(field[2], 16))));
    if (Is("true")) return TrueName();
    if (Is("subst")) return Substitute();
    if (Is("find")) return Find(false);
    if (Is("findtail")) return Find(true);
    if (Is("exec")) return Exec(false);
    if (Is("execlong")) return Exec(true);
    if (Is("exit")) ExitProgram(static_cast<uint16_t>(Number(field[1])));
    if (Is("win"))
        return ConsoleSetWindow(static_cast<uint8_t>(Number(field[1])), static_cast<uint8_t>(Number(field[2])),
                                static_cast<uint8_t>(Number(field[3])), static_cast<uint8_t>(Number(field[4])));
    if (Is("color")) return ConsoleSetAttribute(static_cast<uint8_t>(Number(field[1], 16)));
    if (Is("cls")) return ConsoleClear();
    if (Is("goto")) return ConsoleGotoXY(static_cast<uint8_t>(Number(field[1])), static_cast<uint8_t>(Number(field[2])));
    if (Is("text")) return ConsoleWrite(field[1], Length(field[1]));
    if (Is("cursor")) return Cursor();
    if (Is("block")) return Block();
    if (Is("low")) return Lowest();
    if (Is("dump")) return Dump();
    if (Is("key")) return Keys();
    if (Is("line")) return Lines();
    if (Is("stuff")) return Stuff();
    if (Is("crit")) return Critical();
    if (Is("vector")) return Vector();
    if (Is("int")) return InterruptVector();
    if (Is("nothing")) return Nothing();
    if (Is("swap")) return SwapVectors();
    Put("unknown ");
    Put(field[0]);
    EndLine();
    ExitProgram(255);
}

}  // namespace

void ProgramMain() {
    uint16_t count = ArgumentCount();
    for (uint16_t i = 1; i <= count; ++i) {
        ArgumentAt(i, word, sizeof word);
        SplitWord();
        Run();
    }
}
