#pragma once

#include <filesystem>

#include "lesson_import/lesson.h"

namespace keyvora::lesson_import {

/// A plain-text lesson: UTF-8 with an optional byte-order mark (dropped), invalid bytes as
/// U+FFFD, CR LF and CR as LF, white space trimmed at both ends. Never names a font.
/// Throws ImportError when the file cannot be read.
Lesson _read_text_lesson(const std::filesystem::path& path);

}  // namespace keyvora::lesson_import
