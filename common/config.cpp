#include "config.h"

#include "io_error.h"
#include "sections.h"
#include "text.h"
#include "text_file.h"

Text255 ReadConfigValue(TextView key, TextView fileName) {
    TextFile file;
    TextReset(file, fileName);
    CheckIo("ReadConfigValue/open", fileName);
    Text255 line;
    bool found = false;
    while (!found && !TextEof(file)) {
        TextReadLine(file, line.Span());
        CheckIo("ReadConfigValue/read", fileName);
        // Comment lines hold a "#" anywhere; a setting holds "=".
        uint8_t equals = Pos("=", line);
        if (Pos("#", line) != 0 || equals == 0) continue;
        // Only the key part, up to and including the first "=", is compared
        // without regard to case; the key may stand anywhere in the line.
        Text255 folded(line);
        for (unsigned i = 0; i < equals; ++i) folded.chars[i] = UpCase(folded.chars[i]);
        found = Pos(key, folded) != 0;
    }
    TextClose(file);
    CheckIo("ReadConfigValue/close", fileName);
    if (!found) return Text255("\\");
    Delete(line.Span(), 1, Pos("=", line));
    return AddBackslash(Trim(line));
}
