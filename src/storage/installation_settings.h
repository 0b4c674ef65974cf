#pragma once
// Settings fixed by the installation: the maker's web address and the exam password hash.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace keyvora::storage {

/// What the installation settings file holds.
struct InstallationSettings {
    std::string web_address = "www.ombriq.example";
    std::optional<std::string> password_hash;  ///< Argon2id string; empty when no password is set
};

/// The installation settings file in the resource folder.
std::filesystem::path installation_settings_path();

/// Reads the settings. Never throws: a missing, unreadable or malformed file gives the defaults.
InstallationSettings load_installation_settings(const std::filesystem::path& file);

/// True when a password is set and the given one matches its hash.
bool verify_exam_password(const InstallationSettings& settings, std::string_view password);

/// Hashes the password and writes it into the file atomically, keeping the web address.
/// Throws StorageError on an empty password or a write failure.
void set_exam_password(const std::filesystem::path& file, std::string_view password);

}  // namespace keyvora::storage
