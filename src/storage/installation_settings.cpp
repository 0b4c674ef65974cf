#include "storage/installation_settings.h"

#include "storage/paths.h"
#include "storage/storage.h"

namespace keyvora::storage {

std::filesystem::path installation_settings_path() {
    return rp("keyvora.ini");
}
InstallationSettings load_installation_settings(const std::filesystem::path&) {
    return {};
}
bool verify_exam_password(const InstallationSettings&, std::string_view) {
    return false;
}
void set_exam_password(const std::filesystem::path&, std::string_view) {
    throw StorageError("not yet available");
}

}  // namespace keyvora::storage
