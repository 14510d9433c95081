// The scenario commands of standin_misbehave.h; what differs between DOS and
// the host is in standin_misbehave_dos.cpp and standin_misbehave_host.cpp.
#include "standin_misbehave.h"

#include "platform.h"
#include "standin_misbehave_platform.h"

// The VECTORS command only sets this; the vectors change when MisbehaveAtEnd runs.
static bool leavesVectors;

// Takes the digits left to right without checking them: "1F" gives 1, then 1 * 16 + 15 = 31. Empty
// text gives 0, and of more than two digits only the last two count.
static uint8_t HexValue(TextView text) {
    uint8_t value = 0;
    for (unsigned i = 0; i < text.length; ++i) {
        char c = UpCase(text.chars[i]);
        value = static_cast<uint8_t>(value * 16 + (c >= 'A' ? c - 'A' + 10 : c - '0'));
    }
    return value;
}

// True means the command was known, not that it worked: a failed ATTRIB prints a line and still
// returns true.
bool RunMisbehaviour(TextView command, TextView first, TextView second) {
    if (command == "CD") {
        ChangeDirectory(first);
    } else if (command == "ATTRIB") {
        if (DosSetAttributes(ToCText(first).chars, HexValue(second)) != 0) {
            Text255 line = TextView("Cannot set the attributes of ");
            Add(line, first);
            WriteLine(line);
        }
    } else if (command == "VECTORS") {
        leavesVectors = true;
    } else {
        return false;
    }
    return true;
}

void MisbehaveAtEnd() {
    if (leavesVectors) LeaveVectorsBehind();
}
