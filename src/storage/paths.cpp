#include "storage/paths.h"

#include "storage/storage.h"

namespace keyvora::storage {

std::filesystem::path data_dir() {
    return std::filesystem::path("OMBRIQ Keyvora");
}
std::filesystem::path make_data_dir() {
    throw StorageError("not yet available");
}
std::filesystem::path db_path(const std::filesystem::path& db_dir) {
    return db_dir / "ombriq_keyvora_v2.db";
}
std::filesystem::path profile_path(const std::filesystem::path& db_dir) {
    return db_dir / "profile.json";
}
std::filesystem::path resource_dir() {
    return std::filesystem::absolute(".");
}
std::filesystem::path rp(std::string_view name) {
    return resource_dir() / std::u8string(name.begin(), name.end());
}

}  // namespace keyvora::storage
