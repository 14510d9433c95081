// Pascal-style operations on bounded text, and the small path and number
// helpers that both programs use. Positions are 1-based.
#pragma once

#include "bounded_string.h"
#include "../platform/sections.h"

// Position of the first occurrence of Needle in Haystack, 0 when absent
// (also for an empty Needle).
uint8_t Pos(TextView needle, TextView haystack);
// Count characters from position From; From beyond the end gives the empty
// text, a Count past the end stops at the end. The result lies in Text itself
// (no copy is made on DOS): assign it before Text changes.
TextView Copy(TextView text, int from, int count);
// Removes Count characters from position From (nothing when From lies outside).
STARTUP_ONLY void Delete(TextSpan text, int from, int count);
// Inserts Source before position At (at the end when At lies past it); the
// result is cut to the target's capacity.
void Insert(TextView source, TextSpan target, int at);

// Appends Piece to Line, cut at 255: the one way to add text in place. Text
// of another capacity is built in a Text255 and then assigned, which cuts it.
// On DOS a TextSpan or a chain of "+" costs a 256-byte temporary at every
// call site; Add only loads three registers.
void AddText(Text255& line, const char* chars, unsigned length); // Add's body
inline void Add(Text255& line, TextView piece) {
    AddText(line, piece.chars, piece.length);
}
// Add copies the piece at once, so it takes a temporary too.
template <unsigned N>
__attribute__((always_inline)) inline void Add(Text255& line, const BoundedString<N>&& piece) { Add(line, piece.View()); }

// a to z become A to Z; every other byte is returned unchanged.
char UpCase(char c);
// A equals B, without regard to case (a to z only).
bool SameText(TextView a, TextView b);
// Every character of Text through Upcase (UpCase unless told otherwise, the
// installer's UpcaseGerman, say).
Text255 UpperCase(TextView text, char (*upcase)(char) = UpCase);
template <unsigned N>
__attribute__((always_inline)) inline Text255 UpperCase(const BoundedString<N>&& text, char (*upcase)(char) = UpCase) {
    return UpperCase(text.View(), upcase);
}

// The decimal value of Text as a signed 32-bit number (an optional sign and
// digits, nothing else); text that is not such a number gives 0.
int32_t TextToLong(TextView text);

// Path unchanged when it is empty or ends in "\", otherwise Path + "\".
STARTUP_ONLY Text255 AddBackslash(TextArg path);
// Remove leading / trailing blanks (20h) and tabs (09h).
STARTUP_ONLY Text255 TrimLeft(TextArg text);
STARTUP_ONLY Text255 TrimRight(TextView text);
STARTUP_ONLY Text255 Trim(TextView text);
// Decimal text of N without leading zeros: "0" to "65535".
BoundedString<5> WordToText(uint16_t n);
// Decimal text of N with a "0" in front when N is below 10.
Text255 PadTwo(uint16_t n);

// Text as a NUL-terminated string for the platform calls.
struct CText {
    char chars[256];
};
CText ToCText(TextView text);
template <unsigned N>
__attribute__((always_inline)) inline CText ToCText(const BoundedString<N>&& text) { return ToCText(text.View()); }
