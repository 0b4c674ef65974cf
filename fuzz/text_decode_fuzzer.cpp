// UTF-8 decoding and trimming of arbitrary bytes, as every text file and profile passes them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/text.h"
#include "fuzz_support.h"

namespace engine = keyvora::engine;

namespace {

bool is_scalar_value(char32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u32string text = engine::decode_utf8(bytes);

    bool replaced = false;
    for (char32_t c : text) {
        KEYVORA_FUZZ_CHECK(is_scalar_value(c));
        replaced = replaced || c == 0xFFFD;
    }
    // Every input byte yields at most one code point.
    KEYVORA_FUZZ_CHECK(text.size() <= size);

    const std::string encoded = engine::encode_utf8(text);
    // Valid input comes back byte for byte; decoding what we wrote changes nothing.
    if (!replaced) {
        KEYVORA_FUZZ_CHECK(encoded == bytes);
    }
    KEYVORA_FUZZ_CHECK(engine::decode_utf8(encoded) == text);

    const std::u32string_view trimmed = engine::trim(text);
    KEYVORA_FUZZ_CHECK(trimmed.empty() || (!engine::is_white_space(trimmed.front()) &&
                                           !engine::is_white_space(trimmed.back())));
    KEYVORA_FUZZ_CHECK(trimmed.data() >= text.data() &&
                       trimmed.data() + trimmed.size() <= text.data() + text.size());
    return 0;
}
