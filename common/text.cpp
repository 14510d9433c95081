/*
 * Searches, cuts, edits and converts counted text with 1-based positions. Copy lends a view into
 * its argument, so its result lasts no longer than those characters; Delete, Insert and AddText
 * change the caller's text in place, and the trimming, padding and case conversions return text of
 * their own. Positions out of range are clamped or ignored instead of failing.
 */
#include "text.h"

#include "sections.h"

uint8_t Pos(TextView needle, TextView haystack) {
    if (needle.length == 0 || needle.length > haystack.length) return 0;
    unsigned last = haystack.length - needle.length;
    for (unsigned i = 0; i <= last; ++i) {
        if (__builtin_memcmp(haystack.chars + i, needle.chars, needle.length) == 0) {
            return static_cast<uint8_t>(i + 1);
        }
    }
    return 0;
}

TextView Copy(TextView text, int from, int count) {
    if (from < 1) from = 1;
    if (count <= 0 || from > text.length) return TextView();
    int available = text.length - from + 1;
    return TextView(text.chars + from - 1, static_cast<uint8_t>(count < available ? count : available));
}

void Delete(TextSpan text, int from, int count) {
    int length = *text.length;
    // Unlike Copy, which raises a start below 1 to 1, a start outside the text deletes nothing.
    if (from < 1 || from > length || count <= 0) return;
    if (count > length - from + 1) count = length - from + 1;
    __builtin_memmove(text.chars + from - 1, text.chars + from - 1 + count,
                      static_cast<size_t>(length - from + 1 - count));
    *text.length = static_cast<uint8_t>(length - count);
}

void Insert(TextView source, TextSpan target, int at) {
    int length = *target.length;
    if (at < 1) at = 1;
    if (at > length + 1) at = length + 1;
    // Build the result at 255, then cut it to the target's capacity.
    Text255 result = Copy(TextView(target.chars, *target.length), 1, at - 1);
    result = result + source;
    result = result + TextView(target.chars + at - 1, static_cast<uint8_t>(length - at + 1));
    // Target is written last because the pieces above are read from its own characters.
    AssignText(target, result);
}

void AddText(Text255& line, const char* chars, unsigned length) {
    unsigned room = MaxTextLength - line.length;
    unsigned count = length < room ? length : room;
    __builtin_memmove(line.chars + line.length, chars, count);
    line.length = static_cast<uint8_t>(line.length + count);
}

char UpCase(char c) {
    // Letters outside a to z, such as umlauts in code page 437, stay as they are.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

Text255 UpperCase(TextView text, char (*upcase)(char)) {
    Text255 result(text);
    for (unsigned i = 0; i < result.length; ++i) result.chars[i] = upcase(result.chars[i]);
    return result;
}

int32_t TextToLong(TextView text) {
    unsigned i = 0;
    bool negative = false;
    if (text.length > 0 && (text.chars[0] == '-' || text.chars[0] == '+')) {
        negative = text.chars[0] == '-';
        i = 1;
    }
    // Zero is also the answer for a lone sign, a stray character or an overflow, so callers cannot
    // tell these from "0".
    if (i >= text.length) return 0;
    // The magnitude may reach 2147483648 for the most negative number.
    const uint32_t limit = negative ? 2147483648u : 2147483647u;
    uint32_t value = 0;
    for (; i < text.length; ++i) {
        char c = text.chars[i];
        if (c < '0' || c > '9') return 0;
        uint32_t digit = static_cast<uint32_t>(c - '0');
        // Tested before multiplying, so value cannot wrap: after 214748364 a digit 8 is refused
        // for a positive number, as 2147483639 / 10 is 214748363, but accepted for a negative one.
        if (value > (limit - digit) / 10) return 0;
        value = value * 10 + digit;
    }
    // Subtracting unsigned also yields -2147483648, whose magnitude no int32_t holds.
    return negative ? static_cast<int32_t>(0u - value) : static_cast<int32_t>(value);
}

Text255 AddBackslash(TextArg path) {
    // An empty path stays empty: a backslash would turn the current directory into the root.
    if (path.length == 0 || path.chars[path.length - 1] == '\\') return Text255(path);
    return path + "\\";
}

STARTUP_ONLY static bool IsBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

Text255 TrimLeft(TextArg text) {
    unsigned start = 0;
    while (start < text.length && IsBlankOrTab(text.chars[start])) ++start;
    return Text255(TextView(text.chars + start, static_cast<uint8_t>(text.length - start)));
}

Text255 TrimRight(TextView text) {
    unsigned end = text.length;
    while (end > 0 && IsBlankOrTab(text.chars[end - 1])) --end;
    return Text255(TextView(text.chars, static_cast<uint8_t>(end)));
}

Text255 Trim(TextView text) {
    return TrimLeft(TrimRight(text));
}

BoundedString<5> WordToText(uint16_t n) {
    char digits[5];
    unsigned count = 0;
    do {
        // Digits come out lowest first and fill the array from its end: 42 lands in places 3 and
        // 4. The loop runs once even for 0, and 65535 needs all five places.
        digits[4 - count] = static_cast<char>('0' + n % 10);
        n = static_cast<uint16_t>(n / 10);
        ++count;
    } while (n != 0);
    return BoundedString<5>(TextView(digits + 5 - count, static_cast<uint8_t>(count)));
}

Text255 PadTwo(uint16_t n) {
    Text255 text;
    if (n < 10) text = TextView("0");
    Add(text, WordToText(n));
    return text;
}

CText ToCText(TextView text) {
    CText result;
    __builtin_memcpy(result.chars, text.chars, text.length);
    // The terminator follows up to 255 characters, so the array must hold 256 bytes.
    result.chars[text.length] = '\0';
    return result;
}

bool SameText(TextView a, TextView b) {
    if (a.length != b.length) return false;
    for (unsigned i = 0; i < a.length; ++i) {
        if (UpCase(a.chars[i]) != UpCase(b.chars[i])) return false;
    }
    return true;
}
