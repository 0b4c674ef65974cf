#pragma once

namespace keyvora::engine {

/// True for the characters that split words and are trimmed from text ends.
bool is_white_space(char32_t c);

}  // namespace keyvora::engine
