#include "storage/results_store.h"

#include <utility>

#include "storage/storage.h"

namespace keyvora::storage {

ResultCursor::ResultCursor(sqlite3_stmt* statement) : statement_(statement) {}
ResultCursor::ResultCursor(ResultCursor&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)) {}
ResultCursor& ResultCursor::operator=(ResultCursor&& other) noexcept {
    statement_ = std::exchange(other.statement_, nullptr);
    return *this;
}
ResultCursor::~ResultCursor() = default;
std::optional<ResultRow> ResultCursor::next() {
    return std::nullopt;
}

ResultsStore::ResultsStore(sqlite3* db, std::filesystem::path file)
    : db_(db), file_(std::move(file)) {}
ResultsStore::ResultsStore(ResultsStore&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), file_(std::move(other.file_)) {}
ResultsStore& ResultsStore::operator=(ResultsStore&& other) noexcept {
    db_ = std::exchange(other.db_, nullptr);
    file_ = std::move(other.file_);
    return *this;
}
ResultsStore::~ResultsStore() = default;
ResultsStore ResultsStore::open(const std::filesystem::path&) {
    throw StorageError("not yet available");
}
void ResultsStore::insert(const ResultRecord&) {
    throw StorageError("not yet available");
}
std::vector<ResultRow> ResultsStore::list() {
    return {};
}
ResultCursor ResultsStore::list_cursor() {
    return ResultCursor(nullptr);
}
std::int64_t ResultsStore::count() {
    return 0;
}
void ResultsStore::delete_all() {}

}  // namespace keyvora::storage
