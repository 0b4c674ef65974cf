#pragma once

#include <span>
#include <string>
#include <string_view>

namespace keyvora::engine {

/// One conversion row: a Devanagari sign or conjunct and the Kruti Dev keys that type it.
struct KrutiMapping {
    std::u32string_view source;
    std::u32string_view keys;
};

/// The 103 conversion rows in table order.
extern const std::span<const KrutiMapping> KRUTI_UNICODE_MAP;
/// The same rows stably sorted by source length, longest first: the order they are applied in.
extern const std::span<const KrutiMapping> KRUTI_UNICODE_REPLACEMENTS;
/// Key codes of the consonants that the short i sign "f" is moved in front of, in pass order.
extern const std::span<const std::u32string_view> KRUTI_REORDER_CODES;

/// True when `text` holds at least one code point of the Devanagari block U+0900 to U+097F.
bool is_unicode_hindi(std::u32string_view text);

/// Kruti Dev key text for Unicode Devanagari `text`: NFC, every row of
/// KRUTI_UNICODE_REPLACEMENTS in order, then the short-i reordering over the whole text. A text
/// without Devanagari comes back unchanged.
std::u32string unicode_to_krutidev(std::u32string_view text);

}  // namespace keyvora::engine
