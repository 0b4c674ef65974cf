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
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw ImportError("Cannot open \"" + path.filename().string() +
                          "\": " + std::strerror(errno) + ".");
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw ImportError("Cannot read \"" + path.filename().string() + "\".");
    }
    return bytes;
}

}  // namespace

Lesson _read_text_lesson(const std::filesystem::path& path) {
    std::string_view bytes;
    const std::string whole = read_whole_file(path);
    bytes = whole;
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    const std::u32string decoded = engine::decode_utf8(bytes);
    std::u32string text;
    text.reserve(decoded.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        if (decoded[i] == U'\r') {
            text.push_back(U'\n');
            if (i + 1 < decoded.size() && decoded[i + 1] == U'\n') {
                ++i;
            }
        } else {
            text.push_back(decoded[i]);
        }
    }
    return Lesson{std::u32string(engine::trim(text)), std::nullopt};
}

}  // namespace keyvora::lesson_import
