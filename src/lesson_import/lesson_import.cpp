// Placeholder until the readers land.
namespace keyvora::lesson_import {}
