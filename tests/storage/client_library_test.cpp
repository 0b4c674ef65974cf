// Libraries opened on first use: a missing library or function is reported by name, with the
// feature that needs it. (The features' own tests run through the opened libraries.)
#include "storage/client_library.h"

#include <gtest/gtest.h>

#include <string>

namespace storage = keyvora::storage;

// Windows links the libraries: there is nothing to open.
#ifndef _WIN32

namespace {

std::string failure_text(void (*attempt)()) {
    try {
        attempt();
    } catch (const storage::ClientLibraryError& failure) {
        return failure.what();
    }
    return "(nothing thrown)";
}

}  // namespace

TEST(ClientLibrary, MissingLibraryOrFunctionIsNamedWithTheFeature) {
    const std::string no_library = failure_text(
        [] { storage::ClientLibrary library("libkeyvora-absent.so.9", "the lab server"); });
    EXPECT_NE(no_library.find("libkeyvora-absent.so.9"), std::string::npos) << no_library;
    EXPECT_NE(no_library.find("the lab server"), std::string::npos) << no_library;
    EXPECT_NE(no_library.find("could not be loaded"), std::string::npos) << no_library;

#if defined(__linux__) && defined(__GLIBC__)
    const std::string no_function = failure_text([] {
        const storage::ClientLibrary library("libc.so.6", "the test");
        library.symbol("keyvora_no_such_function");
    });
    EXPECT_NE(no_function.find("libc.so.6"), std::string::npos) << no_function;
    EXPECT_NE(no_function.find("keyvora_no_such_function"), std::string::npos) << no_function;
    const storage::ClientLibrary libc("libc.so.6", "the test");
    EXPECT_NE(libc.symbol("strlen"), nullptr);
#endif
}

#endif
