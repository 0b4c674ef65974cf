#include "engine/text.h"

#include <gtest/gtest.h>

namespace {

TEST(WhiteSpace, SetIsExact) {
    for (char32_t c : {U'\t', U'\n', U'\r', U'\x1c', U'\x1f', U' ', U'\x85', U'\xa0', U'\u2028',
                       U'\u3000', U'\u202f'}) {
        EXPECT_TRUE(keyvora::engine::is_white_space(c)) << static_cast<unsigned>(c);
    }
    for (char32_t c : {U'a', U'\x08', U'\x0e', U'\x1b', U'\u200b', U'\u200c', U'\ufeff'}) {
        EXPECT_FALSE(keyvora::engine::is_white_space(c)) << static_cast<unsigned>(c);
    }
}

}  // namespace
