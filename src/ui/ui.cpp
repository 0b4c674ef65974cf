// Placeholder until the shell lands.
namespace keyvora::ui {}
