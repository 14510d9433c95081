// At the end of batch #2 the files HydraCom received into HYDTEMP go where
// zmtemp.log already says they are: mail to MailInbound, the rest to
// FileInbound. Each move is a rename, so a file lies whole either in HYDTEMP
// or in its inbound directory, whatever ends the run.
//
// What a remote sends is not to be trusted, and neither is a list that points
// an inbound directory at CrossPoint's own: there a received file never
// pushes one of ours aside, and programs stay in HYDTEMP. Where programs run
// from (a drive's root, HydraCom's directory, PATH) a received program never
// replaces one, nor does a CONFIG.SYS or AUTOEXEC.BAT land. A file that
// cannot be placed stays in HYDTEMP with a log entry that says why, and never
// holds back the files after it; zmtemp.log, written after the placement,
// reports it there, and then the run ends with that failure.
#include "bridge.h"

#include "platform.h"

static constexpr TextView ReceiveDir(RECEIVE_DIR "\\");

// Dir + Name, the path of an entry.
__attribute__((noinline)) static Text255 PathOf(TextView dir, TextView name) {
    Text255 path = dir;
    Add(path, name);
    return path;
}

// Name equals Other, without regard to case.
static bool SameName(TextView name, const char* other) {
    return SameText(name, TextView(other));
}

// A program or an overlay, by its extension.
static bool IsProgram(TextView name) {
    uint8_t dot = Pos(".", name);
    if (dot == 0) return false;
    TextView extension(name.chars + dot, static_cast<uint8_t>(name.length - dot));
    static const char* const programs[] = {"EXE", "COM", "BAT", "OVR", "SYS"};
    for (const char* program : programs) {
        if (SameName(extension, program)) return true;
    }
    return false;
}

// HydraCom reads these beside itself at its start, before its command line:
// its settings HYDRACOM.CFG, and the control files of its Opus interface,
// HYDRACOM.CTL and HYDRACnn.CTL (task nn), either of which makes it ignore
// its command line. A remote must not set HydraCom's mode.
static bool IsHydraComControl(TextView name) {
    if (SameName(name, "HYDRACOM.CFG")) return true;
    return name.length == 12 && SameText(TextView(name.chars, 6), "HYDRAC") &&
           SameText(TextView(name.chars + 8, 4), ".CTL");
}

// In CrossPoint's directory a received program or overlay, or a file that we,
// the mailer or HydraCom read or write there, never lands: a caller could
// plant a QUORVIX.EXE that the mailer runs next time, a list or results for
// the next run to read, or a file that the next run's swap would overwrite.
static bool KeptOutOfCrossPoint(TextView name) {
    static const char* const ours[] = {ZMODEM_LOG_NAME, DEFERRED_LOG_NAME, EARLIER_DEFERRED_LOG_NAME,
                                       RESULT_LOG_NAME, SEND_LIST_NAME, "zmtemp.par" /* the mailer's list */,
                                       CROSSPOINT_CONFIG_NAME, ACTIVITY_LOG_NAME, SWAP_FILE_NAME,
                                       RECEIVE_DIR, HOLD_DIR, HOLD_INDEX_NAME, HOLD_TEMP_NAME, HOLD_COPIES_NAME,
                                       HOLD_COUNT_NAME, REQUEST_LIST_NAME, STALE_PARTS_NAME};
    for (const char* own : ours) {
        if (SameName(name, own)) return true;
    }
    return IsProgram(name) || IsHydraComControl(name);
}

// Read at the next start of what runs from there: CONFIG.SYS and
// AUTOEXEC.BAT by DOS from the root of the boot drive, HydraCom's control
// files by HydraCom from its directory.
static bool IsStartupFile(TextView name) {
    return SameName(name, "CONFIG.SYS") || SameName(name, "AUTOEXEC.BAT") || IsHydraComControl(name);
}

// Name stays in HYDTEMP: the log says so, and why when Why is not empty. A
// failure (Code not 0) is kept when it is the first, to end the run with.
static void LeaveInReceiveDir(TextView name, TextView why, uint16_t code, PlacementFailure& failure) {
    Text255 entry = TextView("Left in " RECEIVE_DIR ": ");
    Add(entry, name);
    if (why.length > 0) {
        Add(entry, " (");
        Add(entry, why);
        Add(entry, ")");
    }
    LogLine(entry);
    if (code != 0 && failure.code == 0) {
        failure.code = code;
        failure.where = "MoveInbound/rename";
        failure.path = PathOf(ReceiveDir, name);
    }
}

// A rename, tolerant: its error, 0 when it went through.
static uint16_t TryRename(TextView from, TextView to) {
    RenameFile(from, to);
    return IoResult();
}

// Moves one received file. The rename itself finds out whether the name is
// taken (DOS never lets a rename replace a file), so a file that lands on a
// free name costs one lookup of the target, not two.
static void PlaceFile(TextView name, TextView source, TextView targetDir, uint8_t rules,
                      PlacementFailure& failure) {
    Text255 target = PathOf(targetDir, name);
    uint16_t error = TryRename(source, target);
    if (error == 0) return;
    TextView why = "the move was refused";
    // Another drive refuses every later file the same way: nothing more is tried.
    if (error == ErrorNotSameDevice) why = "the directory is on another drive";
    if (error != ErrorNotSameDevice && EntryExists(target)) {
        if (!FileExists(target)) {
            why = "a directory has that name";
        } else if ((rules & IntoCrossPoint) || ((rules & IntoProgramDirectory) && IsProgram(name))) {
            // Never one of CrossPoint's own files pushed aside, nor a program
            // where programs run from.
            why = TextView();
            error = 0;
        } else {
            // An older file of the same name moves aside and the new one takes its name.
            BoundedString<12> alt = FreeAlternative(targetDir, name);
            if (alt.Empty()) {
                why = "no free name to keep the older file";
                error = ExitNoFreeName;
            } else {
                const Text255 aside = PathOf(targetDir, alt);
                error = TryRename(target, aside);
                if (error == 0) error = TryRename(source, target);
                if (error == 0) return;
            }
        }
    }
    LeaveInReceiveDir(name, why, error, failure);
}

void MoveInbound(TextView mask, TextView sourceDir, TextView targetDir, uint8_t attributes, uint8_t rules,
                 PlacementFailure& failure) {
    DosFindData found;
    uint16_t error = DosFindFirst(ToCText(PathOf(sourceDir, mask)).chars, attributes, found);
    for (; error == 0 && failure.code != ErrorNotSameDevice; error = DosFindNext(found)) {
        TextView name(found.name);
        if (name.length == 0) continue;
        // HydraCom's unfinished receptions stay where they are: a later
        // session resumes into them. The last pass, which sees every file
        // once, names the list; ReportParts has named the parts.
        if (Pos("BAD-XFER", name) != 0) {
            if ((rules & SkipMail) && SameName(name, "BAD-XFER.LOG")) {
                LeaveInReceiveDir(name, "HydraCom's list of unfinished receptions", 0, failure);
            }
            continue;
        }
        // So does mail that the mail passes could not place.
        if ((rules & SkipMail) && IsMailName(name)) continue;
        if (((rules & IntoCrossPoint) && KeptOutOfCrossPoint(name)) ||
            ((rules & IntoProgramDirectory) && IsStartupFile(name))) {
            LeaveInReceiveDir(name, IsHydraComControl(name) ? TextView("HydraCom reads it at its start") : TextView(),
                              0, failure);
            continue;
        }
        const Text255 source = PathOf(sourceDir, name);
        PlaceFile(name, source, targetDir, rules, failure);
    }
}

// The first failure of this run's placement, kept for EndPlacement.
static PlacementFailure pending;

static uint8_t RulesFor(bool crossPoint, bool programs) {
    return static_cast<uint8_t>((crossPoint ? IntoCrossPoint : 0) | (programs ? IntoProgramDirectory : 0));
}

void PlaceInboundFiles(BridgeRecord& bridge) {
    PlacementFailure& failure = pending;
    failure = PlacementFailure();
    // Results that cannot be converted end the run there, with everything
    // still in HYDTEMP for the next session.
    if (!FileExists(RESULT_LOG_NAME) || !FileExists(DEFERRED_LOG_NAME)) return;
    // HydraCom is done with batch #1's send list. It goes before anything
    // moves: with no download directory the files land in CrossPoint's
    // directory, and a received QUORVIX.PAR would otherwise take the list's
    // name and then be deleted in its place. Without it (no batch #1 before)
    // nothing moves, and the run ends with that once zmtemp.log is written.
    DeleteFile(SEND_LIST_NAME);
    if (uint16_t error = IoResult()) {
        failure.code = error;
        failure.where = "PlaceInboundFiles/delete";
        failure.path = SEND_LIST_NAME;
        return;
    }
    if (bridge.InboundMissing) {
        LogLine("Left in " RECEIVE_DIR ": every received file (an inbound directory does not exist)");
        pending.code = ExitNoInbound;
        return;
    }
    // Before a real file moves out of HYDTEMP: its old part is stale then.
    ReportParts();
    // Mail kind by kind, each with DOS's mask from the table of mail names,
    // then everything else.
    uint8_t mailRules = RulesFor(bridge.MailInboundIsCrossPoint, bridge.MailInboundRunsPrograms);
    for (const char* extension : MailExtensions) {
        Text255 mask = TextView("*.");
        Add(mask, TextView(extension, 3));
        MoveInbound(mask, ReceiveDir, bridge.MailInbound, 0x3F, mailRules, failure);
    }
    // What is left of the mail stays: zmtemp.log reports it in HYDTEMP.
    MoveInbound("*.*", ReceiveDir, bridge.FileInbound, 0x27,
                static_cast<uint8_t>(SkipMail | RulesFor(bridge.FileInboundIsCrossPoint, bridge.FileInboundRunsPrograms)),
                failure);
    // Fails, unreported, while anything is left in it (a BAD-XFER file, say).
    RemoveDirectory(RECEIVE_DIR);
    IoResult();
}

void EndPlacement(BridgeRecord& bridge) {
    // Everything that could be placed is, and zmtemp.log says where; now the
    // first failure ends the run.
    if (pending.code == ExitNoInbound) {
        bridge.ExitCode = ExitNoInbound;
        EndRun(bridge);
        ExitProgram(ExitNoInbound);
    }
    if (pending.code == ExitNoFreeName) {
        LogTermination(ExitNoFreeName);
        ExitProgram(ExitNoFreeName);
    }
    if (pending.code != 0) RuntimeError(pending.code, pending.where, pending.path);
}
