// The DOS services and the text console that both programs use.
//
// One declaration per service; each is defined once for real DOS
// (platform/dos/, INT 21h, BIOS and video memory) and once for the host
// (platform/host/, DOS semantics on a POSIX file system). The build picks the
// backend at link time.
//
// Paths are NUL-terminated DOS paths ("C:\XP\XPOINT.CFG", "HYDTEMP\*.*").
// Calls that can fail return 0 or a DOS error number (2 file not found,
// 3 path not found, 5 access denied, 17 not the same device, 18 no more
// files, ...). None of them touches the I/O error latch: that is the common
// layer's business.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sections.h"
#include "swap_exit_codes.h"

// ---- Program -------------------------------------------------------------

// Every program defines this; the backend's start-up code calls it after the
// platform is ready. Returning from it exits with code 0.
void ProgramMain();

// Ends the program. The operating system keeps the low byte of Code.
[[noreturn]] void ExitProgram(uint16_t code);

// Arguments split at blanks and tabs, as DOS programs see them: 1 to Count.
STARTUP_ONLY uint16_t ArgumentCount();
// Copies argument Index (1-based) into Out as NUL-terminated text cut to
// Capacity - 1 characters; empty when Index is out of range.
STARTUP_ONLY void ArgumentAt(uint16_t index, char* out, uint16_t capacity);
// Argument 0: the running program's full upper-case DOS path ("C:\XP\QUORVIX.EXE"),
// empty when the DOS version gives none (below 3).
STARTUP_ONLY void ProgramPath(char* out, uint16_t capacity);

// ---- System --------------------------------------------------------------

// The DOS version as INT 21h AH=30h gives it: major in the low byte, minor in
// the high byte.
uint16_t DosVersion();

// Looks Name up in the environment (names are compared as given; callers pass
// upper case). Returns false when it is not set; then Out is empty.
STARTUP_ONLY bool GetEnvironment(const char* name, char* out, uint16_t capacity);

struct DosDate {
    uint16_t year;   // four digits, 1980-2099
    uint8_t month;   // 1-12
    uint8_t day;     // 1-31
    uint8_t weekday; // 0 = Sunday
};
struct DosTime {
    uint8_t hour;       // 0-23
    uint8_t minute;     // 0-59
    uint8_t second;     // 0-59
    uint8_t hundredths; // 0-99
};
void GetDate(DosDate& date);
void GetTime(DosTime& time);

// Largest block of conventional memory that could be allocated now, in
// paragraphs (INT 21h AH=48h BX=FFFFh). The host has no such limit and gives 0.
uint16_t DosLargestFreeBlock();

// ---- Files ---------------------------------------------------------------

// Access modes of DosOpen (the "file mode" of the programs).
inline constexpr uint8_t OpenRead = 0;
inline constexpr uint8_t OpenWrite = 1;
inline constexpr uint8_t OpenReadWrite = 2;

// Attribute bits.
inline constexpr uint8_t AttrReadOnly = 0x01;
inline constexpr uint8_t AttrHidden = 0x02;
inline constexpr uint8_t AttrSystem = 0x04;
inline constexpr uint8_t AttrVolume = 0x08;
inline constexpr uint8_t AttrDirectory = 0x10;
inline constexpr uint8_t AttrArchive = 0x20;

// Seek origins.
inline constexpr uint8_t SeekFromStart = 0;
inline constexpr uint8_t SeekFromCurrent = 1;
inline constexpr uint8_t SeekFromEnd = 2;

// The DOS error numbers that either backend or the common layer hands out
// itself (DOS gives the others).
inline constexpr uint16_t ErrorInvalidFunction = 1;
inline constexpr uint16_t ErrorFileNotFound = 2;
inline constexpr uint16_t ErrorPathNotFound = 3;
inline constexpr uint16_t ErrorTooManyOpenFiles = 4;
inline constexpr uint16_t ErrorAccessDenied = 5;
inline constexpr uint16_t ErrorInvalidHandle = 6;
inline constexpr uint16_t ErrorInvalidFormat = 11;
inline constexpr uint16_t ErrorInvalidAccess = 12;
inline constexpr uint16_t ErrorInvalidDrive = 15;
inline constexpr uint16_t ErrorCurrentDirectory = 16;
inline constexpr uint16_t ErrorNotSameDevice = 17;
inline constexpr uint16_t ErrorNoMoreFiles = 18;
// A write that the disk takes only in part (DOS reports just a short count).
inline constexpr uint16_t ErrorDiskFull = 39;

uint16_t DosOpen(const char* path, uint8_t mode, uint16_t& handle);
// Creates Path, or truncates it when it exists (attributes 0).
uint16_t DosCreate(const char* path, uint16_t& handle);
uint16_t DosRead(uint16_t handle, void* buffer, uint16_t count, uint16_t& done);
// A count of 0 truncates the file at the current position, as on DOS.
uint16_t DosWrite(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done);
uint16_t DosSeek(uint16_t handle, int32_t offset, uint8_t origin, uint32_t& position);
uint16_t DosClose(uint16_t handle);
// Gives an open file the DOS date and time stamp Date and Time (INT 21h
// AX=5701h), as a file copied with its sender's stamp keeps it.
uint16_t DosSetFileTime(uint16_t handle, uint16_t time, uint16_t date);
// The DOS date and time stamp of an open file (INT 21h AX=5700h).
STARTUP_ONLY uint16_t DosGetFileTime(uint16_t handle, uint16_t& time, uint16_t& date);
uint16_t DosDelete(const char* path);
// Renames or moves within one drive; across drives it fails with 17.
uint16_t DosRename(const char* from, const char* to);
uint16_t DosMakeDir(const char* path);
uint16_t DosRemoveDir(const char* path);
// Writes every buffer DOS holds back to the disks (INT 21h AH=0Dh), so that
// the changes made so far are on the disk before the next one: after a power
// loss the disk then shows them in the order they were made.
void DosFlushBuffers();
uint16_t DosGetAttributes(const char* path, uint8_t& attributes);
// True when Path names a character device (CON, AUX, NUL, COM1, ..., with or
// without directory and extension) rather than a file. DOS asks the open
// handle; the host knows DOS's device names.
bool DosIsDevice(const char* path);
// True when Path opens as a file: no device, no directory, nothing missing.
// One directory lookup where the attributes and then the device check take
// two, which counts in a directory of thousands of files.
bool DosOpensAsFile(const char* path);
// Opens Path as a file, as DosOpen does, but a device counts as missing (2)
// and is closed again: one lookup where the device check before the open
// takes two.
uint16_t DosOpenFile(const char* path, uint8_t mode, uint16_t& handle);
// Sets the attributes of Path (read-only, hidden, system, archive).
uint16_t DosSetAttributes(const char* path, uint8_t attributes);
// The name that every spelling of Path shares, to tell whether two spellings
// name one directory: on DOS 3 and later the one DOS itself resolves a path
// to (INT 21h AH=60h: drive and full path, "/" taken as "\", "." and ".."
// gone, SUBST and JOIN drives seen through, upper case), on the host the
// host's real path written as a DOS path. Out holds 128 characters. Before
// DOS 3 the call is missing: 1.
STARTUP_ONLY uint16_t DosTrueName(const char* path, char* out);

// Room on Drive (0 = current, 1 = A:, ...), as INT 21h AH=36h tells it: the
// bytes of one cluster and the clusters free. 15 for a drive that does not
// exist.
STARTUP_ONLY uint16_t DosDiskFree(uint8_t drive, uint32_t& clusterBytes, uint32_t& freeClusters);

// Current drive, 1 = A:, 3 = C:.
STARTUP_ONLY uint8_t DosCurrentDrive();
// Current directory of Drive (0 = current drive, 1 = A:, ...), as INT 21h
// AH=47h gives it: without drive letter and leading backslash, upper case,
// empty for the root. Out must hold 65 characters.
STARTUP_ONLY uint16_t DosCurrentDirectory(uint8_t drive, char* out);

// One entry of a directory search, in the layout of the DOS disk transfer
// area. Reserved carries the search state between DosFindFirst and
// DosFindNext; the caller keeps the record alive and untouched in between.
struct __attribute__((packed)) DosFindData {
    uint8_t reserved[21];
    uint8_t attribute;
    uint16_t time;
    uint16_t date;
    uint32_t size;
    char name[13]; // NUL-terminated 8.3 name, upper case on DOS
};
static_assert(sizeof(DosFindData) == 43, "the DOS disk transfer area layout");

// Mask may hold "?" and "*" in its last component; Attributes as for INT 21h
// AH=4Eh (hidden, system, directory and volume bits widen the search).
// No match: 18 (or 2 or 3, as DOS reports it).
uint16_t DosFindFirst(const char* mask, uint8_t attributes, DosFindData& data);
// 18 when there are no more entries.
uint16_t DosFindNext(DosFindData& data);

// ---- Starting another program ---------------------------------------------

// Starts Path (no search, no default extension) with Tail as its command
// tail (blank-separated words, at most 126 characters arrive) and waits for
// it, with the interrupt vectors that our run-time support takes over put
// back as DOS had them while it runs. Status is what DOS reports afterwards: exit code in the low byte, the
// kind of termination in the high byte (0 normal; on the host a child ended
// by a signal gives 0100h or more). Returns the error of the start itself.
uint16_t DosExec(const char* path, const char* tail, uint16_t& status);

// The file DosExecSwapped swaps our memory out to, in the current directory.
#define SWAP_FILE_NAME "QVX~SWAP.$$$"

// How DosExecSwapped made room for the program it started.
inline constexpr uint8_t SwapNotNeeded = 0; // nothing to swap (the host)
inline constexpr uint8_t SwapToXms = 1;     // our memory waited in extended memory
inline constexpr uint8_t SwapToDisk = 2;    // ... in SWAP_FILE_NAME in the current directory
inline constexpr uint8_t SwapRefused = 3;   // no XMS, and the swap file could not be written:
                                            // started as DosExec does, with less memory for it

// DosExec for a program that gives the one it starts nearly all its memory:
// on DOS our memory but a small stub goes to an XMS block or to a swap file
// while the program runs, and comes back afterwards, perhaps in another
// block (then our segment has changed). Swap tells how it went. When the
// image cannot come back the program ends there: it says why on the console
// and exits with one of the codes below. Only a program that releases its
// start-up code may call it (platform/sections.h).
//
// Whatever the program did, the current drive and directory are ours again
// when it returns, and every interrupt vector that the program changed and
// left pointing into memory DOS has freed (where our memory comes back) is
// set back to its value before the start, before any of that memory is
// written (on DOS one that nothing calls meanwhile is pointed at an IRET
// until our memory is back; DosRestoredVectors says which). Our own command
// tail holds the program's afterwards: arguments are read at start-up.
uint16_t DosExecSwapped(const char* path, const char* tail, uint16_t& status, uint8_t& swap);
// The vectors the last DosExecSwapped set back: bit N % 8 of Vectors[N / 8]
// (32 bytes) for INT N. None on the host.
void DosRestoredVectors(uint8_t* vectors);
inline constexpr uint16_t ExitSwapNoMemory = SWAP_EXIT_NO_MEMORY; // the block could not grow, no other was free
inline constexpr uint16_t ExitSwapDamaged = SWAP_EXIT_DAMAGED;     // the copy came back short or changed

// ---- Code read in on demand (platform/sections.h) -------------------------

// Reads the program's ON_DEMAND code from its executable into place; false
// when it cannot (no program path before DOS 3, a file that cannot be read):
// then none of it may run. The host has it in place.
STARTUP_ONLY bool LoadOnDemandCode();
// Runs Body on a stack whose top is StackTop (the 4 KB below it must be free) and never comes back: the code read in on demand lies where the
// program's own stack would grow. The host runs Body on its own stack.
[[noreturn]] STARTUP_ONLY void RunOnStack(void (*body)(), uint8_t* stackTop);
// Clears where it lay, as the stack was at start (the bench reads how deep
// the stack went from the bytes that are no longer 0). Nothing on the host.
STARTUP_ONLY void DropOnDemandCode();

// ---- What a start would find (the setup check, on demand) -----------------

// The bytes DosExecSwapped puts out to extended memory or to the swap file;
// the host swaps nothing: 0.
ON_DEMAND uint32_t SwapImageBytes();
// The largest block the XMS driver has free, in KB; false when there is no
// XMS driver (the host has none).
ON_DEMAND bool XmsLargestFree(uint16_t& kilobytes);
// The conventional memory a program started now would be loaded into, in
// paragraphs: the largest free block once our block is cut back to what
// stays while it runs (PSP and stub when Swapped, else the part that stays
// resident) and its copy of the environment is made. The host has no such
// limit and gives what DOSMEMORY says in KB (640 when unset).
ON_DEMAND uint16_t ChildMemoryParagraphs(bool swapped);

// ---- Text console --------------------------------------------------------
//
// An 80 x 25 text screen. Writes go to the current window at the cursor with
// the current attribute; CR, LF, BS and BEL act as on a terminal; text wraps
// at the window's right edge and scrolls inside the window. When standard
// output is redirected to a file, the text is copied there too (the host
// always copies it to standard output).

void ConsoleWrite(const char* text, uint16_t length);
// Window in 1-based, inclusive screen coordinates; the cursor goes to its
// top left corner.
STARTUP_ONLY void ConsoleSetWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom);
// Clears the current window with the current attribute; cursor to its top left.
void ConsoleClear();
// Column and row relative to the current window, 1-based.
void ConsoleGotoXY(uint8_t column, uint8_t row);
uint8_t ConsoleAttribute();
void ConsoleSetAttribute(uint8_t attribute);
// The attribute under the cursor when the program started.
uint8_t ConsoleStartAttribute();

// Reads one key from standard input without echo: a byte 0-255, or -1 when
// redirected input has ended. At the keyboard an extended key (a function
// key, an arrow, an Alt combination) is 0, whatever bytes it sends.
int ConsoleReadKey();
// Reads one line from standard input with echo, up to CR (an LF after it, or
// a lone LF, also ends it); characters beyond Capacity - 1 are dropped.
// Returns the length, or -1 when input had already ended.
int ConsoleReadLine(char* out, uint16_t capacity);

// The whole text screen as it lies in video memory: a character and an
// attribute byte per cell, row by row.
inline constexpr uint16_t ScreenBytes = 4000;
// The segment of video memory: B000h on a monochrome adapter (the BIOS data
// word at 0040h:0063h, the CRT controller's base port, is 03B4h), B800h on
// colour. The host has its own screen and gives B800h.
STARTUP_ONLY uint16_t VideoSegment();
// Copies the screen into Screen (ScreenBytes), or back from it.
STARTUP_ONLY void VideoSave(uint8_t* screen);
void VideoRestore(const uint8_t* screen);
