#include "engine/text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using keyvora::engine::decode_utf8;
using keyvora::engine::encode_utf8;
using keyvora::engine::is_white_space;
using keyvora::engine::trim;

TEST(WhiteSpace, SetIsExact) {
    for (char32_t c :
         {U'\t', U'\n', U'\v', U'\f', U'\r', U'\x1c', U'\x1f', U' ', U'\x85', U'\xa0', U'\u1680',
          U'\u2000', U'\u200a', U'\u2028', U'\u2029', U'\u202f', U'\u205f', U'\u3000'}) {
        EXPECT_TRUE(is_white_space(c)) << static_cast<unsigned>(c);
    }
    for (char32_t c : {U'a', U'\0', U'\x08', U'\x0e', U'\x1b', U'\x7f', U'\x84', U'\x86', U'\u180e',
                       U'\u200b', U'\u200c', U'\u2060', U'\ufeff', U'\U0001F600'}) {
        EXPECT_FALSE(is_white_space(c)) << static_cast<unsigned>(c);
    }
}

TEST(Trim, StripsEngineWhiteSpaceAtBothEndsOnly) {
    struct Case {
        std::u32string_view in, out;
    };
    const Case cases[] = {
        {U"", U""},
        {U" \t\n", U""},
        {U"abc", U"abc"},
        {U"\u00a0\u3000 a b \u2028\x1c", U"a b"},
        {U"a \u00a0 b", U"a \u00a0 b"},
        // Zero-width space and byte-order mark are not white space: they stay.
        {U"\u200bname\ufeff", U"\u200bname\ufeff"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(trim(c.in) == c.out) << encode_utf8(c.in);
    }
}

TEST(DecodeUtf8, ValidSequencesOfEveryLength) {
    EXPECT_EQ(decode_utf8("a\xC3\xA4\xE0\xA4\x95\xF0\x9F\x98\x80"),
              (std::u32string{U'a', 0xE4, 0x915, 0x1F600}));
    EXPECT_EQ(decode_utf8(std::string_view("\0x", 2)), (std::u32string{0, U'x'}));
    EXPECT_EQ(decode_utf8("\xEF\xBB\xBFz"), U"\ufeffz");
    EXPECT_EQ(decode_utf8("\xF4\x8F\xBF\xBF"), U"\U0010FFFF");
    EXPECT_EQ(decode_utf8(""), U"");
}

TEST(DecodeUtf8, OneReplacementPerMaximalInvalidSubpart) {
    struct Case {
        std::string_view bytes;
        std::u32string_view text;
    };
    const Case cases[] = {
        {"\xF0\x80\x80", U"\ufffd\ufffd\ufffd"},  // F0 80 can never start a valid sequence
        {"\xE2\x82", U"\ufffd"},                  // truncated at the end
        {"\xE2\x82x", U"\ufffdx"},                // truncated before an ASCII byte
        {"\xE2\x82\xE2\x82\xAC", U"\ufffd\u20ac"},
        {"\x80\xBF", U"\ufffd\ufffd"},  // stray continuation bytes
        {"\xC0\xAF", U"\ufffd\ufffd"},  // overlong lead bytes
        {"\xC1\xBF", U"\ufffd\ufffd"},
        {"\xE0\x80\xAF", U"\ufffd\ufffd\ufffd"},            // overlong three-byte form
        {"\xED\xA0\x80", U"\ufffd\ufffd\ufffd"},            // encoded surrogate
        {"\xF4\x90\x80\x80", U"\ufffd\ufffd\ufffd\ufffd"},  // above U+10FFFF
        {"\xF5\x80", U"\ufffd\ufffd"},
        {"\xFF\xFE", U"\ufffd\ufffd"},
        {"\xF0\x9F\x98", U"\ufffd"},
        {"\xF0\x9F\x98 ", U"\ufffd "},
        {"a\xF0\x9F\xE0\xA4\x95", U"a\ufffd\u0915"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode_utf8(c.bytes), c.text) << testing::PrintToString(c.bytes);
    }
}

TEST(EncodeUtf8, RoundTripsScalarsAndReplacesTheRest) {
    const std::u32string all{U'a', 0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF, 0};
    EXPECT_EQ(decode_utf8(encode_utf8(all)), all);
    EXPECT_EQ(encode_utf8(U"\u0915\U0001F600"), "\xE0\xA4\x95\xF0\x9F\x98\x80");
    EXPECT_EQ(encode_utf8(std::u32string{U'x', 0xD800, 0xDFFF, 0x110000, 0xFFFFFFFF, U'y'}),
              "x\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDy");
}

}  // namespace
