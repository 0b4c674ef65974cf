#include "storage/lab_outbox.h"

#include <sqlite3.h>

#include <nlohmann/json.hpp>
#include <utility>

#include "storage/sodium_library.h"
#include "storage/sql_statement.h"
#include "storage/storage.h"

namespace keyvora::storage {

namespace {

// AUTOINCREMENT: an id is never handed out twice, whatever is deleted, because it keys the
// result on the server for good.
constexpr const char* CREATE_SQL =
    "CREATE TABLE IF NOT EXISTS lab_outbox(id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "result_id INTEGER NOT NULL,payload TEXT NOT NULL,sent INTEGER NOT NULL DEFAULT 0,"
    "queued TEXT DEFAULT CURRENT_TIMESTAMP);"
    "CREATE INDEX IF NOT EXISTS lab_outbox_waiting ON lab_outbox(sent,id);"
    "CREATE TABLE IF NOT EXISTS lab_station(only INTEGER PRIMARY KEY CHECK(only=1),"
    "station_id TEXT NOT NULL)";
// The payload is built from the row as stored, so that the server gets the database's own
// time stamp and the unrounded rates.
constexpr const char* QUEUE_SQL =
    "INSERT INTO lab_outbox(result_id,payload) SELECT id,json_object('id',id,'student',student,"
    "'lesson',lesson,'language',language,'minutes',minutes,'total',total,'wrong',wrong,"
    "'kpm',kpm,'wpm',wpm,'accuracy',accuracy,'remark',remark,'created',created,'batch',?1,"
    "'evaluation',CASE WHEN ?2='' THEN NULL ELSE json(?2) END) FROM results WHERE id=?3";
constexpr const char* PENDING_SQL =
    "SELECT id,payload FROM lab_outbox WHERE sent=0 ORDER BY id LIMIT ?1";
constexpr const char* MARK_SQL = "UPDATE lab_outbox SET sent=1 WHERE id=?1";
constexpr const char* WAITING_SQL = "SELECT count(*) FROM lab_outbox WHERE sent=0";

using sql::exec;
using sql::fail;
using sql::Statement;

// Rolls back unless committed; a failed COMMIT is rolled back too.
class Transaction {
public:
    Transaction(sqlite3* db, const char* what) : db_(db), what_(what) {
        // IMMEDIATE takes the write lock first, so that no statement inside waits for it.
        exec(db, "BEGIN IMMEDIATE", what);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction() {
        if (open_) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    void commit() {
        exec(db_, "COMMIT", what_);
        open_ = false;
    }

private:
    sqlite3* db_;
    const char* what_;
    bool open_ = true;
};

std::string new_station_id() {
    if (sodium().sodium_init() < 0) {
        throw StorageError("The random number library could not be initialised");
    }
    unsigned char bytes[16];
    sodium().randombytes_buf(bytes, sizeof bytes);
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string id;
    for (unsigned char b : bytes) {
        id += DIGITS[b >> 4];
        id += DIGITS[b & 15];
    }
    return id;
}

}  // namespace

void create_lab_tables(sqlite3* db) {
    exec(db, CREATE_SQL, "Cannot create the lab outbox");
}

std::string lab_station_id(sqlite3* db) {
    constexpr const char* what = "Cannot read the station id";
    {
        Statement read(db, "SELECT station_id FROM lab_station WHERE only=1", what);
        if (read.step()) {
            return reinterpret_cast<const char*>(sqlite3_column_text(read.get(), 0));
        }
    }
    // Two processes starting at once: the first insert wins, and both read it back.
    Statement make(db, "INSERT OR IGNORE INTO lab_station(only,station_id) VALUES(1,?1)", what);
    make.bind_text(1, new_station_id());
    make.step();
    Statement read(db, "SELECT station_id FROM lab_station WHERE only=1", what);
    if (!read.step()) {
        fail(db, what);
    }
    return reinterpret_cast<const char*>(sqlite3_column_text(read.get(), 0));
}

std::string renew_lab_station_id(sqlite3* db) {
    constexpr const char* what = "Cannot renew the station id";
    const std::string id = new_station_id();
    Statement renew(db, "INSERT OR REPLACE INTO lab_station(only,station_id) VALUES(1,?1)", what);
    renew.bind_text(1, id);
    renew.step();
    return id;
}

AfterInsert lab_outbox_hook() {
    return [](sqlite3* db, std::int64_t result_id, const std::string& attached) {
        constexpr const char* what = "Cannot save the result";
        std::string batch, evaluation;
        const auto json = nlohmann::json::parse(attached, nullptr, false);
        if (json.is_object() && json.contains("lab") && json["lab"].is_object()) {
            const auto& lab = json["lab"];
            if (lab.contains("batch") && lab["batch"].is_string()) {
                batch = lab["batch"].get<std::string>();
            }
            if (lab.contains("evaluation") && !lab["evaluation"].is_null()) {
                evaluation = lab["evaluation"].dump();
            }
        }
        // The evaluation the result was saved with, when the lab's extras carry none.
        if (evaluation.empty() && json.is_object() && json.contains("evaluation_record")) {
            const auto& record = json["evaluation_record"];
            if (record.is_object() && record.contains("evaluation") &&
                record["evaluation"].is_string()) {
                evaluation = record["evaluation"].get<std::string>();
            }
        }
        exec(db, CREATE_SQL, what);
        Statement queue(db, QUEUE_SQL, what);
        queue.bind_text(1, batch);
        queue.bind_text(2, evaluation);
        queue.bind_int64(3, result_id);
        queue.step();
        if (sqlite3_changes(db) != 1) {
            throw StorageError(std::string(what) + ": the result row was not found to queue");
        }
    };
}

std::string lab_attachment(const OutboxExtras& extras, const std::string& attached) {
    auto whole = attached.empty() ? nlohmann::json::object()
                                  : nlohmann::json::parse(attached, nullptr, false);
    if (!whole.is_object()) {
        throw StorageError("Cannot save the result: the text attached to it is not a JSON object");
    }
    nlohmann::json lab = {{"batch", extras.batch}, {"evaluation", nullptr}};
    if (!extras.evaluation_json.empty()) {
        auto evaluation = nlohmann::json::parse(extras.evaluation_json, nullptr, false);
        if (evaluation.is_discarded()) {
            throw StorageError("Cannot save the result: its evaluation is not JSON");
        }
        lab["evaluation"] = std::move(evaluation);
    }
    whole["lab"] = std::move(lab);
    return whole.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void enable_lab_outbox(ResultsStore& store) {
    create_lab_tables(store.connection());
    store.set_after_insert(LAB_OUTBOX_HOOK, lab_outbox_hook());
}

std::int64_t insert_result_with_outbox(ResultsStore& store, const ResultRecord& record,
                                       const OutboxExtras& extras) {
    const std::string attached = lab_attachment(extras);
    if (!store.has_after_insert(LAB_OUTBOX_HOOK)) {
        enable_lab_outbox(store);
    }
    const std::int64_t result_id = store.insert(record, attached);
    Statement find(store.connection(), "SELECT max(id) FROM lab_outbox WHERE result_id=?1",
                   "Cannot read the lab outbox");
    find.bind_int64(1, result_id);
    find.step();
    return sqlite3_column_int64(find.get(), 0);
}

std::vector<OutboxItem> outbox_pending(sqlite3* db, int limit) {
    Statement pending(db, PENDING_SQL, "Cannot read the lab outbox");
    pending.bind_int64(1, std::int64_t{limit});
    std::vector<OutboxItem> items;
    while (pending.step()) {
        items.push_back({sqlite3_column_int64(pending.get(), 0),
                         reinterpret_cast<const char*>(sqlite3_column_text(pending.get(), 1))});
    }
    return items;
}

void mark_outbox_sent(sqlite3* db, const std::vector<std::int64_t>& ids) {
    constexpr const char* what = "Cannot mark the results as sent";
    Transaction transaction(db, what);
    Statement mark(db, MARK_SQL, what);
    for (const auto id : ids) {
        mark.bind_int64(1, id);
        mark.step();
        mark.reset();
    }
    transaction.commit();
}

std::int64_t outbox_waiting(sqlite3* db) {
    Statement count(db, WAITING_SQL, "Cannot count the lab outbox");
    count.step();
    return sqlite3_column_int64(count.get(), 0);
}

}  // namespace keyvora::storage
