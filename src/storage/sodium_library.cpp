#include "storage/sodium_library.h"

namespace keyvora::storage {

const Sodium& sodium() {
    static const Sodium table = [] {
        static const ClientLibrary library(KEYVORA_SODIUM_FILE, "password and checksum code");
        Sodium functions{};
        KEYVORA_CLIENT_FUNCTION(library, functions, sodium_init);
        KEYVORA_CLIENT_FUNCTION(library, functions, crypto_generichash);
        KEYVORA_CLIENT_FUNCTION(library, functions, crypto_pwhash_str);
        KEYVORA_CLIENT_FUNCTION(library, functions, crypto_pwhash_str_verify);
        KEYVORA_CLIENT_FUNCTION(library, functions, randombytes_buf);
        return functions;
    }();
    return table;
}

}  // namespace keyvora::storage
