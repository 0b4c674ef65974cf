#pragma once

#include <optional>
#include <string>
#include <vector>

namespace keyvora::lesson_import {

/// The display family for a document whose runs or paragraphs name `fonts` (in document
/// order): any Kruti Dev or DevLys variant gives "Kruti Dev 010", else the first name naming
/// Mangal or Nirmala gives that installed family, else the first name; none for an empty list.
std::optional<std::string> _pick_document_font(const std::vector<std::string>& fonts);

}  // namespace keyvora::lesson_import
