#include <gtest/gtest.h>

#include <string>

#include "lesson_import/lesson_import.h"
#include "support.h"

namespace keyvora::lesson_import {
namespace {

using testing::fixture;
using testing::shown;
using testing::TempFolder;

TEST(TextReader, DropsTheMarkNormalisesLineEndsAndTrims) {
    // The fixture: BOM, leading spaces, CR LF, a lone CR, an invalid byte, trailing blank lines.
    const Lesson lesson = _read_custom_lesson(fixture("bom_crlf.txt"));
    EXPECT_EQ(shown(lesson.text), shown(U"First line\nSecond line\nThird \uFFFD line"));
    EXPECT_FALSE(lesson.font.has_value());
}

TEST(TextReader, ExtensionIsMatchedWithoutRegardToCase) {
    TempFolder folder;
    for (const char* name : {"LESSON.TXT", "lesson.Txt"}) {
        const Lesson lesson = _read_custom_lesson(folder.write(name, "Typing\r\n"));
        EXPECT_EQ(lesson.text, U"Typing") << name;
    }
}

struct DecodeCase {
    const char* bytes;
    std::u32string expected;
};

TEST(TextReader, DecodesUtf8WithOneReplacementPerInvalidSubpart) {
    const DecodeCase cases[] = {
        {"\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\x82", U"\u0939\u093F\u0902"},
        // A truncated four-byte sequence is one subpart; a stray continuation byte another.
        {"a\xF0\x9F\x98z", U"a\uFFFDz"},
        {"a\x80\x80z", U"a\uFFFD\uFFFDz"},
        // Overlong and surrogate forms end at their first byte.
        {"\xC0\xAF", U"\uFFFD\uFFFD"},
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        // A mark that is not at the start is text.
        {"x\xEF\xBB\xBFy", U"x\uFEFFy"},
        // The engine's white space, not only ASCII, is trimmed.
        {"\xC2\xA0\xE3\x80\x80word\x1F\xE2\x80\xA8", U"word"},
        {"", U""},
        {"\xEF\xBB\xBF \r\n\t", U""},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        const auto path = folder.write("case.txt", c.bytes);
        EXPECT_EQ(shown(_read_custom_lesson(path).text), shown(c.expected)) << c.bytes;
    }
}

TEST(TextReader, UnreadableFilesFailWithAMessage) {
    TempFolder folder;
    std::filesystem::create_directory(folder.path() / "folder.txt");
    const struct {
        std::filesystem::path path;
        const char* message;
    } cases[] = {
        {folder.path() / "missing.txt", "Cannot open \"missing.txt\": No such file or directory."},
        {folder.path() / "folder.txt", "Cannot read \"folder.txt\": it is a folder, not a file."},
    };
    for (const auto& c : cases) {
        try {
            _read_custom_lesson(c.path);
            ADD_FAILURE() << c.path << " was read";
        } catch (const ImportError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(CustomLesson, RefusesOtherExtensions) {
    TempFolder folder;
    for (const char* name : {"lesson.rtf", "lesson", "lesson.docx.bak", "lesson.txt.", ".txt2"}) {
        const auto path = folder.write(name, "text");
        try {
            _read_custom_lesson(path);
            ADD_FAILURE() << name << " was read";
        } catch (const ImportError& error) {
            EXPECT_STREQ(error.what(), "Only .txt, .doc and .docx files are supported.") << name;
        }
    }
}

}  // namespace
}  // namespace keyvora::lesson_import
