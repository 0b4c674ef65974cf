#include "storage/profile.h"

#include "storage/storage.h"

namespace keyvora::storage {

std::string load_profile_name(const std::filesystem::path&) {
    return "Guest";
}
std::string save_profile_name(const std::filesystem::path&, std::string_view) {
    throw StorageError("not yet available");
}

}  // namespace keyvora::storage
