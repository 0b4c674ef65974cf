// Placeholder until the platform layer lands.
namespace keyvora::platform {}
