#include "activity_log.h"

#include "console_text.h"
#include "files.h"
#include "io_error.h"
#include "platform.h"
#include "text.h"
#include "text_file.h"

BoundedString<79> LogFileName;
BoundedString<80> LogPrefix;

Text255 DateStamp() {
    DosDate date;
    GetDate(date);
    Text255 year = PadTwo(date.year);
    return PadTwo(date.month) + "-" + PadTwo(date.day) + "-" + Copy(year, 3, 2);
}

Text255 TimeStamp() {
    DosTime time;
    GetTime(time);
    return PadTwo(time.hour) + ":" + PadTwo(time.minute) + ":" + PadTwo(time.second);
}

void LogLine(TextView message) {
    Text255 msg(message);
    WriteLine(msg);
    // The log never stops the run: every failure below is fetched and dropped.
    TextFile file;
    if (!FileExists(LogFileName)) {
        TextRewrite(file, LogFileName);
        TextWriteLine(file, TextView("; ") + LogPrefix + "Log File");
        if (file.isOpen) TextClose(file);
    }
    TextAppend(file, LogFileName);
    if (msg.length > 0) {
        TextWriteLine(file, DateStamp() + " " + TimeStamp() + " " + msg);
    } else {
        TextWriteLine(file, TextView());
    }
    if (file.isOpen) TextClose(file);
    IoResult();
}
