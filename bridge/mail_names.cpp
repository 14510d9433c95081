// Which received names are mail: the placement moves them into the mail
// inbound directory, and zmtemp.log says so.
#include "bridge.h"

const BoundedString<2> DayTable[7] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};

bool IsMailName(TextView name) {
    uint8_t dot = Pos(".", name);
    unsigned length = dot == 0 ? 0 : name.length - dot;
    const char* extension = name.chars + dot;
    if (length == 3 && SameText(TextView(extension, 3), "PKT")) return true;
    if (length < 2 || length > 3) return false;
    for (const BoundedString<2>& day : DayTable) {
        if (UpCase(extension[0]) == day.chars[0] && UpCase(extension[1]) == day.chars[1]) return true;
    }
    return false;
}
