// The timestamped activity log: every entry goes to the screen and is
// appended to the log file, which is opened and closed for each entry.
#pragma once

#include "bounded_string.h"
#include "../platform/sections.h"

extern BoundedString<79> LogFileName; // log directory + "quorvix.log"
extern BoundedString<80> LogPrefix;   // "[Quorvix] ", in the header line only

// Sets LogFileName and has every runtime error reported into the log too.
STARTUP_ONLY void StartActivityLog(TextArg fileName);

// Writes Msg to the console, then appends "MM-DD-YY HH:MM:SS Msg" (an empty
// line for an empty Msg) to the log file, creating it with its header line
// first. A log file that cannot be written is ignored.
void LogLine(TextView message);
// Takes a temporary as well: the text is used up before the call returns.
template <unsigned N>
__attribute__((always_inline)) inline void LogLine(const BoundedString<N>&& message) { LogLine(message.View()); }
// Logs Message + Name, and " (error N)" unless Error is 0.
void LogFile(TextView message, TextView name, uint16_t error);
// Appends the entry for Msg to the log file alone, as LogLine does.
void LogFileEntry(TextView message);
// Line + "MM-DD-YY HH:MM:SS": the stamp of a log entry and of a zmtemp.log line.
void AddDateAndTime(Text255& line);
