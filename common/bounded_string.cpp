/*
 * Copies, joins and compares counted text of any capacity; what does not fit is cut off at the
 * end.
 */
#include "bounded_string.h"

#include "sections.h"

void AssignText(TextSpan target, TextView source) {
    uint8_t count = source.length < target.capacity ? source.length : target.capacity;
    // Source may be a part of Target (s = Copy(s, ...)), so move, don't copy.
    __builtin_memmove(target.chars, source.chars, count);
    *target.length = count;
}

Text255 operator+(TextView left, TextView right) {
    Text255 result;
    // Left holds at most 255 characters, so room cannot fall below 0: with 250 and 10 characters,
    // tail is 5 and the length 255.
    unsigned room = MaxTextLength - left.length;
    unsigned tail = right.length < room ? right.length : room;
    __builtin_memcpy(result.chars, left.chars, left.length);
    __builtin_memcpy(result.chars + left.length, right.chars, tail);
    result.length = static_cast<uint8_t>(left.length + tail);
    return result;
}

bool operator==(TextView left, TextView right) {
    return left.length == right.length && __builtin_memcmp(left.chars, right.chars, left.length) == 0;
}
