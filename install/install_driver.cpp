// The installer's dialogue: title, CrossPoint's directory, an earlier run
// that was cut off, the checks that keep a second or a useless installation
// out, the confirmation, and then the work.
//
// Keys and lines come from standard input, so an installation can also run
// unattended from an answer file. Answers that run out before the dialogue
// does end it as a refusal would: nothing is changed.
#include "install.h"
#include "version.h"

#include "platform.h"

InstallRecord Install;

static const char PathPrompt[] = "Path to CrossPoint: ";
static const uint8_t TitleAttribute = 0x1F; // white on blue

void LocateCrossPoint() {
    Install.XpDir = EnvironmentValue("XP");
    if (Install.XpDir.Empty()) Install.XpDir = EnvironmentValue("XPOINT");
    if (Install.XpDir.Empty()) Install.XpDir = EnvironmentValue("CROSSPOINT");
    Install.XpDir = UpperCase(AddBackslash(Install.XpDir), UpcaseGerman);
}

static void WriteTitle() {
    ConsoleClear();
    ConsoleSetAttribute(TitleAttribute);
    WriteLine("Quorvix Installation v" QUORVIX_VERSION);
    ConsoleSetAttribute(ConsoleStartAttribute());
    WriteLineEnd();
}

// Asks until the answer names a directory with xp.exe in it, and says why
// an answer was not taken. An empty answer, or input that has run out, ends
// the installer with nothing changed.
static void AskForCrossPoint() {
    while (!Install.XpFound) {
        ConsoleGotoXY(1, 3); // the old answer is written over, not cleared
        WriteText(PathPrompt);
        char line[sizeof Install.XpDir.chars + 1] = {};
        int length = ConsoleReadLine(line, sizeof line);
        Install.XpDir = TextView(line, static_cast<uint8_t>(length > 0 ? length : 0));
        if (FileExists(AddBackslash(Install.XpDir) + "xp.exe")) Install.XpFound = true;
        if (Install.XpDir.Empty()) ExitProgram(0);
        Install.XpDir = UpperCase(AddBackslash(Install.XpDir), UpcaseGerman);
        // On the line below the prompt, which the next answer leaves alone.
        if (!Install.XpFound) {
            WriteLine(TextView("There is no XP.EXE in ") + Install.XpDir + ": type the directory CrossPoint is in.");
        }
    }
}

// Warns exactly when the bridge, started in CrossPoint's directory with
// this QUORVIX, would not find HydraCom.
static void WarnWithoutHydraCom() {
    if (FileExists(HydraComPath(Install.XpDir))) return;
    WriteLineEnd();
    WriteLine(TextView("HydraCom not found in ") + Install.XpDir);
    Text255 place = HydraComDirectoryOf(Install.XpDir);
    if (!place.Empty()) WriteLine(TextView("nor in ") + AddBackslash(place) + ", which QUORVIX names.");
    WriteLine("If HydraCom is located in a different directory be sure to set an");
    WriteLine("environment variable QUORVIX, e.g. set quorvix=c:\\protocol\\hydra");
    WriteLine("in your AUTOEXEC.BAT");
}

static void ExplainAndAsk() {
    WriteLineEnd();
    WriteLine("A copy of the original Fido-Mailer will be stored in the directory");
    WriteLine(Install.XpDir + "QUORVIX.OLD\\.");
    WriteLine("If a valid installation of Quorvix is detected all related files");
    WriteLine("will be moved to the same directory.");
    WriteLineEnd();
    WriteLine(TextView("Run ") + Install.XpDir + "REVIVE.BAT to restore backup.");
    WriteLineEnd();
    WriteText(TextView("Installing Quorvix to ") + Install.XpDir + " ... Continue (y/n)? ");
    // Other keys are ignored and not shown; input that has run out is a "no".
    while (!IsAcceptedKey(UpcaseGerman(Install.Answer))) {
        int key = ConsoleReadKey();
        if (key < 0) break;
        Install.Answer = static_cast<char>(key);
    }
    WriteLineEnd();
    WriteLineEnd();
}

void RunInstallation() {
    WriteTitle();
    LocateCrossPoint();
    if (FileExists(Install.XpDir + "xp.exe") && !Install.XpDir.Empty()) {
        WriteLine(TextView(PathPrompt) + Install.XpDir);
    } else {
        AskForCrossPoint();
    }
    // A run that a power loss cut off is finished or taken back first.
    if (FinishInterruptedRun()) {
        WriteLineEnd();
        return;
    }
    if (!StartedOutsideCrossPoint()) {
        WriteLineEnd();
        return;
    }
    if (FileExists(Install.XpDir + "quorvix.exe")) {
        WriteLineEnd();
        WriteLine("Quorvix already exists. Installation terminated.");
        ExitProgram(0);
    }
    // Everything that would stop the installation is found before the
    // question, so that a "yes" is never answered in vain.
    OlderKind kind = NoOlder;
    bool ready = DistributionPresent() && MailerStartsQuorvix();
    if (ready) {
        kind = FindOlderInstallation();
        ready = NothingInTheWay(kind);
    }
    if (!ready) {
        WriteLineEnd();
        return;
    }
    WarnWithoutHydraCom();
    ExplainAndAsk();
    if (!IsYesKey(UpcaseGerman(Install.Answer))) {
        WriteLine("Installation aborted.");
    } else {
        InstallFiles(kind);
    }
    WriteLineEnd();
}
