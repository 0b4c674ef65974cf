#include <gtest/gtest.h>

#include "lesson_import/docx_reader.h"

namespace keyvora::lesson_import {
namespace {

TEST(NoDocxSupport, ReadersGiveTheRebuildMessage) {
    for (auto* reader : {&_read_docx_lesson, &read_converted_doc}) {
        try {
            reader(std::filesystem::path(KEYVORA_LESSON_FIXTURES) / "kruti.docx");
            ADD_FAILURE() << "read without .docx support";
        } catch (const ImportError& error) {
            EXPECT_STREQ(error.what(),
                         "DOCX support is not installed. Please rebuild using "
                         "BUILD_OMBRIQ_WINDOWS.bat.");
        }
    }
}

}  // namespace
}  // namespace keyvora::lesson_import
