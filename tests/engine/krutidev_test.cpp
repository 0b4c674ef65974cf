#include "engine/krutidev.h"

#include <gtest/gtest.h>

#include <utf8proc.h>
#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/lessons.h"
#include "engine/text.h"

namespace {

using namespace keyvora::engine;

std::string utf8(std::u32string_view text) {
    return encode_utf8(text);
}

TEST(IsUnicodeHindi, AnyCodePointOfTheDevanagariBlock) {
    EXPECT_FALSE(is_unicode_hindi(U""));
    EXPECT_FALSE(is_unicode_hindi(U"Vk;fiax"));
    EXPECT_FALSE(is_unicode_hindi(U"\u08ff\u0980 \ua8e0"));  // neighbours of the block
    EXPECT_TRUE(is_unicode_hindi(U"\u0900"));
    EXPECT_TRUE(is_unicode_hindi(U"abc \u097f"));
    EXPECT_TRUE(is_unicode_hindi(U"x\u0964"));
}

TEST(UnicodeToKrutidev, Examples) {
    struct Case {
        std::u32string_view unicode;
        std::u32string_view keys;
    };
    const Case cases[] = {
        {U"\u0930\u093e\u092e", U"jke"},
        {U"राम।", U"jkeA"},
        {U"किताब", U"fdrkc"},
        {U"\u0939\u093f\u0928\u094d\u0926\u0940", U"fgu~nh"},
        {U"प्रिय", U"izf;"},
        {U"क्षत्रिय", U"{k=f;"},
        {U"त्रु", U"=q"},
        {U"रुपया रूप", U"#i;k :i"},  // रु is "#" and रू is ":", as the lessons type रूप
        {U"श्रीमान", U"Jheku"},
        {U"\u092a\u0922\u093c\u093e\u0908", U"i<+kbZ"},
        {U"\u095c", U"M+"},
        {U"\u0958\u0959\u095b\u095e\u095f", U"d+[k+t+Q+;+"},
        {U"\u0928\u093c \u0930\u093c", U"u+ j+"},  // composed by NFC into rows of their own
        {U"\u0938\u092e\u093f\u0924\u093f", U"flefr"},
        {U"गकि", U"fxd"},
        {U"१२३", U"\u0192\u201e\u2026"},
        {U"०४५६७८९", U"\u00e5\u2020\u2021\u02c6\u2030\u0160\u2039"},
        {U"ॐ", U"\u00a4"},
        {U"॥ ऑ ॉ", U"AA v\u201a \u201a"},
        {U"Hello 123 टाइपिंग", U"Hello 123 Vkbfiax"},
        {U"if टाइपिंग", U"fi Vkbfiax"},
        {U"of left pdf राम", U"fo flet fpd jke"},
        {U"शिक्षा षि", U"f'k{kk f\"k"},
        {U"क्ष्म", U"{e"},
        {U"\u0933\u093c", U"\u0934"},  // composes to U+0934, which no row has
        {U"\u0960\u0972", U"\u0960\u0972"},
        {U"\u0915\u094d\u200d\u0937", U"d~\u200d\"k"},  // a joiner breaks the conjunct
        {U"क\U0001F600ि", U"d\U0001F600f"},
        {U"क\ni", U"d\ni"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8(unicode_to_krutidev(c.unicode)), utf8(c.keys)) << utf8(c.unicode);
    }
}

TEST(UnicodeToKrutidev, TextWithoutDevanagariComesBackUnchanged) {
    const std::u32string_view cases[] = {
        U"",
        U"plain English, with if and of",
        U"e\u0301 and A\u030a stay decomposed",
        U"lf df xf: no reordering without Devanagari",
        U"\U0001F600 \u00a0\u2028",
    };
    for (std::u32string_view text : cases) {
        EXPECT_EQ(unicode_to_krutidev(text), text) << utf8(text);
    }
}

TEST(UnicodeToKrutidev, NeverFailsOnOddCodePoints) {
    const std::u32string odd{0x0915, 0xD800, 0x093F, 0x110000, 0, 0xFFFF, 0x0930};
    const std::u32string keys = unicode_to_krutidev(odd);
    EXPECT_EQ(keys, (std::u32string{U'd', 0xD800, U'f', 0x110000, 0, 0xFFFF, U'j'}));
}

TEST(KrutiTables, ProcessingOrderIsTheStableLongestFirstSort) {
    ASSERT_EQ(KRUTI_UNICODE_MAP.size(), 103u);
    std::vector<KrutiMapping> sorted(KRUTI_UNICODE_MAP.begin(), KRUTI_UNICODE_MAP.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.source.size() > b.source.size();
    });
    ASSERT_EQ(KRUTI_UNICODE_REPLACEMENTS.size(), sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        EXPECT_TRUE(KRUTI_UNICODE_REPLACEMENTS[i].source == sorted[i].source) << i;
        EXPECT_TRUE(KRUTI_UNICODE_REPLACEMENTS[i].keys == sorted[i].keys) << i;
    }
    // Spot checks of rows whose keys are easy to get wrong.
    const auto keys_of = [](std::u32string_view source) {
        for (const KrutiMapping& row : KRUTI_UNICODE_MAP) {
            if (row.source == source) {
                return std::u32string(row.keys);
            }
        }
        return std::u32string(U"?missing");
    };
    EXPECT_EQ(keys_of(U"\u092f\u093c"), U";+");
    EXPECT_EQ(keys_of(U"\u0937"), U"\"k");
    EXPECT_EQ(keys_of(U"\u0936"), U"'k");
    EXPECT_EQ(keys_of(U"\u0924\u094d\u0930\u094d"), U"\u00ab");
    EXPECT_EQ(keys_of(U"\u0915\u094d\u0930"), U"\u00d8");
    EXPECT_EQ(keys_of(U"\u0926\u094d\u0930"), U"\u00e6");
    EXPECT_EQ(keys_of(U"\u090a"), U"\u00c5");
    EXPECT_EQ(keys_of(U"\u0901"), U"\u00a1");
    for (const KrutiMapping& row : KRUTI_UNICODE_MAP) {
        EXPECT_TRUE(row.source.size() >= 1 && row.source.size() <= 4);
        EXPECT_TRUE(row.keys.size() >= 1 && row.keys.size() <= 3);
        EXPECT_TRUE(is_unicode_hindi(row.source));
        EXPECT_FALSE(is_unicode_hindi(row.keys)) << utf8(row.source);
    }
}

TEST(KrutiTables, ReorderCodesAreTheConsonantKeysLessNgaAndNya) {
    // The consonants from U+0915 to U+0939 that sit in the table's consonant block, in row order.
    std::vector<std::u32string_view> expected;
    bool in_block = false;
    for (const KrutiMapping& row : KRUTI_UNICODE_MAP) {
        if (row.source == U"\u0915") {
            in_block = true;
        }
        if (in_block && row.source != U"\u0919" && row.source != U"\u091e") {
            expected.push_back(row.keys);
        }
        if (row.source == U"\u0939") {
            break;
        }
    }
    ASSERT_EQ(KRUTI_REORDER_CODES.size(), 31u);
    ASSERT_EQ(expected.size(), 31u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(KRUTI_REORDER_CODES[i] == expected[i]) << i;
    }
}

// Row by row, as the conversion is defined: every row over the whole text, then every reorder
// code over the whole text. Slow, but plainly right; the engine must agree with it.
void replace_all(std::u32string& text, std::u32string_view from, std::u32string_view to) {
    std::u32string out;
    std::size_t at = 0;
    for (std::size_t hit = text.find(from); hit != std::u32string::npos;
         hit = text.find(from, at)) {
        out.append(text, at, hit - at);
        out += to;
        at = hit + from.size();
    }
    out.append(text, at);
    text = std::move(out);
}

std::u32string reference_nfc(std::u32string_view text) {
    const std::string bytes = encode_utf8(text);
    utf8proc_uint8_t* composed = nullptr;
    const utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(bytes.data()),
                     static_cast<utf8proc_ssize_t>(bytes.size()), &composed,
                     static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    EXPECT_GE(length, 0);
    std::u32string out = decode_utf8(
        std::string_view(reinterpret_cast<const char*>(composed),
                         static_cast<std::size_t>(std::max<utf8proc_ssize_t>(0, length))));
    std::free(composed);
    return out;
}

std::u32string reference_convert(std::u32string_view input) {
    if (!is_unicode_hindi(input)) {
        return std::u32string(input);
    }
    std::u32string text = reference_nfc(input);
    for (const KrutiMapping& row : KRUTI_UNICODE_REPLACEMENTS) {
        replace_all(text, row.source, row.keys);
    }
    for (std::u32string_view code : KRUTI_REORDER_CODES) {
        std::u32string from(code);
        from += U'f';
        std::u32string to = U"f";
        to += code;
        replace_all(text, from, to);
    }
    return text;
}

TEST(UnicodeToKrutidev, AgreesWithTheRowByRowDefinition) {
    // Alphabet: every code point of the table's sources, the precomposed nukta letters, signs
    // that no row has, and the Latin keys that take part in the reordering.
    std::vector<char32_t> alphabet;
    for (const KrutiMapping& row : KRUTI_UNICODE_MAP) {
        for (char32_t c : row.source) {
            if (std::find(alphabet.begin(), alphabet.end(), c) == alphabet.end()) {
                alphabet.push_back(c);
            }
        }
    }
    for (char32_t c = 0x0958; c <= 0x095F; ++c) {
        alphabet.push_back(c);
    }
    for (char32_t c : std::u32string_view(U"\u0934\u0960\u0962\u0971\u0900 fdklxjieF\"'[/?.<>;f "
                                          U"\u200d\u093c\u094d\u093f\u093f\u094d")) {
        alphabet.push_back(c);
    }
    // Conjunct-heavy runs are the interesting part, so the common letters appear more often.
    for (char32_t c : std::u32string_view(U"\u0915\u0924\u0930\u0937\u094d\u093f\u0926\u092a")) {
        for (int i = 0; i < 4; ++i) {
            alphabet.push_back(c);
        }
    }

    std::mt19937 random(20261220);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(1, 48);
    for (int round = 0; round < 4000; ++round) {
        std::u32string text;
        for (int n = length(random); n > 0; --n) {
            text.push_back(alphabet[pick(random)]);
        }
        ASSERT_EQ(utf8(unicode_to_krutidev(text)), utf8(reference_convert(text))) << utf8(text);
    }

    const std::u32string_view prose[] = {
        U"भारत एक विशाल देश है। यहाँ अनेक भाषाएँ बोली जाती हैं॥ श्रीमती क्षमा ने त्रिकोण बनाया।",
        U"कंप्यूटर शिक्षा, प्रौद्योगिकी और ज्ञान-विज्ञान; ड़ ढ़ फ़िल्म ज़िंदगी ग़ज़ल १९४७ ॐ",
        U"if of pdf किताब सिर्फ़ द्विवेदी ब्रिज भ्रम ग्रह द्रव क्रिया श्र् क्ष्",
    };
    for (std::u32string_view text : prose) {
        EXPECT_EQ(utf8(unicode_to_krutidev(text)), utf8(reference_convert(text))) << utf8(text);
    }
}

TEST(KrutiTables, NoSourceBeginsInsideTheMatchOfALaterRow) {
    // What lets the conversion run in one scan: a row never starts inside the match of a row
    // processed after it (or of itself), so taking the first row that matches at each position
    // is the same as applying the rows one after another.
    const auto& rows = KRUTI_UNICODE_REPLACEMENTS;
    for (std::size_t later = 0; later < rows.size(); ++later) {
        const std::u32string_view b = rows[later].source;
        for (std::size_t earlier = 0; earlier <= later; ++earlier) {
            const std::u32string_view a = rows[earlier].source;
            for (std::size_t cut = 1; cut < b.size(); ++cut) {
                const std::u32string_view suffix = b.substr(cut);
                const bool overlaps =
                    a.size() >= suffix.size() ? a.starts_with(suffix) : suffix.starts_with(a);
                EXPECT_FALSE(overlaps) << utf8(a) << " inside " << utf8(b);
            }
        }
    }
}

}  // namespace
