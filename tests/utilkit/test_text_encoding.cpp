/*
 * Checks utilkit's UTF-8 and UTF-16 conversions. Sequences of one to four UTF-8 bytes must convert
 * both ways. Malformed input in either encoding must become U+FFFD. The bounded overload must stop
 * before a surrogate pair that does not fit.
 */
#include "text_encoding.h"

#include <gtest/gtest.h>

namespace {

struct EncodingCase {
    const char* utf8;
    std::u16string utf16;
};

TEST(TextEncoding, RoundTripsEveryPlane) {
    const EncodingCase cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {"\xC2\xB5m", u"\u00B5m"},                  // micrometre sign
        {"\xE2\x82\xAC", u"\u20AC"},                // euro sign, three bytes
        {"\xF0\x9F\x94\xAC", u"\U0001F52C"},        // microscope, surrogate pair
    };
    // The streamed utf8 text names the failing case in the test output.
    for (const auto& c : cases) {
        EXPECT_EQ(utilkit::Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(utilkit::Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
    }
}

TEST(TextEncoding, InvalidInputBecomesReplacementCharacter) {
    // The literal is split so that b is not read as one more hex digit of the \xFF escape.
    EXPECT_EQ(utilkit::Utf8ToUtf16("a\xFF"
                                   "b"),
              u"a\uFFFDb");
    EXPECT_EQ(utilkit::Utf8ToUtf16("\xE2\x82"), u"\uFFFD\uFFFD");   // truncated sequence
    EXPECT_EQ(utilkit::Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");   // overlong '/'
    EXPECT_EQ(utilkit::Utf16ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
}

TEST(TextEncoding, BoundedCopyNeverSplitsASurrogatePair) {
    char16_t buffer[3] = {u'x', u'x', u'x'};
    utilkit::Utf8ToUtf16("a\xF0\x9F\x94\xAC", buffer, 3);   // 'a' + pair needs 4 units
    // std::u16string reads up to the first zero unit, so this also checks that a terminator was
    // written right after 'a'.
    EXPECT_EQ(std::u16string(buffer), u"a");
}

} // namespace
