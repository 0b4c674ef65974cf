#include "storage/client_library.h"

#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace keyvora::storage {

#ifdef _WIN32

// Linked into the program: nothing to open.
ClientLibrary::ClientLibrary(const char* file, const char* feature)
    : file_(file), feature_(feature) {}

void* ClientLibrary::symbol(const char*) const {
    return nullptr;
}

#else

namespace {

std::string last_error() {
    const char* text = ::dlerror();
    return text != nullptr ? text : "unknown error";
}

}  // namespace

// Never closed: the functions taken from it stay in use until the program ends.
ClientLibrary::ClientLibrary(const char* file, const char* feature)
    : handle_(::dlopen(file, RTLD_NOW | RTLD_LOCAL)), file_(file), feature_(feature) {
    if (handle_ == nullptr) {
        throw ClientLibraryError("The library " + file_ + ", which " + feature_ +
                                 " needs, could not be loaded: " + last_error());
    }
}

void* ClientLibrary::symbol(const char* name) const {
    ::dlerror();
    void* address = ::dlsym(handle_, name);
    if (address == nullptr) {
        throw ClientLibraryError("The library " + file_ + ", which " + feature_ +
                                 " needs, has no function " + name + ": " + last_error());
    }
    return address;
}

#endif

}  // namespace keyvora::storage
