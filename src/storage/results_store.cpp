#include "storage/results_store.h"

#include <sqlite3.h>

#include <utility>

#include "storage/atomic_file.h"
#include "storage/storage.h"

namespace keyvora::storage {

namespace {

constexpr const char* CREATE_SQL =
    "CREATE TABLE IF NOT EXISTS results(id INTEGER PRIMARY KEY,student TEXT,lesson TEXT,"
    "language TEXT,minutes INTEGER,total INTEGER,wrong INTEGER,kpm REAL,wpm REAL,accuracy REAL,"
    "remark TEXT,created TEXT DEFAULT CURRENT_TIMESTAMP)";
constexpr const char* INSERT_SQL =
    "INSERT INTO results(student,lesson,language,minutes,total,wrong,kpm,wpm,accuracy,remark) "
    "VALUES(?,?,?,?,?,?,?,?,?,?)";
constexpr const char* LIST_SQL =
    "SELECT id,student,lesson,language,minutes,total,wrong,round(kpm,1),round(wpm,1),"
    "round(accuracy,1),remark,created FROM results ORDER BY id DESC";
constexpr const char* COUNT_SQL = "SELECT count(*) FROM results";
constexpr const char* DELETE_SQL = "DELETE FROM results";

// How long a write waits for another process that holds the database.
constexpr int BUSY_TIMEOUT_MS = 5000;

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw StorageError(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// A prepared statement that is finalized however the scope is left.
class Statement {
public:
    Statement(sqlite3* db, const char* sql, const char* what) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) {
            fail(db, what);
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(statement_); }

    sqlite3_stmt* get() const { return statement_; }
    sqlite3_stmt* release() { return std::exchange(statement_, nullptr); }

    void bind_text(int index, const std::string& text, const char* what) {
        check(sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT),
              what);
    }
    void bind_int(int index, int value, const char* what) {
        check(sqlite3_bind_int(statement_, index, value), what);
    }
    void bind_double(int index, double value, const char* what) {
        check(sqlite3_bind_double(statement_, index, value), what);
    }
    // Runs a statement that returns no rows.
    void run(const char* what) {
        if (sqlite3_step(statement_) != SQLITE_DONE) {
            fail(db_, what);
        }
    }

private:
    void check(int code, const char* what) {
        if (code != SQLITE_OK) {
            fail(db_, what);
        }
    }
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

std::string column_text(sqlite3_stmt* statement, int column) {
    const auto* text = sqlite3_column_text(statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                : std::string();
}

}  // namespace

ResultCursor::ResultCursor(sqlite3_stmt* statement) : statement_(statement) {}

ResultCursor::ResultCursor(ResultCursor&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)) {}

ResultCursor& ResultCursor::operator=(ResultCursor&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(statement_);
        statement_ = std::exchange(other.statement_, nullptr);
    }
    return *this;
}

ResultCursor::~ResultCursor() {
    sqlite3_finalize(statement_);
}

std::optional<ResultRow> ResultCursor::next() {
    if (statement_ == nullptr) {
        return std::nullopt;
    }
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_DONE) {
        // Finished: the statement goes now, so that it holds no read lock while the cursor lives.
        sqlite3_finalize(std::exchange(statement_, nullptr));
        return std::nullopt;
    }
    if (code != SQLITE_ROW) {
        sqlite3* db = sqlite3_db_handle(statement_);
        std::string message = std::string("Cannot read the results: ") + sqlite3_errmsg(db);
        sqlite3_finalize(std::exchange(statement_, nullptr));
        throw StorageError(message);
    }
    ResultRow row;
    row.id = sqlite3_column_int64(statement_, 0);
    row.student = column_text(statement_, 1);
    row.lesson = column_text(statement_, 2);
    row.language = column_text(statement_, 3);
    row.minutes = sqlite3_column_int64(statement_, 4);
    row.total = sqlite3_column_int64(statement_, 5);
    row.wrong = sqlite3_column_int64(statement_, 6);
    row.kpm = sqlite3_column_double(statement_, 7);
    row.wpm = sqlite3_column_double(statement_, 8);
    row.accuracy = sqlite3_column_double(statement_, 9);
    row.remark = column_text(statement_, 10);
    row.created = column_text(statement_, 11);
    return row;
}

ResultsStore::ResultsStore(sqlite3* db, std::filesystem::path file)
    : db_(db), file_(std::move(file)) {}

ResultsStore::ResultsStore(ResultsStore&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), file_(std::move(other.file_)) {}

ResultsStore& ResultsStore::operator=(ResultsStore&& other) noexcept {
    if (this != &other) {
        sqlite3_close_v2(db_);
        db_ = std::exchange(other.db_, nullptr);
        file_ = std::move(other.file_);
    }
    return *this;
}

// close_v2: a cursor still alive keeps the connection until it is finalized.
ResultsStore::~ResultsStore() {
    sqlite3_close_v2(db_);
}

ResultsStore ResultsStore::open(const std::filesystem::path& file) {
    const std::string name = path_text(file);
    const auto fail_open = [&](sqlite3* db) -> void {
        std::string reason = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close_v2(db);
        throw StorageError("Cannot open the results database \"" + name + "\": " + reason);
    };
    sqlite3* db = nullptr;
    // Nothing that could write to an existing file runs before the table statement has proved
    // that it is a database: a file that is not one is left exactly as it was.
    if (sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        fail_open(db);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
    if (sqlite3_exec(db, CREATE_SQL, nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail_open(db);
    }
    return ResultsStore(db, file);
}

void ResultsStore::insert(const ResultRecord& record) {
    constexpr const char* what = "Cannot save the result";
    Statement statement(db_, INSERT_SQL, what);
    statement.bind_text(1, record.student, what);
    statement.bind_text(2, record.lesson, what);
    statement.bind_text(3, record.language, what);
    statement.bind_int(4, record.minutes, what);
    statement.bind_int(5, record.total, what);
    statement.bind_int(6, record.wrong, what);
    statement.bind_double(7, record.kpm, what);
    statement.bind_double(8, record.wpm, what);
    statement.bind_double(9, record.accuracy, what);
    statement.bind_text(10, record.remark, what);
    statement.run(what);
}

std::vector<ResultRow> ResultsStore::list() {
    std::vector<ResultRow> rows;
    auto cursor = list_cursor();
    while (auto row = cursor.next()) {
        rows.push_back(std::move(*row));
    }
    return rows;
}

ResultCursor ResultsStore::list_cursor() {
    Statement statement(db_, LIST_SQL, "Cannot read the results");
    return ResultCursor(statement.release());
}

std::int64_t ResultsStore::count() {
    Statement statement(db_, COUNT_SQL, "Cannot count the results");
    if (sqlite3_step(statement.get()) != SQLITE_ROW) {
        fail(db_, "Cannot count the results");
    }
    return sqlite3_column_int64(statement.get(), 0);
}

void ResultsStore::delete_all() {
    constexpr const char* what = "Cannot delete the results";
    Statement statement(db_, DELETE_SQL, what);
    statement.run(what);
}

}  // namespace keyvora::storage
