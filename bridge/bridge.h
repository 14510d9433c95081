// The protocol bridge: the mailer starts us twice per mail session, "s"
// (batch #1) and "r" (batch #2); each run hands one batch to HydraCom.
#pragma once

#include "../common/common.h"
#include "sections.h"
#include "session_files.h"
#include "version.h"

// Everything one run knows, zero-filled at start and passed to every stage.
struct BridgeRecord {
    uint8_t SavedScreen[4000];         // the 80 x 25 text screen as in video memory
    uint16_t VideoSegment;             // B000h (monochrome) or B800h
    bool FirstBatch;                   // true for "s", false for "r" (and neither)
    BoundedString<12> RequestName;     // file request sent at once in batch #1
    BoundedString<128> ProtocolArgs;   // HydraCom's command tail
    BoundedString<12> ListName;        // transfer list named by "@"
    BoundedString<79> MailInbound;     // received mail goes here
    BoundedString<79> FileInbound;     // every other received file goes here
    uint16_t ExitCode;                 // our exit code, 0 until a stage sets it
    uint16_t ProtocolStatus;           // HydraCom's exit status as DOS reports it
    // Batch #2: the inbound directory is CrossPoint's own (or the bridge's
    // home), however the list wrote it. Received files never replace ours there.
    bool MailInboundIsCrossPoint;
    bool FileInboundIsCrossPoint;
};

extern BridgeRecord Bridge;

extern BoundedString<79> ProtocolPath; // "hydracom.exe" at start
extern BoundedString<79> HomeDir;      // "\" at start
extern BoundedString<79> LogDir;       // "\" at start
// Indexed by FirstBatch: false gives "2", true gives "1".
extern const BoundedString<1> BatchLabel[2];

// Day table: a received file whose extension begins with one of these is a
// mail bundle.
extern const BoundedString<2> DayTable[7];

// Exit codes besides 0, 1 and the DOS error numbers of failed operations.
inline constexpr uint16_t ExitNoProtocol = 13;
inline constexpr uint16_t ExitNoFreeName = 99;

// The stages, in the order ProgramMain runs them. Each says what it reads,
// writes, creates and deletes; an operation is strict (a failure ends the run
// with "Runtime error NNN at ...", the DOS error number as exit code) unless
// the contract calls it tolerant.

// bridge_driver.cpp. No arguments or "?" in the first: the banner, exit 0,
// nothing else touched. Otherwise saves the screen, opens the window (rows 4
// to 22), sets ProtocolPath (here or $QUORVIX), HomeDir, LogDir (LOGDIR of
// xpoint.cfg, which must exist: error 2) and the log file; logs the start.
STARTUP_ONLY void StartUp(BridgeRecord& bridge);
// translate_arguments.cpp. Reads the arguments; sets ProtocolArgs (the first
// part of the command tail), FirstBatch and ListName. Never fails.
STARTUP_ONLY void TranslateArguments(BridgeRecord& bridge);
// transfer_list.cpp. Reads the list ListName (missing: logged, error 2).
// Batch #1 creates quorvix.par, one full path a line, and sets RequestName;
// batch #2 sets MailInbound and FileInbound.
STARTUP_ONLY void ConvertTransferList(BridgeRecord& bridge);
// bridge_driver.cpp. Completes the command tail (" rec hydtemp\ sen ..."),
// notes whether the inbound directories are CrossPoint's own and logs the
// batch's start.
STARTUP_ONLY void StartBatch(BridgeRecord& bridge);
// protocol_run.cpp. Batch #1 creates HYDTEMP (tolerant). Runs HydraCom with
// ProtocolArgs, which creates qvx~temp.log and receives into HYDTEMP; sets
// ProtocolStatus. HydraCom missing: logged, EndRun, exit 13.
void RunProtocol(BridgeRecord& bridge);
// result_log.cpp. Reads and deletes qvx~temp.log (missing: logged, error 2);
// creates zmtemp.log. Batch #1 creates xptemp.log with the received files'
// lines and overwrites MailInbound and FileInbound with placeholders; batch
// #2 reads, merges and deletes it (missing: error 2).
void ConvertResultLog(BridgeRecord& bridge);
// inbound_placement.cpp, batch #2 only. Deletes quorvix.par (missing: error
// 2), moves HYDTEMP's files into MailInbound and FileInbound, removes HYDTEMP
// (tolerant). A file that cannot be placed stays in HYDTEMP and is logged;
// after the rest the first such failure ends the run (its error, or 99).
void PlaceInboundFiles(BridgeRecord& bridge);
// bridge_driver.cpp. Maps ProtocolStatus to ExitCode (0 stays 0, 1 and 255
// give 1), calls EndRun and exits with ExitCode unless it is 0.
void FinishRun(BridgeRecord& bridge);
// bridge_driver.cpp. Restores the screen and logs the end (tolerant, as
// every log entry): the exit code, the batch, an empty line after batch #2.
void EndRun(BridgeRecord& bridge);

// The characters of S from position From up to, not including, the first
// blank or ",", or to the end; empty when From lies beyond the end.
STARTUP_ONLY Text255 PickToken(TextView s, int from);
// The N-th blank-separated word of R (see result_log.cpp for the exact rule).
Text255 NthWord(TextView r, int n);
// The first received file that could not be placed, and why: a DOS error
// number or ExitNoFreeName; Code 0 while there is none.
struct PlacementFailure {
    uint16_t code = 0;
    BoundedString<12> name;
};
// Rules of MoveInbound: TargetDir is CrossPoint's own directory (no older
// file is pushed aside, programs are not placed at all); names that the mail
// masks take are passed over (they are left from the mail passes).
inline constexpr uint8_t IntoCrossPoint = 1;
inline constexpr uint8_t SkipMail = 2;
// Moves every entry of SourceDir matching Mask into TargetDir, keeping an
// older file of the same name under a new last character. A file that cannot
// be placed stays in SourceDir with a log entry and is recorded in Failure;
// only a move to another drive ends the run at once.
void MoveInbound(TextView mask, TextView sourceDir, TextView targetDir, uint8_t attributes, uint8_t rules,
                 PlacementFailure& failure);
// True when files given the directory Prefix land in CrossPoint's directory
// (the current one) or the bridge's home (start-up only).
STARTUP_ONLY bool IsCrossPointDirectory(TextView prefix);
// Logs "Quorvix " + the version + " terminated. Errorlevel: " + Code.
void LogTermination(uint16_t code);
