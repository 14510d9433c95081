// How the hold's names and HydraCom's confirmations are recognised: the
// hold and the result conversion both ask.
#include "bridge.h"

static constexpr TextView HoldPrefix(HOLD_DIR "\\");

bool IsHeldEntry(TextView name) {
    return name.length > HoldPrefix.length && SameText(TextView(name.chars, HoldPrefix.length), HoldPrefix);
}

bool ConfirmsSent(TextView r, TextView entry) {
    // HydraCom 1.00 writes "H" and the path as listed, upper-cased, for a
    // file sent; older HydraComs write "h".
    if (r.length == 0 || UpCase(r.chars[0]) != 'H') return false;
    return SameText(WordOf(r, 11), entry);
}

// A list line ends at a Ctrl-Z already (TextReadLine).
static bool SeparatesListWords(char c) {
    return c == ' ' || c == '\t';
}

Text255 ListEntryName(TextView line) {
    unsigned end = 0;
    while (end < line.length && line.chars[end] != ';') ++end;
    unsigned start = 0;
    while (start < end && SeparatesListWords(line.chars[start])) ++start;
    unsigned stop = start;
    while (stop < end && !SeparatesListWords(line.chars[stop])) ++stop;
    return UpperCase(TextView(line.chars + start, static_cast<uint8_t>(stop - start)));
}
