#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// Saved progress: named 32-bit counters kept in one SQLite file.
//
// Game code reads and writes every frame, so get_int/set_int only touch memory; nothing reaches
// the disk until flush(), which writes all pending changes as one transaction. A flush that
// returned true survives the process being killed right after it.
//
// A file that cannot be used as a store is never deleted: it is moved aside to
// "<file>.damaged-<N>" so the player (or we) can still recover it, and the store starts fresh.
// If the file merely cannot be reached right now (locked by another process, a folder that
// cannot be created), the store keeps working in memory and every flush tries again.
class KeyValueStore {
 public:
  explicit KeyValueStore(std::filesystem::path file);
  ~KeyValueStore();  // a clean exit flushes

  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  int get_int(std::string_view key) const;  // 0 when missing
  void set_int(std::string_view key, int value);
  bool has_key(std::string_view key) const;

  // Returns false (and logs) when the changes could not be written; they stay pending so a later
  // flush can retry.
  bool flush();

  const std::filesystem::path& file() const;

 private:
  enum class OpenResult { kOpened, kDamaged, kUnavailable };

  bool open();
  OpenResult try_open(std::string& reason);
  bool move_aside(const std::string& reason);
  void close();

  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  std::map<std::string, int, std::less<>> values_;
  std::set<std::string, std::less<>> dirty_;
};

// $XDG_DATA_HOME/ratgame, else $HOME/.local/share/ratgame. A relative or empty XDG_DATA_HOME is
// ignored, as the XDG base directory rules require.
std::filesystem::path default_data_dir();

// <data_dir>/progress.sqlite
std::filesystem::path store_file_in(const std::filesystem::path& data_dir);

}  // namespace engine
