// The words of a HydraCom result line, as the conversion and the hold read
// them.
#include "bridge.h"

// Words are runs of non-blanks; tabs are part of a word. A one-character word
// at the very end of R reads as empty; HydraCom's lines end in "-1", so no
// word we read stands there.
TextView WordOf(TextView r, int n) {
    int i = 1;
    while (i <= r.length && r.chars[i - 1] == ' ') ++i;
    for (int word = 1; word < n; ++word) {
        while (i <= r.length && r.chars[i - 1] != ' ') ++i;
        while (i <= r.length && r.chars[i - 1] == ' ') ++i;
    }
    if (i + 1 > r.length) return TextView();
    int end = i;
    while (end <= r.length && r.chars[end - 1] != ' ') ++end;
    return Copy(r, i, end - i);
}

Text255 NthWord(TextView r, int n) {
    return Text255(WordOf(r, n));
}
