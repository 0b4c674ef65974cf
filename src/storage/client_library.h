#pragma once
// C libraries that only some features use (libpq for the lab server, libsodium for hashes and
// random ids), opened the first time such a feature needs them instead of by the dynamic linker
// at start-up: the PostgreSQL client alone brings a dozen libraries (TLS, Kerberos, LDAP) whose
// loading and relocation cost every start several milliseconds, for a server that is off on
// most computers. Internal to the layer.
//
// Each user keeps a table of the functions it calls, typed from the library's own header:
//
//   struct Pq { decltype(&::PQexec) PQexec; ... };
//   KEYVORA_CLIENT_FUNCTION(library, table, PQexec);
//
// On Windows the libraries are linked as before and the table holds the linked functions.

#include <string>

#include "storage/storage_error.h"

namespace keyvora::storage {

/// Raised when a client library cannot be opened or lacks a function; the message names the
/// library and the feature that needs it.
struct ClientLibraryError : StorageError {
    using StorageError::StorageError;
};

class ClientLibrary {
public:
    /// Opens `file` (a versioned shared library name, e.g. "libpq.so.5"); `feature` names what
    /// needs it in messages ("the lab server"). Throws ClientLibraryError when it is missing.
    ClientLibrary(const char* file, const char* feature);
    ClientLibrary(const ClientLibrary&) = delete;
    ClientLibrary& operator=(const ClientLibrary&) = delete;

    /// The function `name`; throws ClientLibraryError when the library has none.
    void* symbol(const char* name) const;

private:
    void* handle_ = nullptr;
    std::string file_;
    std::string feature_;
};

}  // namespace keyvora::storage

#ifdef _WIN32
// Linked on Windows: the file names only label messages.
#ifndef KEYVORA_LIBPQ_FILE
#define KEYVORA_LIBPQ_FILE "libpq"
#endif
#ifndef KEYVORA_SODIUM_FILE
#define KEYVORA_SODIUM_FILE "libsodium"
#endif
#define KEYVORA_CLIENT_FUNCTION(library, table, name) \
    static_cast<void>(library);                       \
    (table).name = &::name
#else
#define KEYVORA_CLIENT_FUNCTION(library, table, name) \
    (table).name = reinterpret_cast<decltype(&::name)>((library).symbol(#name))
#endif
