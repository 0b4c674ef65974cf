#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace keyvora::lesson_import {

/// Largest uncompressed document part we inflate. Generous for any real lesson, small enough
/// that a crafted file cannot exhaust memory.
inline constexpr std::size_t MAX_PART_BYTES = std::size_t{256} * 1024 * 1024;

/// The zip container of a .docx file, open for reading. Failures throw ImportError with a
/// message for the user.
class DocxPackage {
public:
    explicit DocxPackage(const std::filesystem::path& path);
    ~DocxPackage();
    DocxPackage(const DocxPackage&) = delete;
    DocxPackage& operator=(const DocxPackage&) = delete;

    /// The inflated bytes of the part `name`, or none when the package has no such part.
    /// Refuses a part that inflates to more than `limit` bytes, counting what it actually
    /// inflates: the size a zip header states may lie.
    std::optional<std::string> read_part(const char* name, std::size_t limit = MAX_PART_BYTES);

private:
    void* archive_ = nullptr;  // zip_t*, kept out of this header
    std::string display_name_;
};

}  // namespace keyvora::lesson_import
