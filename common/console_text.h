// Console output under the I/O failure model: writes are strict, and do
// nothing while the latch holds an error (the check then ends the program).
#pragma once

#include "bounded_string.h"

void WriteText(TextView text);
// Text followed by a line end.
void WriteLine(TextView text);
void WriteLineEnd();
