// Placeholder until the storage layer lands.
namespace keyvora::storage {}
