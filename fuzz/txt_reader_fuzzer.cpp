// The plain-text lesson reader on arbitrary file content.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/text.h"
#include "fuzz_support.h"
#include "lesson_import/lesson_import.h"

namespace engine = keyvora::engine;
namespace lesson_import = keyvora::lesson_import;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = keyvora::fuzz::scratch_file("lesson.txt", data, size);
    const lesson_import::Lesson lesson = lesson_import::_read_custom_lesson(file);

    KEYVORA_FUZZ_CHECK(!lesson.font);
    KEYVORA_FUZZ_CHECK(lesson.text.find(U'\r') == std::u32string::npos);
    KEYVORA_FUZZ_CHECK(engine::trim(lesson.text).size() == lesson.text.size());
    // Every byte gives at most one code point; a line end pair gives one.
    KEYVORA_FUZZ_CHECK(lesson.text.size() <= size);
    return 0;
}
