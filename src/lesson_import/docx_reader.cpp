#include "lesson_import/docx_reader.h"

#include "lesson_import/document_font.h"

#ifdef KEYVORA_WITH_DOCX
#include "lesson_import/document_walker.h"
#include "lesson_import/docx_package.h"
#endif

namespace keyvora::lesson_import {

#ifdef KEYVORA_WITH_DOCX

namespace {

Lesson read_package(const std::filesystem::path& path, ParagraphRules rules) {
    DocxPackage package(path);
    std::optional<std::string> document = package.read_part("word/document.xml");
    if (!document) {
        throw ImportError("\"" + path.filename().string() +
                          "\" is not a valid Word document: it has no word/document.xml.");
    }
    StyleFonts styles;
    if (rules == ParagraphRules::doc) {
        if (const auto styles_xml = package.read_part("word/styles.xml")) {
            styles = StyleFonts(*styles_xml);
        }
    }
    DocumentContent content = walk_document(*document, rules, styles);
    return Lesson{std::move(content.text), _pick_document_font(content.fonts)};
}

}  // namespace

Lesson _read_docx_lesson(const std::filesystem::path& path) {
    return read_package(path, ParagraphRules::docx);
}

Lesson read_converted_doc(const std::filesystem::path& path) {
    return read_package(path, ParagraphRules::doc);
}

#else

namespace {

[[noreturn]] void no_docx_support() {
    throw ImportError(
        "DOCX support is not installed. Please rebuild using BUILD_OMBRIQ_WINDOWS.bat.");
}

}  // namespace

Lesson _read_docx_lesson(const std::filesystem::path&) {
    no_docx_support();
}

Lesson read_converted_doc(const std::filesystem::path&) {
    no_docx_support();
}

#endif

}  // namespace keyvora::lesson_import
