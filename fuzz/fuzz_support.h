#pragma once
// Helpers shared by the fuzz targets.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace keyvora::fuzz {

/// Replaces the content of a scratch file named `name` in a folder private to this process (in
/// memory where the system offers one) and returns its path. The folder is removed at exit.
std::filesystem::path scratch_file(std::string_view name, const std::uint8_t* data,
                                   std::size_t size);

/// Aborts with `what` on stderr, so that libFuzzer keeps the input as a crash.
[[noreturn]] void violated(const char* what);

}  // namespace keyvora::fuzz

/// Checks a property of the code under test; a false one is a finding, like a crash.
#define KEYVORA_FUZZ_CHECK(condition)              \
    do {                                           \
        if (!(condition)) {                        \
            ::keyvora::fuzz::violated(#condition); \
        }                                          \
    } while (false)
