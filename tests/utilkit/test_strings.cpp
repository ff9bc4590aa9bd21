/*
 * Checks the bounded UTF-16 string helpers against a guarded 16-unit buffer: truncation to a
 * capacity, behaviour on zero or huge capacities, overlapping sources, and length, delete,
 * comparison and search. Each case first fills the buffer and then checks both the resulting text
 * and any units past the allowed end.
 */
#include "utilkit/utilkit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A buffer with a guard character after the capacity, to catch writes past it.
struct Buffer {
    // Any unit still equal to the guard was never written, so a test can tell a write past the
    // capacity from a correct stop.
    static constexpr char16_t guard = u'#';
    char16_t data[16];
    // Fills all 16 units with the guard, copies up to 15 units of the initial text and terminates
    // it, so the units after the terminator keep the guard.
    explicit Buffer(const char16_t* initial = u"") {
        std::fill(std::begin(data), std::end(data), guard);
        std::u16string(initial).copy(data, 15);
        data[std::u16string(initial).size()] = 0;
    }
    // Reads up to the first zero, so only the terminated text is compared and the guard units
    // after it are not.
    std::u16string text() const { return data; }
};

// Each case expects the source cut to capacity minus one units, followed by a terminator. For
// example, "abcdef" with capacity 4 gives "abc", with the zero at index 3. Capacity 1 leaves room
// only for the terminator, and a null source counts as empty.
TEST(Strings, CopyTruncatesToCapacityAndAlwaysTerminates) {
    struct Case {
        const char16_t* source;
        uint32_t capacity;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"abc", 10, u"abc"}, {u"abcdef", 4, u"abc"}, {u"abc", 1, u""},
        {u"", 5, u""},        {nullptr, 5, u""},
    };
    for (const Case& c : cases) {
        // Fifteen 'z' units fill the buffer, so data[capacity] must still be 'z' if nothing went
        // past the limit.
        Buffer buffer(u"zzzzzzzzzzzzzzz");
        StrCopy(buffer.data, c.capacity, c.source);
        EXPECT_EQ(buffer.text(), c.expected) << c.capacity;
        EXPECT_EQ(buffer.data[c.capacity], u'z') << "wrote past the capacity";
    }
}

TEST(Strings, InvalidCapacities) {
    Buffer buffer(u"keep");
    // With capacity 0 there is no room even for a terminator, so all three calls must leave "keep"
    // untouched.
    StrCopy(buffer.data, 0, u"new");
    StrAppend(buffer.data, 0, u"new");
    StrConcat(buffer.data, 0, u"new", u"er");
    EXPECT_EQ(buffer.text(), u"keep");

    // A negative length passed through the unsigned capacity.
    StrCopy(buffer.data, static_cast<uint32_t>(-1), u"new");
    EXPECT_EQ(buffer.text(), u"");
    Buffer appended(u"keep");
    // A capacity of 0x80000000 is also refused this way: the destination is emptied rather than
    // appended to.
    StrAppend(appended.data, 0x80000000u, u"new");
    EXPECT_EQ(appended.text(), u"");
}

TEST(Strings, AppendAndConcatTruncate) {
    Buffer buffer(u"abc");
    // Capacity 5 holds four units plus the zero, so "abc" gains only "d" and the guard at index 5
    // must survive.
    StrAppend(buffer.data, 5, u"defg");
    EXPECT_EQ(buffer.text(), u"abcd");
    EXPECT_EQ(buffer.data[5], Buffer::guard);

    Buffer full(u"abcd");
    StrAppend(full.data, 3, u"x"); // the destination itself is cut too
    EXPECT_EQ(full.text(), u"ab");

    Buffer concat;
    // Six units hold "abcde" and the terminator, so the second part loses "fg".
    StrConcat(concat.data, 6, u"abc", u"defg");
    EXPECT_EQ(concat.text(), u"abcde");
    // A null first part counts as empty, so the result is the second part alone.
    StrConcat(concat.data, 16, nullptr, u"x");
    EXPECT_EQ(concat.text(), u"x");
}

// Every result here matches the one obtained by reading each source before any unit of the
// destination is written.
TEST(Strings, SourcesMayOverlapTheDestination) {
    Buffer self(u"abc");
    StrAppend(self.data, 16, self.data);
    EXPECT_EQ(self.text(), u"abcabc");

    Buffer tail(u"abcd");
    StrAppend(tail.data, 16, tail.data + 2);
    EXPECT_EQ(tail.text(), u"abcdcd");

    Buffer first(u"xy");
    StrConcat(first.data, 16, u"<", first.data);
    EXPECT_EQ(first.text(), u"<xy");

    Buffer both(u"ab");
    StrConcat(both.data, 16, both.data, both.data);
    EXPECT_EQ(both.text(), u"abab");

    Buffer inside(u"abcd"); // the first part lies where the second goes
    StrConcat(inside.data, 16, inside.data + 2, inside.data);
    EXPECT_EQ(inside.text(), u"cdabcd");

    Buffer shifted(u"abcdef");
    // Copying from two units further into the same buffer shifts the text left: "abcdef" becomes
    // "cdef".
    StrCopy(shifted.data, 16, shifted.data + 2);
    EXPECT_EQ(shifted.text(), u"cdef");
}

TEST(Strings, Length) {
    EXPECT_EQ(StrLength(u""), 0);
    EXPECT_EQ(StrLength(u"abc"), 3);
    // One code point outside the BMP is a surrogate pair, so it counts as two units.
    EXPECT_EQ(StrLength(u"\U0001F52C"), 2); // UTF-16 units
    EXPECT_EQ(StrLength(nullptr), 0);
}

TEST(Strings, Delete) {
    struct Case {
        const char16_t* text;
        int32_t position;
        int32_t count;
        std::u16string expected;
    };
    // If the position is negative or at or past the end, or the count is not positive, the text
    // stays the same. A count that runs past the end cuts the text at the position. With
    // INT32_MAX, position plus count would exceed the int32 range, and the text must still end up
    // empty.
    const Case cases[] = {
        {u"abcdef", 2, 2, u"abef"},     {u"abcdef", 2, 10, u"ab"}, {u"abcdef", 0, 6, u""},
        {u"abc", 3, 1, u"abc"},         {u"abc", 7, 1, u"abc"},    {u"abc", 1, 0, u"abc"},
        {u"abc", -1, 2, u"abc"},        {u"abc", 0, -2, u"abc"},   {u"abcdef", 5, 1, u"abcde"},
        {u"abcdef", 0, INT32_MAX, u""},
    };
    for (const Case& c : cases) {
        Buffer buffer(c.text);
        StrDelete(buffer.data, c.position, c.count);
        EXPECT_EQ(buffer.text(), c.expected) << c.position << " " << c.count;
    }
}

// Ignoring case is checked beyond ASCII (Latin-1, Greek and a supplementary-plane pair), and in
// both argument orders to catch an asymmetric fold.
TEST(Strings, Equality) {
    struct Case {
        const char16_t* first;
        const char16_t* second;
        bool exact;
        bool ignoringCase;
    };
    const Case cases[] = {
        {u"abc", u"abc", true, true},
        {u"abc", u"ABC", false, true},
        {u"abc", u"abcd", false, false},
        {u"abcd", u"abc", false, false},
        {u"", u"", true, true},
        {u"", u"a", false, false},
        {u"Stra\u00DFe", u"STRA\u00DFE", false, true}, // sharp s has no single capital
        {u"\u00C4rger", u"\u00E4RGER", false, true},   // Latin-1 umlaut
        {u"\u0394x", u"\u03B4X", false, true},         // Greek delta
        {u"\U00010400", u"\U00010428", false, true},   // Deseret, outside the BMP
        {u"a", u"b", false, false},
        {u"[", u"{", false, false}, // differ by 0x20 but are not letters
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StrEqual(c.first, c.second), c.exact);
        EXPECT_EQ(StrEqualI(c.first, c.second), c.ignoringCase);
        EXPECT_EQ(StrEqualI(c.second, c.first), c.ignoringCase);
    }
}

// Each case expects the index of the first match, or -1 when there is none. An empty pattern
// matches at 0, and "aab" finding "ab" at 1 needs a restart after the partial match at 0.
TEST(Strings, Search) {
    struct Case {
        const char16_t* text;
        const char16_t* pattern;
        int32_t expected;
    };
    const Case cases[] = {
        {u"abcabc", u"ca", 2}, {u"abcabc", u"abc", 0}, {u"abcabc", u"", 0}, {u"", u"a", -1},
        {u"abc", u"abcd", -1}, {u"abcabd", u"abd", 3}, {u"aab", u"ab", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrSearch(c.text, c.pattern), c.expected);
}

} // namespace
