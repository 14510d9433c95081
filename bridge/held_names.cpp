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
    Text255 name = NthWord(r, 11);
    return SameText(name, entry);
}
