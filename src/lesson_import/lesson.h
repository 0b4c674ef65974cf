#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace keyvora::lesson_import {

/// A custom lesson read from a file: its text, and the family to show it in when the document
/// names one (plain text never does).
struct Lesson {
    std::u32string text;
    std::optional<std::string> font;
};

/// A reader's failure; what() is the message shown to the user unchanged.
struct ImportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace keyvora::lesson_import
