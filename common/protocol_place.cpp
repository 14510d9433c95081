// Where HydraCom is: one rule for the bridge, which looks for it when the
// mailer starts it in CrossPoint's directory, and for the installer, which
// warns when that look would fail.
#include "files.h"
#include "text.h"

#include "platform.h"
#include "sections.h"

Text255 HydraComDirectoryOf(TextArg crossPointDir) {
    Text255 place = EnvironmentValue("QUORVIX");
    if (place.Empty() || crossPointDir.length == 0 || place.At(2) == ':') return place;
    // The bridge runs in CrossPoint's directory, so a relative value is
    // taken from there, and a value from the root on CrossPoint's drive.
    if (place.At(1) == '\\') return TextView(crossPointDir.chars, crossPointDir.length >= 2 ? 2 : 0) + place;
    return crossPointDir + place;
}

BoundedString<79> HydraComPath(TextArg crossPointDir) {
    BoundedString<79> here = crossPointDir + "hydracom.exe";
    if (FileExists(here)) return here;
    return AddBackslash(HydraComDirectoryOf(crossPointDir)) + "hydracom.exe";
}
