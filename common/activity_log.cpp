#include "activity_log.h"

#include "console_text.h"
#include "files.h"
#include "io_error.h"
#include "platform.h"
#include "text.h"
#include "text_file.h"

BoundedString<79> LogFileName;
BoundedString<80> LogPrefix;

// Line + First + Separator + Second + Separator + the characters of Third
// from position From on, Count at most: each number as PadTwo writes it.
static void AddStamp(Text255& line, uint16_t first, uint16_t second, uint16_t third, char separator, int from,
                     int count) {
    TextView gap(&separator, 1);
    Add(line, PadTwo(first));
    Add(line, gap);
    Add(line, PadTwo(second));
    Add(line, gap);
    // Copy returns a view into its text, so the text needs a name.
    const auto last = PadTwo(third);
    Add(line, Copy(last, from, count));
}

// Today as MM-DD-YY: the year as its last two digits.
static void AddDateStamp(Text255& line) {
    DosDate date;
    GetDate(date);
    AddStamp(line, date.month, date.day, date.year, '-', 3, 2);
}

// Now as HH:MM:SS, 24-hour clock; hundredths are dropped.
static void AddTimeStamp(Text255& line) {
    DosTime time;
    GetTime(time);
    AddStamp(line, time.hour, time.minute, time.second, ':', 1, MaxTextLength);
}

void AddDateAndTime(Text255& line) {
    AddDateStamp(line);
    Add(line, " ");
    AddTimeStamp(line);
}

void LogLine(TextView message) {
    WriteLine(message);
    LogFileEntry(message);
}

void LogFileEntry(TextView message) {
    // The log never stops the run: every failure below is fetched and dropped.
    // The installer keeps no log: its LogFileName stays empty.
    if (LogFileName.Empty()) return;
    TextFile file;
    Text255 line = TextView("; ");
    if (!FileExists(LogFileName)) {
        TextRewrite(file, LogFileName);
        Add(line, LogPrefix);
        Add(line, "Log File");
        TextWriteLine(file, line);
        if (file.isOpen) TextClose(file);
    }
    TextAppend(file, LogFileName);
    line.length = 0;
    if (message.length > 0) {
        AddDateAndTime(line);
        Add(line, " ");
        Add(line, message);
    }
    TextWriteLine(file, line);
    if (file.isOpen) TextClose(file);
    IoResult();
}

void LogFile(TextView message, TextView name, uint16_t error) {
    Text255 line = message;
    Add(line, name);
    if (error != 0) {
        Add(line, " (error ");
        Add(line, WordToText(error));
        Add(line, ")");
    }
    LogLine(line);
}

void StartActivityLog(TextArg fileName) {
    LogFileName = fileName;
    RuntimeErrorReport = LogFileEntry;
}
