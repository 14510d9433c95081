// Compiled by CTest once for each CASE: a view or a span may not be made of a
// temporary BoundedString (each refused case must fail to compile, with the
// deleted conversion named), while the uses that keep nothing past the
// statement compile (CASE 0).
#include "common/activity_log.h"
#include "common/bounded_string.h"
#include "common/files.h"
#include "common/text.h"

#ifndef CASE
#error CASE is not set
#endif

void Uses(Text255& line) {
#if CASE == 0
    // Named text, and temporaries used up within the statement.
    const Text255 two = PadTwo(7);
    TextView view = two;
    TextArg argument = TextView("a");
    line = TextView("a") + two + PadTwo(8) + "b";
    Add(line, PadTwo(9));
    if (PadTwo(1) == view || Trim(line) != "x") LogLine(TextView("one ") + argument);
    (void)FileExists(AddBackslash(line) + "X.TXT");
#elif CASE == 1
    TextView two = PadTwo(7);  // the text is gone after this line
    line = two;
#elif CASE == 2
    TextView two = PadTwo(7).View();
    line = two;
#elif CASE == 3
    TextSpan span = PadTwo(7).Span();
    (void)span;
    (void)line;
#elif CASE == 4
    TextView joined(TextView("a") + "b");
    line = joined;
#endif
}
