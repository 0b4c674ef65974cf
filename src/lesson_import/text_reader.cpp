#include "lesson_import/text_reader.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "engine/text.h"

namespace keyvora::lesson_import {

namespace {

std::string read_whole_file(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        throw ImportError("Cannot read \"" + path.filename().string() +
                          "\": it is a folder, not a file.");
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int error = errno;
        throw ImportError("Cannot open \"" + path.filename().string() + "\": " +
                          (error != 0 ? std::string(std::strerror(error)) : "it cannot be opened") +
                          ".");
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw ImportError("Cannot read \"" + path.filename().string() + "\".");
    }
    return bytes;
}

}  // namespace

Lesson _read_text_lesson(const std::filesystem::path& path) {
    // The bytes are dropped once decoded, and line ends and trimming work in place, so that a
    // large file is held at most as its bytes plus its code points, never in further copies.
    std::u32string text;
    {
        const std::string whole = read_whole_file(path);
        std::string_view bytes = whole;
        if (bytes.starts_with("\xEF\xBB\xBF")) {
            bytes.remove_prefix(3);
        }
        text = engine::decode_utf8(bytes);
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'\r') {
            text[kept++] = U'\n';
            if (i + 1 < text.size() && text[i + 1] == U'\n') {
                ++i;
            }
        } else {
            text[kept++] = text[i];
        }
    }
    text.resize(kept);
    const std::u32string_view trimmed = engine::trim(text);
    const auto begin = static_cast<std::size_t>(trimmed.data() - text.data());
    text.erase(begin + trimmed.size());
    text.erase(0, begin);
    return Lesson{std::move(text), std::nullopt};
}

}  // namespace keyvora::lesson_import
