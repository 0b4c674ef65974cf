#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lesson_import/lesson_import.h"

namespace keyvora::lesson_import {
namespace {

struct FontCase {
    std::vector<std::string> fonts;
    std::optional<std::string> expected;
};

class PickDocumentFont : public ::testing::TestWithParam<FontCase> {};

TEST_P(PickDocumentFont, ChoosesTheDisplayFamily) {
    EXPECT_EQ(_pick_document_font(GetParam().fonts), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, PickDocumentFont,
    ::testing::Values(
        FontCase{{}, std::nullopt}, FontCase{{"Arial"}, "Arial"},
        FontCase{{"Arial", "Times New Roman"}, "Arial"},
        // The Kruti Dev test runs over the whole list before the Unicode fonts are looked at.
        FontCase{{"Arial", "Mangal", "Kruti Dev 010"}, "Kruti Dev 010"},
        FontCase{{"KrutiDev016"}, "Kruti Dev 010"},
        FontCase{{"kruti  dev 040 wide"}, "Kruti Dev 010"},
        FontCase{{"DevLys 010"}, "Kruti Dev 010"}, FontCase{{"Arial", "Mangal"}, "Mangal"},
        FontCase{{"Nirmala UI", "Mangal"}, "Nirmala UI"}, FontCase{{"MANGAL Bold"}, "Mangal"},
        FontCase{{"Nirmala Text"}, "Nirmala UI"},
        // Spaces count in the Unicode tests, unlike in the Kruti Dev one.
        FontCase{{"Man gal", "Arial"}, "Man gal"}, FontCase{{"Kruti"}, "Kruti"}));

}  // namespace
}  // namespace keyvora::lesson_import
