#pragma once
// The student's name kept between runs in a small JSON file.

#include <filesystem>
#include <string>
#include <string_view>

namespace keyvora::storage {

/// The stored name (UTF-8). Never throws: a missing, empty or unreadable file reads as "Guest".
std::string load_profile_name(const std::filesystem::path& file);

/// Trims the name, stores "Guest" for an empty one, and replaces the file atomically.
/// Returns the stored name; throws StorageError with the reason when the file cannot be written,
/// leaving the old file as it was.
std::string save_profile_name(const std::filesystem::path& file, std::string_view name);

}  // namespace keyvora::storage
