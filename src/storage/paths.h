#pragma once
// Where Keyvora keeps its data and finds its resources.

#include <filesystem>
#include <string_view>

namespace keyvora::storage {

/// The data folder: APPDATA (the home folder when unset) joined with "OMBRIQ Keyvora".
/// Only resolved, not created.
std::filesystem::path data_dir();

/// Resolves the data folder and creates it with its parents; an existing folder is no error.
/// Throws StorageError naming the folder when it cannot be created.
std::filesystem::path make_data_dir();

/// The results database inside a data folder.
std::filesystem::path db_path(const std::filesystem::path& db_dir);

/// The profile file inside a data folder.
std::filesystem::path profile_path(const std::filesystem::path& db_dir);

/// The installed resource folder when the program runs installed, otherwise the current
/// working directory made absolute at each call.
std::filesystem::path resource_dir();

/// A resource file by its UTF-8 name; existence is not checked.
std::filesystem::path rp(std::string_view name);

}  // namespace keyvora::storage
