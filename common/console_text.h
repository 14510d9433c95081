// Console output under the I/O failure model: writes are strict, and do
// nothing while the latch holds an error (the check then ends the program).
#pragma once

#include "bounded_string.h"

void WriteText(TextView text);
template <unsigned N>
__attribute__((always_inline)) inline void WriteText(const BoundedString<N>&& text) { WriteText(text.View()); }
// Text followed by a line end.
void WriteLine(TextView text);
template <unsigned N>
__attribute__((always_inline)) inline void WriteLine(const BoundedString<N>&& text) { WriteLine(text.View()); }
void WriteLineEnd();
