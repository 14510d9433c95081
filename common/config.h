// Reading one value from a configuration file of "key=value" lines.
#pragma once

#include "bounded_string.h"
#include "../platform/sections.h"

// The value of Key (upper case) in FileName as a directory path ending in
// "\"; "\" alone when Key is absent, the empty text when the matching line
// holds nothing after "=". A file that cannot be opened or read ends the
// program (strict).
STARTUP_ONLY Text255 ReadConfigValue(TextView key, TextView fileName);
