// The profile reader on arbitrary file content, and the round trip of whatever name it yields.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/text.h"
#include "fuzz_support.h"
#include "storage/profile.h"

namespace engine = keyvora::engine;
namespace storage = keyvora::storage;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = keyvora::fuzz::scratch_file("profile.json", data, size);
    const std::string name = storage::load_profile_name(file);

    const std::u32string text = engine::decode_utf8(name);
    KEYVORA_FUZZ_CHECK(!text.empty());
    KEYVORA_FUZZ_CHECK(engine::trim(text).size() == text.size());
    KEYVORA_FUZZ_CHECK(engine::encode_utf8(text) == name);

    // What was read is what a save writes back, and a save of it reads back unchanged.
    KEYVORA_FUZZ_CHECK(storage::save_profile_name(file, name) == name);
    KEYVORA_FUZZ_CHECK(storage::load_profile_name(file) == name);
    return 0;
}
