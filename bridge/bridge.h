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
    // Batch #1's file requests, one per system polled, sent at once: blank
    // separated in list order; after StartBatch, what the tail really carries.
    BoundedString<128> RequestNames;
    BoundedString<128> ProtocolArgs;   // HydraCom's command tail
    BoundedString<12> ListName;        // transfer list named by "@"
    bool ListGiven;                    // an "@" argument came (an empty poll has none)
    // The IRQ of the mailer's "-c3F8,4", which HydraCom's command tail
    // cannot carry, and the port number the tail names for it.
    BoundedString<3> MailerIrq;
    uint16_t MailerPort;
    // Batch #1: the requests do not fit the tail and are sent from qvx~req.lst.
    bool RequestsListed;
    BoundedString<79> MailInbound;     // received mail goes here
    BoundedString<79> FileInbound;     // every other received file goes here
    uint16_t ExitCode;                 // our exit code, 0 until a stage sets it
    uint16_t ProtocolStatus;           // HydraCom's exit status as DOS reports it
    // Batch #2: the inbound directory is CrossPoint's own (or the bridge's
    // home), however the list wrote it. Received files never replace ours there.
    bool MailInboundIsCrossPoint;
    bool FileInboundIsCrossPoint;
    // ... is a directory that programs run from: the root of a drive,
    // HydraCom's directory or one on PATH. Received programs replace none there.
    bool MailInboundRunsPrograms;
    bool FileInboundRunsPrograms;
    // Batch #2: an inbound directory that the list names does not exist.
    bool InboundMissing;
    // Batch #2: an outgoing file HydraCom did not confirm could not be held.
    bool HoldFailed;
};

extern BridgeRecord Bridge;

extern BoundedString<79> ProtocolPath; // "hydracom.exe" at start
// Where start-up looked for HydraCom and did not find it; empty when it did.
extern BoundedString<160> ProtocolSearch;
// Sets ProtocolSearch for ProtocolPath (empty when the file is there). On
// demand (platform/sections.h).
STARTUP_ONLY void NoteProtocolSearch();
extern BoundedString<79> HomeDir;      // "\" at start
extern BoundedString<79> LogDir;       // "\" at start
// Indexed by FirstBatch: false gives "2", true gives "1".
extern const BoundedString<1> BatchLabel[2];

// The kinds of mail, in the order the placement takes them: a weekday's
// bundles, Monday first, then packets (mail_names.cpp). MailKinds stands for
// every other name.
inline constexpr uint8_t MailKinds = 8;
extern const char MailExtensions[MailKinds][4];

// Exit codes besides 0, 1 and the DOS error numbers of failed operations.
inline constexpr uint16_t ExitNoProtocol = 13;
inline constexpr uint16_t ExitControlFile = 94; // HYDRACOM.CTL lies beside HydraCom
inline constexpr uint16_t ExitNoFreeName = 99;
inline constexpr uint16_t ExitNoInbound = 95; // an inbound directory does not exist
inline constexpr uint16_t ExitNotHeld = 96;

// How many later sessions a held file is offered in before it is set aside.
inline constexpr uint16_t HoldOffers = 5;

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
// part of the command tail), FirstBatch, ListName, ListGiven, MailerPort and
// MailerIrq. Never fails.
STARTUP_ONLY void TranslateArguments(BridgeRecord& bridge);
// transfer_list.cpp. Reads the list ListName (missing: logged, error 2).
// Batch #1 creates quorvix.par, one full path a line, sets RequestNames (cut
// at its capacity) and with requests creates qvx~req.lst, one a line;
// without an "@" argument (an empty poll) quorvix.par is created empty.
// Batch #2 sets MailInbound and FileInbound.
STARTUP_ONLY void ConvertTransferList(BridgeRecord& bridge);
// transfer_list.cpp. Batch #1, after HydraCom, with the requests sent from
// qvx~req.lst: whether the bare Name of a result line is one of them, that
// is, no file HydraCom received (which all lie in HYDTEMP).
bool IsListedRequest(TextView name);
// bridge_driver.cpp. Completes the command tail (" rec hydtemp\ sen ..."),
// notes whether the inbound directories are CrossPoint's own and logs the
// batch's start; requests that do not fit the tail are sent from
// qvx~req.lst (RequestsListed), which is deleted otherwise (tolerant). Logs
// an IRQ of the mailer's that HydraCom 1.00 would not use. Batch #1 keeps
// an earlier xptemp.log's lines (KeepEarlierDeferredLines). HYDRACOM.CTL beside HydraCom (it would ignore
// its command line): logged, EndRun, exit 94; nothing else is touched.
STARTUP_ONLY void StartBatch(BridgeRecord& bridge);
// held_offer.cpp, batch #2 only. When QVX~HOLD exists: logs the files set
// aside in QVX~HOLD\ASIDE, sets aside those offered HoldOffers times, appends
// the others to quorvix.par and counts the offer in QVX~HOLD.CNT (the hold
// keeps it). Tolerant: a failure is logged and leaves files unoffered, never lost.
STARTUP_ONLY void OfferHeldFiles(BridgeRecord& bridge);
// outgoing_hold.cpp, batch #2 only, after OfferHeldFiles and before anything
// can end the run: copies each of the mailer's entries of quorvix.par into
// the hold, listing each in QVX~HOLD.CPY first. Tolerant and silent: what
// could not be copied is copied again, or reported, when the hold is settled.
STARTUP_ONLY void SecureOutgoingFiles(BridgeRecord& bridge);
// outgoing_hold.cpp, at the start of every run, before quorvix.par is
// written: a QVX~HOLD.CPY left by a batch #2 that ended before its hold was
// settled (it could not come back from HydraCom, say) is settled now, with
// the result log that run left, its offers uncounted. Logged; tolerant.
STARTUP_ONLY void SettleInterruptedHold(BridgeRecord& bridge);
// result_log.cpp, batch #2, as soon as the batch is known: an empty
// zmtemp.log replaces batch #1's, so that a run that ends early never hands
// the mailer batch #1's lines again. Tolerant.
STARTUP_ONLY void StartZmodemLog(BridgeRecord& bridge);
// protocol_run.cpp, before HydraCom, which appends to its result log: one
// left by an earlier run is deleted, and the log says so. Tolerant.
STARTUP_ONLY void DiscardStaleResultLog();
// protocol_run.cpp, right before RunProtocol. Batch #1 creates HYDTEMP
// (tolerant). HydraCom missing: logged, in batch #2 SettleHold (the offers
// uncounted), EndRun, exit 13. Otherwise clears the window and logs the
// command line.
STARTUP_ONLY void StartProtocol(BridgeRecord& bridge);
// protocol_run.cpp. Runs HydraCom with ProtocolArgs, which creates
// qvx~temp.log and receives into HYDTEMP; sets ProtocolStatus.
void RunProtocol(BridgeRecord& bridge);
// outgoing_hold.cpp, batch #2 only, before anything is cleaned up. Reads
// quorvix.par, QVX~HOLD.CPY and qvx~temp.log (once): keeps in QVX~HOLD the
// copy of every entry of the mailer's that the result log does not confirm
// (copying it now when there is none) and deletes the others' copies; deletes
// every held entry it confirms; replaces the index by QVX~HOLD.CNT's counts
// when OffersCount (less this offer otherwise); removes an empty QVX~HOLD
// with its index. Tolerant; a file that cannot be held is logged and sets
// HoldFailed.
void SettleHold(BridgeRecord& bridge, bool offersCount);
// Removes the hold's numbered subdirectories that are empty (tolerant).
void RemoveEmptyPlaces();
// SettleHold, the offers counted when HydraCom ended with 0 (StatusExitCode).
void HoldUnsentFiles(BridgeRecord& bridge);
// result_log.cpp. Reads and deletes qvx~temp.log (missing: logged, error 2);
// creates zmtemp.log. Batch #1 creates xptemp.log with the received files'
// lines, after those KeepEarlierDeferredLines kept, and overwrites
// MailInbound and FileInbound with placeholders;
// batch #2 reads, merges and deletes it (missing: error 2).
// In batch #2 it runs after the placement, and each received file's line
// says where the file is: in its inbound directory, or still in HYDTEMP as
// a failure ("E").
void ConvertResultLog(BridgeRecord& bridge);
// inbound_placement.cpp, batch #2 only, before ConvertResultLog: zmtemp.log
// then says where each file is. Deletes quorvix.par, moves HYDTEMP's files
// into MailInbound and FileInbound, removes HYDTEMP (tolerant). A file that
// cannot be placed stays in HYDTEMP and is logged. Nothing moves when the
// results cannot be converted (qvx~temp.log or xptemp.log missing) or
// quorvix.par is missing; that failure is kept as well.
void PlaceInboundFiles(BridgeRecord& bridge);
// inbound_placement.cpp, batch #2 only, after ConvertResultLog: the first
// failure of PlaceInboundFiles ends the run (its error, or 99; 95 when an
// inbound directory does not exist).
void EndPlacement(BridgeRecord& bridge);
// inbound_directories.cpp, batch #2 only, before HydraCom runs. Logs each
// inbound directory that does not exist and then sets InboundMissing: the
// received files all stay in HYDTEMP.
STARTUP_ONLY void CheckInboundDirectories(BridgeRecord& bridge);
// redial_lines.cpp, start-up of batch #1. A redial: xptemp.log of an earlier
// batch #1 keeps the lines whose files are still in HYDTEMP (by way of
// xptemp.old); ConvertResultLog then adds its own after them.
STARTUP_ONLY void KeepEarlierDeferredLines();
// run_end.cpp. Maps ProtocolStatus to ExitCode (StatusExitCode), calls
// EndRun and exits with ExitCode unless it is 0.
void FinishRun(BridgeRecord& bridge);
// run_end.cpp. Restores the screen and logs the end (tolerant, as
// every log entry): the exit code, the batch, an empty line after batch #2.
void EndRun(BridgeRecord& bridge);

// HydraCom's status as DOS reports it, as our exit code: 0 for a normal end
// with 0 and for a resident end (termination kind 3) with 0; 1 for all else
// (a failed transfer, HydraCom's runtime error 2, Ctrl-Break, critical error).
uint16_t StatusExitCode(uint16_t status);
// What a result line's letter and name tell: "h" sent, "R" received; "H" sent
// when the name holds a drive or directory or (batch #1) is one of the
// requests passed, else received (the older letters); all else a failure.
enum class ResultKind : uint8_t { Sent, Received, Failed };
ResultKind ResultLineKind(const BridgeRecord& bridge, char letter, TextView name);

// The characters of S from position From up to, not including, the first
// blank or ",", or to the end; empty when From lies beyond the end.
STARTUP_ONLY Text255 PickToken(TextView s, int from);
// The received file's name in a line of xptemp.log, from the placeholder
// right after the stamp to the "," or blank; false when there is none.
bool DeferredName(TextView line, TextView& name);
// The N-th blank-separated word of R (see result_words.cpp for the exact
// rule): WordOf gives it as a view into R, NthWord as a copy.
TextView WordOf(TextView r, int n);
Text255 NthWord(TextView r, int n);
// The first received file that could not be placed, and why: a DOS error
// number or ExitNoFreeName; Code 0 while there is none. Where and Path name
// the operation that failed, for the runtime error that ends the run.
struct PlacementFailure {
    uint16_t code = 0;
    const char* where = "MoveInbound/rename";
    BoundedString<79> path;
};
// Rules of MoveInbound: TargetDir is CrossPoint's own directory (no older
// file is pushed aside, programs are not placed at all); TargetDir is one
// that programs run from (a program whose name is taken, CONFIG.SYS and
// AUTOEXEC.BAT are not placed); names that the mail masks take are passed
// over (they are left from the mail passes).
inline constexpr uint8_t IntoCrossPoint = 1;
inline constexpr uint8_t SkipMail = 2;
inline constexpr uint8_t IntoProgramDirectory = 4;
// stale_parts.cpp, from PlaceInboundFiles before anything moves: logs each
// part of an unfinished reception in HYDTEMP as one HydraCom resumes, or as
// stale when its real file (by BAD-XFER.LOG) lies in HYDTEMP, received
// whole; a part reported stale before gets no entry. Rewrites QVX~PART.LST
// with the parts reported stale, now or before, and deletes it when none is
// left. Tolerant.
void ReportParts();
// stale_parts.cpp. Whether QVX~PART.LST records the part Found (by its name,
// time, date and size).
struct DosFindData;
ON_DEMAND bool IsRecordedPart(const DosFindData& found);
// Moves every entry of SourceDir matching Mask into TargetDir, keeping an
// older file of the same name under a new last character. A file that cannot
// be placed stays in SourceDir with a log entry and is recorded in Failure;
// after a move to another drive nothing more is tried.
void MoveInbound(TextView mask, TextView sourceDir, TextView targetDir, uint8_t attributes, uint8_t rules,
                 PlacementFailure& failure);
// The kind of mail Name is (an index of MailExtensions), or MailKinds for a
// file; IsMailName: it is mail. The placement puts mail into MailInbound, and
// zmtemp.log says so.
uint8_t MailKindOf(TextView name);
bool IsMailName(TextView name);
// True when files given the directory Prefix land in CrossPoint's directory
// (the current one) or the bridge's home, as DOS resolves the names (start-up only).
STARTUP_ONLY bool IsCrossPointDirectory(TextView prefix);
// True when files given the directory Prefix land in the root of a drive,
// HydraCom's directory or a directory on PATH (start-up only).
STARTUP_ONLY bool IsProgramDirectory(TextView prefix);
// Whether the result line R confirms the quorvix.par entry Entry as sent:
// its first character is "h" or "H" and its 11th word is Entry, without
// regard to case.
bool ConfirmsSent(TextView r, TextView entry);
// The name a list line gives HydraCom: its first word before any ";",
// split at blanks, tabs and Ctrl-Z, in upper case.
Text255 ListEntryName(TextView line);
// Whether a quorvix.par entry or a result log's name is a held file's
// (begins with "QVX~HOLD\", without regard to case).
bool IsHeldEntry(TextView name);
// The name an older file in TargetDir moves to: Name with its last character
// replaced by "1" to "9", then "A" to "Z", the first that is free; empty when
// all 35 are taken.
BoundedString<12> FreeAlternative(TextView targetDir, TextView name);
// Logs "Quorvix " + the version + " terminated. Errorlevel: " + Code.
void LogTermination(uint16_t code);
