// A free name for a file that must step aside: the placement, the hold and
// the offer each need one in a directory of theirs.
#include "bridge.h"

// Out of line: inlined, its text makes FreeAlternative's frame and code larger.
__attribute__((noinline)) static Text255 DirAndName(TextView dir, TextView name) {
    Text255 path = dir;
    Add(path, name);
    return path;
}

BoundedString<12> FreeAlternative(TextView targetDir, TextView name) {
    BoundedString<12> alt(name);
    alt.chars[alt.length - 1] = '1';
    while (FileExists(DirAndName(targetDir, alt))) {
        char& last = alt.chars[alt.length - 1];
        last = last == '9' ? 'A' : static_cast<char>(last + 1);
        if (last > 'Z') return BoundedString<12>();
    }
    return alt;
}
