#include "engine/store/key_value_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/store_text.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using store_text::is_link_itself;
using store_text::one_line;
using store_text::printable;

// How long a save waits for another process's lock. On the frame thread a few milliseconds, so
// that a store held open elsewhere costs a frame nothing noticeable; when the store opens at
// start and saves at exit, long enough to ride out another process's commit.
constexpr int kFrameBusyTimeoutMs = 4;
constexpr int kStartBusyTimeoutMs = 500;
constexpr int kExitBusyTimeoutMs = 1000;

// After a failed save the next try waits this long, doubling up to the longest wait: a store
// that cannot be written is not hammered every frame, and one that comes back is used soon.
constexpr double kFirstBackoffSeconds = 1.0;
constexpr double kLongestBackoffSeconds = 4.0;

double steady_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Files SQLite may keep next to the database. They belong to it, so they move with it.
constexpr const char* kSidecarSuffixes[] = {"-journal", "-wal", "-shm"};

struct StmtDeleter {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

using Rows = std::vector<std::vector<std::string>>;

// Runs constant SQL (never anything built from key text), collecting rows as text if asked.
// On failure `error` holds sqlite's message.
int run(sqlite3* db, const char* sql, std::string& error, Rows* rows = nullptr) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  Stmt stmt(raw);
  if (rc != SQLITE_OK) {
    error = sqlite3_errmsg(db);
    return rc;
  }
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    if (rows == nullptr) continue;
    auto& row = rows->emplace_back();
    for (int i = 0, n = sqlite3_column_count(raw); i < n; ++i) {
      const unsigned char* text = sqlite3_column_text(raw, i);
      row.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
    }
  }
  if (rc != SQLITE_DONE) {
    error = sqlite3_errmsg(db);
    return rc;
  }
  return SQLITE_OK;
}

// Only these codes say something about the file's contents. Busy, locked, out of memory or an
// I/O hiccup do not, and moving a healthy file aside for them would hide the player's progress.
bool means_damage(int rc) {
  switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_FORMAT:
      return true;
    default:
      return false;
  }
}

bool same_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// `columns` are the rows of PRAGMA table_info(kv): cid, name, type, notnull, default, pk.
// Returns what is wrong with them, or an empty string for the shape this store writes.
std::string table_shape_problem(const Rows& columns) {
  const bool ok = columns.size() == 2 && columns[0].size() == 6 && columns[1].size() == 6 &&
                  same_word(columns[0][1], "key") && same_word(columns[0][2], "TEXT") &&
                  columns[0][5] == "1" && same_word(columns[1][1], "value") &&
                  same_word(columns[1][2], "INTEGER") && columns[1][5] == "0";
  if (ok) return "";
  std::string found;
  for (const auto& column : columns) {
    if (column.size() < 3) continue;
    if (!found.empty()) found += ", ";
    found += column[1] + (column[2].empty() ? "" : " " + column[2]);
  }
  return "table kv has columns (" + found + "), expected (key TEXT PRIMARY KEY, value INTEGER)";
}

const char* describe_type(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "an integer outside 32 bits";
    case SQLITE_FLOAT:
      return "a real number";
    case SQLITE_TEXT:
      return "text";
    case SQLITE_BLOB:
      return "a blob";
    default:
      return "null";
  }
}

bool something_at(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

fs::path with_suffix(fs::path path, std::string_view suffix) {
  path += suffix;
  return path;
}

// Returns 0 or an errno value. Refuses to replace anything, so an earlier damaged copy survives
// even if another process picks the same name at the same moment.
int rename_no_replace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // This file system cannot refuse atomically; the caller already saw that `to` is free.
  std::error_code ec;
  fs::rename(from, to, ec);
  return ec.value();
}

}  // namespace

KeyValueStore::KeyValueStore(std::filesystem::path file)
    : file_(std::move(file)), now_(steady_seconds) {
  try {
    open(kStartBusyTimeoutMs);
  } catch (const std::exception& e) {
    log_line("store: cannot open " + printable(file_) + " (" + e.what() + ")");
    close();
  }
}

KeyValueStore::~KeyValueStore() {
  if (!exit_saved_) save_before_exit();
  close();
}

int KeyValueStore::get_int(std::string_view key) const {
  const auto it = values_.find(key);
  return it == values_.end() ? 0 : it->second;
}

void KeyValueStore::set_int(std::string_view key, int value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), value);
  } else if (it->second == value) {
    return;  // a known key holding this value is already on disk or already pending
  } else {
    it->second = value;
  }
  if (dirty_.find(key) == dirty_.end()) dirty_.emplace(key);
  exit_saved_ = false;
}

bool KeyValueStore::has_key(std::string_view key) const {
  return values_.contains(key);
}

const std::filesystem::path& KeyValueStore::file() const {
  return file_;
}

KeyValueStore::SaveTogether::SaveTogether(KeyValueStore& store) : store_(store) {
  ++store_.together_;
}

KeyValueStore::SaveTogether::~SaveTogether() {
  // save_before_exit may have closed every scope already.
  if (store_.together_ > 0) --store_.together_;
  if (store_.together_ > 0 || !store_.flush_due_) return;
  store_.flush_due_ = false;
  store_.flush();
}

bool KeyValueStore::flush() {
  if (together_ > 0) {
    flush_due_ = true;
    return dirty_.empty();
  }
  if (dirty_.empty()) return true;
  if (!refusal_.empty()) return false;  // refused for good; said once when it was refused
  if (now_() < next_try_) return false;
  if (save(kFrameBusyTimeoutMs)) return true;
  note_failure();
  return false;
}

bool KeyValueStore::save_before_exit() {
  together_ = 0;
  flush_due_ = false;
  exit_saved_ = true;
  if (dirty_.empty()) return true;
  if (refusal_.empty() && save(kExitBusyTimeoutMs)) return true;
  // Whatever was logged before, this is the line that says what the player loses.
  log_line("store: changes to " + printable(file_) + " are lost at exit (" +
           std::to_string(dirty_.size()) + " keys were never saved)");
  return false;
}

void KeyValueStore::note_failure() {
  ++failed_tries_;
  backoff_ =
      backoff_ == 0.0 ? kFirstBackoffSeconds : std::min(backoff_ * 2.0, kLongestBackoffSeconds);
  next_try_ = now_() + backoff_;
}

void KeyValueStore::report(const std::string& kind, const std::string& line) {
  if (kind == reported_) return;
  reported_ = kind;
  log_line(line);
}

bool KeyValueStore::save(int busy_timeout_ms) try {
  ++tries_;
  if (db_ == nullptr && !open(busy_timeout_ms)) return false;
  sqlite3_busy_timeout(db_, busy_timeout_ms);

  std::string error;
  int rc = run(db_, "BEGIN IMMEDIATE", error);
  if (rc == SQLITE_OK) {
    for (const auto& key : dirty_) {
      sqlite3_reset(upsert_);
      sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      sqlite3_bind_int(upsert_, 2, values_.find(key)->second);
      rc = sqlite3_step(upsert_);
      if (rc != SQLITE_DONE) {
        error = sqlite3_errmsg(db_);
        break;
      }
      rc = SQLITE_OK;
    }
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    if (rc == SQLITE_OK) rc = run(db_, "COMMIT", error);
  }
  if (rc != SQLITE_OK) {
    std::string ignored;
    if (sqlite3_get_autocommit(db_) == 0) run(db_, "ROLLBACK", ignored);
    error = one_line(error);
    report("save: " + error, "store: could not save to " + printable(file_) + " (" + error +
                                 "); keeping " + std::to_string(dirty_.size()) +
                                 " changed keys and trying again later");
    // A lock passes by itself; anything else may have left this connection unusable (a file
    // made read-only, a disk error), so the next flush starts from a fresh one.
    if ((rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED) close();
    return false;
  }
  dirty_.clear();
  ++commits_;
  if (!reported_.empty()) {
    log_line("store: saved to " + printable(file_) + " again" +
             (failed_tries_ > 0 ? " after " + std::to_string(failed_tries_) + " failed tries"
                                : std::string()));
  }
  reported_.clear();
  failed_tries_ = 0;
  backoff_ = 0.0;
  next_try_ = 0.0;
  return true;
} catch (const std::exception& e) {
  if (db_ != nullptr && sqlite3_get_autocommit(db_) == 0) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  report(std::string("save: ") + e.what(),
         "store: could not save changes to " + printable(file_) + " (" + e.what() + ")");
  return false;
}

bool KeyValueStore::open(int busy_timeout_ms) {
  // Whatever is in memory now was never confirmed against the file about to be opened (it may be
  // a fresh one replacing a damaged file), so all of it gets written at the next flush.
  for (const auto& entry : values_) {
    if (dirty_.find(entry.first) == dirty_.end()) dirty_.insert(entry.first);
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string reason;
    const OpenResult result = try_open(busy_timeout_ms, reason);
    if (result == OpenResult::kOpened) return true;
    close();
    reason = one_line(std::move(reason));
    if (result == OpenResult::kRefused) {
      refusal_ = printable(file_) + " " + reason;
      log_line("store: refusing " + refusal_ + "; progress is kept in memory only");
      return false;
    }
    if (result == OpenResult::kUnavailable || attempt > 0) {
      report("open: " + reason, "store: cannot open " + printable(file_) + " (" + reason +
                                    "); keeping progress in memory and trying again later");
      return false;
    }
    if (!move_aside(reason)) return false;
  }
  return false;
}

KeyValueStore::OpenResult KeyValueStore::try_open(int busy_timeout_ms, std::string& reason) {
  std::error_code ec;
  if (!file_.parent_path().empty()) {
    fs::create_directories(file_.parent_path(), ec);
    if (ec) {
      reason = "cannot create folder " + printable(file_.parent_path()) + ": " + ec.message();
      return OpenResult::kUnavailable;
    }
  }
  // A link planted in the file's place (or in a journal's) would send the player's progress, and
  // SQLite's writes, to wherever it points. It is left as it is, and so is what it points to.
  if (is_link_itself(file_)) {
    reason = "because it is a symbolic link; saved progress is not followed out of its folder";
    return OpenResult::kRefused;
  }
  for (const char* suffix : kSidecarSuffixes) {
    if (is_link_itself(with_suffix(file_, suffix))) {
      reason = "because " + printable(with_suffix(file_, suffix)) +
               " is a symbolic link; saved progress is not followed out of its folder";
      return OpenResult::kRefused;
    }
  }
  const fs::file_status status = fs::symlink_status(file_, ec);
  const bool existed = fs::exists(status);
  if (existed && !fs::is_regular_file(status)) {
    reason = fs::is_directory(status) ? "a folder is in its place" : "it is not a regular file";
    return OpenResult::kDamaged;
  }
  const auto fail = [&](int rc, std::string message) {
    reason = std::move(message);
    return means_damage(rc) ? OpenResult::kDamaged : OpenResult::kUnavailable;
  };

  int rc =
      sqlite3_open_v2(file_.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (rc != SQLITE_OK) {
    reason = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    // The link appeared between the look above and the open.
    if (db_ != nullptr && sqlite3_extended_errcode(db_) == SQLITE_CANTOPEN_SYMLINK) {
      reason = "because it is a symbolic link; saved progress is not followed out of its folder";
      return OpenResult::kRefused;
    }
    // Failing to create a file that is not there yet says nothing about damage.
    return existed && means_damage(rc) ? OpenResult::kDamaged : OpenResult::kUnavailable;
  }
  sqlite3_busy_timeout(db_, busy_timeout_ms);

  std::string error;
  Rows check;
  rc = run(db_, "PRAGMA quick_check", error, &check);
  if (rc != SQLITE_OK) return fail(rc, error);
  if (check.empty() || check[0].empty() || check[0][0] != "ok") {
    reason = "quick_check: " + (check.empty() || check[0].empty() ? "no result" : check[0][0]);
    return OpenResult::kDamaged;
  }

  // DELETE keeps the progress in a single file. EXTRA rather than FULL because only EXTRA syncs
  // the folder after the journal is removed; without that a power cut right after a flush can
  // bring the journal back and roll the finished flush back.
  rc = run(db_, "PRAGMA journal_mode=DELETE", error);
  if (rc == SQLITE_OK) rc = run(db_, "PRAGMA synchronous=EXTRA", error);
  if (rc != SQLITE_OK) return fail(rc, error);

  Rows kind;
  rc = run(db_, "SELECT type FROM sqlite_master WHERE name = 'kv' COLLATE NOCASE", error, &kind);
  if (rc != SQLITE_OK) return fail(rc, error);
  if (kind.empty()) {
    rc = run(db_,
             "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)"
             " WITHOUT ROWID",
             error);
    if (rc != SQLITE_OK) return fail(rc, error);
  } else if (kind[0].empty() || kind[0][0] != "table") {
    reason =
        "kv is " + (kind[0].empty() ? std::string("unknown") : "a " + kind[0][0]) + ", not a table";
    return OpenResult::kDamaged;
  } else {
    Rows columns;
    rc = run(db_, "PRAGMA table_info(kv)", error, &columns);
    if (rc != SQLITE_OK) return fail(rc, error);
    reason = table_shape_problem(columns);
    if (!reason.empty()) return OpenResult::kDamaged;
  }

  // Rows go to the side first: if reading fails halfway the file is not trusted at all.
  std::map<std::string, int, std::less<>> loaded;
  std::vector<std::string> skipped;
  sqlite3_stmt* raw = nullptr;
  rc = sqlite3_prepare_v2(db_, "SELECT key, value FROM kv", -1, &raw, nullptr);
  Stmt select(raw);
  if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db_));
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    if (sqlite3_column_type(raw, 0) != SQLITE_TEXT) {
      skipped.push_back("store: " + printable(file_) + ": skipped a row whose key is " +
                        describe_type(sqlite3_column_type(raw, 0)) + ", not text");
      continue;
    }
    std::string key(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)),
                    static_cast<size_t>(sqlite3_column_bytes(raw, 0)));
    const int type = sqlite3_column_type(raw, 1);
    const sqlite3_int64 value = sqlite3_column_int64(raw, 1);
    if (type != SQLITE_INTEGER || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max()) {
      skipped.push_back("store: " + printable(file_) + ": skipped key " + printable(key) +
                        " because its value is " + describe_type(type) +
                        ", not a 32-bit integer; the other keys are kept");
      continue;
    }
    loaded.emplace(std::move(key), static_cast<int>(value));
  }
  if (rc != SQLITE_DONE) return fail(rc, sqlite3_errmsg(db_));
  select.reset();

  rc = sqlite3_prepare_v2(db_,
                          "INSERT INTO kv(key, value) VALUES(?1, ?2)"
                          " ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                          -1, &upsert_, nullptr);
  if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db_));

  // Values set in memory while the file was out of reach are newer than what it holds.
  values_.merge(loaded);
  for (const auto& line : skipped) log_line(line);
  if (sqlite3_db_readonly(db_, "main") == 1) {
    report("read-only", "store: " + printable(file_) +
                            " is read-only; progress cannot be saved until it is writable");
  }
  return OpenResult::kOpened;
}

bool KeyValueStore::move_aside(const std::string& reason) {
  const auto give_up = [&](const std::string& why) {
    log_line("store: " + printable(file_) + " is damaged (" + reason + ") but " + why +
             "; keeping progress in memory and retrying at the next save");
    return false;
  };
  for (int n = 1; n <= 10000; ++n) {
    const fs::path dest = with_suffix(file_, ".damaged-" + std::to_string(n));
    bool taken = something_at(dest);
    for (const char* suffix : kSidecarSuffixes) {
      taken = taken || something_at(with_suffix(dest, suffix));
    }
    if (taken) continue;

    const int err = rename_no_replace(file_, dest);
    if (err == EEXIST) continue;
    if (err != 0) return give_up("could not be moved aside: " + std::string(std::strerror(err)));

    log_line("store: " + printable(file_) + " is damaged (" + reason + "); moved it to " +
             printable(dest) + " and started fresh");
    for (const char* suffix : kSidecarSuffixes) {
      const fs::path side = with_suffix(file_, suffix);
      if (!something_at(side)) continue;
      const int side_err = rename_no_replace(side, with_suffix(dest, suffix));
      if (side_err != 0) {
        // SQLite discards a journal that sits next to an empty database, so the fresh store is
        // safe; only the damaged copy loses it.
        log_line("store: could not move " + printable(side) + " next to " + printable(dest) + ": " +
                 std::strerror(side_err));
      }
    }
    return true;
  }
  return give_up("every name up to \".damaged-10000\" is taken");
}

void KeyValueStore::close() {
  sqlite3_finalize(upsert_);
  upsert_ = nullptr;
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

}  // namespace engine
