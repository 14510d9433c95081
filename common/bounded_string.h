// Fixed-capacity text, the only string type of both programs.
//
// A BoundedString<N> holds at most N single-byte characters (code page 437).
// Assigning longer text keeps the first N characters; concatenation is done
// at capacity 255 and then assigned. Positions are 1-based, as everywhere in
// this code base: the position of a piece of text is that of its first
// occurrence, 0 when absent.
//
// Procedures take a TextView (read) or a TextSpan (write) so that one copy of
// each procedure serves every capacity; only the tiny accessors are templates.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "../platform/sections.h"

inline constexpr unsigned MaxTextLength = 255;

// Borrowed, read-only text of at most 255 characters.
struct TextView {
    const char* chars = "";
    uint8_t length = 0;

    constexpr TextView() = default;
    constexpr TextView(const char* text, uint8_t count) : chars(text), length(count) {}
    // NUL-terminated text, cut at 255 characters. For a literal the length
    // is worked out by the compiler, which keeps every call site small.
    __attribute__((always_inline)) constexpr TextView(const char* text)
        : chars(text), length(LengthOf(text)) {}

private:
    __attribute__((always_inline)) static constexpr uint8_t LengthOf(const char* text) {
        if (__builtin_constant_p(__builtin_strlen(text))) {
            size_t n = __builtin_strlen(text);
            return static_cast<uint8_t>(n < MaxTextLength ? n : MaxTextLength);
        }
        return CountedLength(text);
    }
    static constexpr uint8_t CountedLength(const char* text) {
        unsigned n = 0;
        while (text[n] != '\0' && n < MaxTextLength) ++n;
        return static_cast<uint8_t>(n);
    }
};

// Writable access to the storage of a BoundedString of any capacity.
struct TextSpan {
    char* chars;
    uint8_t* length;
    uint8_t capacity;
};

// Replaces the text behind Target with Source, keeping the first
// Target.capacity characters. Source may overlap Target.
void AssignText(TextSpan target, TextView source);

template <unsigned N>
struct BoundedString {
    static_assert(N >= 1 && N <= MaxTextLength, "capacity is 1 to 255");

    uint8_t length = 0;
    char chars[N]; // only the first Length bytes are meaningful

    constexpr BoundedString() = default;
    BoundedString(TextView text) { AssignText(Span(), text); }
    BoundedString(const char* text) { AssignText(Span(), TextView(text)); }
    BoundedString& operator=(TextView text) {
        AssignText(Span(), text);
        return *this;
    }
    BoundedString& operator=(const char* text) { return *this = TextView(text); }
    // Text of another capacity is cut to this one.
    template <unsigned M>
    BoundedString(const BoundedString<M>& other) { AssignText(Span(), other.View()); }
    template <unsigned M>
    BoundedString& operator=(const BoundedString<M>& other) {
        AssignText(Span(), other.View());
        return *this;
    }

    // A view or span borrows the characters: none can be made of a temporary,
    // which is gone at the end of the statement while the view lives on
    // ("TextView two = PadTwo(7);"). Name the text first.
    constexpr operator TextView() const& { return TextView(chars, length); }
    operator TextView() const&& = delete;
    constexpr TextView View() const& { return TextView(chars, length); }
    TextView View() const&& = delete;
    TextSpan Span() & { return TextSpan{chars, &length, static_cast<uint8_t>(N)}; }
    TextSpan Span() && = delete;

    static constexpr unsigned Capacity() { return N; }
    constexpr bool Empty() const { return length == 0; }
    // 1-based; position 0 or beyond the end reads as NUL.
    constexpr char At(unsigned position) const {
        return position >= 1 && position <= length ? chars[position - 1] : '\0';
    }
};

using Text255 = BoundedString<255>;

// A parameter of a procedure that reads its text only while it runs: the one
// view that may be made of a temporary BoundedString, which lives until the
// call has returned ("LogLine(TextView("Error: ") + name)"). Only for
// parameters, never for a variable or a member, and not for a procedure that
// returns a view into its argument (Copy). It reads as a TextView.
struct TextArg {
    const char* chars = "";
    uint8_t length = 0;

    constexpr TextArg(TextView text) : chars(text.chars), length(text.length) {}
    __attribute__((always_inline)) constexpr TextArg(const char* text)
        : TextArg(TextView(text)) {}
    template <unsigned N>
    __attribute__((always_inline)) constexpr TextArg(const BoundedString<N>& text)
        : chars(text.chars), length(text.length) {}
    constexpr operator TextView() const { return TextView(chars, length); }
};

// Concatenation at capacity 255.
STARTUP_ONLY Text255 operator+(TextView left, TextView right);
bool operator==(TextView left, TextView right);
inline bool operator!=(TextView left, TextView right) { return !(left == right); }

// These operators read their operands within the expression and keep no
// view, so they take temporaries too ("TextView("a") + b + c", "Trim(s) ==
// "x""): the overloads below name the temporary and pass it on.
template <unsigned N>
__attribute__((always_inline)) inline Text255 operator+(const BoundedString<N>&& left, TextView right) { return left.View() + right; }
template <unsigned N>
__attribute__((always_inline)) inline Text255 operator+(TextView left, const BoundedString<N>&& right) { return left + right.View(); }
template <unsigned N, unsigned M>
__attribute__((always_inline)) inline Text255 operator+(const BoundedString<N>&& left, const BoundedString<M>&& right) {
    return left.View() + right.View();
}
template <unsigned N>
__attribute__((always_inline)) inline bool operator==(const BoundedString<N>&& left, TextView right) { return left.View() == right; }
template <unsigned N>
__attribute__((always_inline)) inline bool operator==(TextView left, const BoundedString<N>&& right) { return left == right.View(); }
template <unsigned N, unsigned M>
__attribute__((always_inline)) inline bool operator==(const BoundedString<N>&& left, const BoundedString<M>&& right) {
    return left.View() == right.View();
}
template <unsigned N>
__attribute__((always_inline)) inline bool operator!=(const BoundedString<N>&& left, TextView right) { return !(left.View() == right); }
template <unsigned N, unsigned M>
__attribute__((always_inline)) inline bool operator!=(const BoundedString<N>&& left, const BoundedString<M>&& right) {
    return !(left.View() == right.View());
}
template <unsigned N>
__attribute__((always_inline)) inline bool operator!=(TextView left, const BoundedString<N>&& right) { return !(left == right.View()); }
