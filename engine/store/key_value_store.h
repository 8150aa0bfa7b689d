#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "engine/store/data_folder.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// Saved progress: named 32-bit counters kept in one SQLite file.
//
// Game code reads and writes every frame, so get_int/set_int only touch memory; nothing reaches
// the disk until flush(), which writes all pending changes as one transaction. A flush that
// returned true survives the process being killed right after it.
//
// flush() runs on the frame thread, so it never waits long: a lock held by another process is
// given up on after a few milliseconds, and after a failed save the next tries back off (1 s,
// then 2 s, then every 4 s); until then flush() returns false at once. Each kind of failure is
// logged once, not once a frame, and so is the save that works again.
//
// A file that cannot be used as a store is never deleted: it is moved aside to
// "<file>.damaged-<N>" so the player (or we) can still recover it, and the store starts fresh.
// If the file merely cannot be reached right now (locked by another process, a folder that
// cannot be created), the store keeps working in memory and later flushes try again. A symbolic
// link in the file's place is neither followed nor moved: the store refuses it and keeps
// progress in memory only (see refusal()).
class KeyValueStore {
 public:
  explicit KeyValueStore(std::filesystem::path file);
  ~KeyValueStore();  // a clean exit saves (save_before_exit)

  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  int get_int(std::string_view key) const;  // 0 when missing
  void set_int(std::string_view key, int value);
  bool has_key(std::string_view key) const;
  // Every key with its value, in key order: what a recording of the play starts and ends with.
  const std::map<std::string, int, std::less<>>& values() const { return values_; }

  // Returns false when the changes are not on disk (failed, or waiting out the back-off); they
  // stay pending for a later flush. Inside a SaveTogether it only notes that a save is due.
  bool flush();
  // The last save, when the program ends: tries whatever the back-off says and waits up to a
  // second for another process's lock. False (and one log line) when changes stay unsaved.
  bool save_before_exit();
  // Keys changed in memory and not yet on disk.
  size_t unsaved_keys() const { return dirty_.size(); }

  // Changes that must reach the disk together or not at all (a reward and what it unlocks):
  // flushes asked for while one is alive wait, and the outermost one's end makes them one
  // transaction.
  class SaveTogether {
   public:
    explicit SaveTogether(KeyValueStore& store);
    ~SaveTogether();
    SaveTogether(const SaveTogether&) = delete;
    SaveTogether& operator=(const SaveTogether&) = delete;

   private:
    KeyValueStore& store_;
  };

  // Transactions this store has committed, and saves it has tried (failed ones too).
  uint64_t commits() const { return commits_; }
  uint64_t tries() const { return tries_; }
  // Why the file was refused outright (a symbolic link in its place); empty when it was not.
  const std::string& refusal() const { return refusal_; }

  const std::filesystem::path& file() const;

  // Seconds on a steady clock, for the back-off; tests replace it to let time pass.
  void set_clock(std::function<double()> now) { now_ = std::move(now); }

 private:
  enum class OpenResult { kOpened, kDamaged, kUnavailable, kRefused };

  bool save(int busy_timeout_ms);
  bool open(int busy_timeout_ms);
  OpenResult try_open(int busy_timeout_ms, std::string& reason);
  bool move_aside(const std::string& reason);
  void close();
  // Logs `line` unless the last problem logged was of the same `kind`.
  void report(const std::string& kind, const std::string& line);
  void note_failure();

  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  std::map<std::string, int, std::less<>> values_;
  std::set<std::string, std::less<>> dirty_;

  std::function<double()> now_;
  double next_try_ = 0.0;  // no save is tried before this time, after a failure
  double backoff_ = 0.0;   // seconds until the next try; 0 while saves work
  int failed_tries_ = 0;
  std::string reported_;  // the kind of the last problem logged; empty while saves work
  int together_ = 0;      // SaveTogether scopes alive
  bool flush_due_ = false;
  bool exit_saved_ = false;  // save_before_exit ran (and said what it lost) since the last change
  uint64_t commits_ = 0;
  uint64_t tries_ = 0;
  std::string refusal_;
};

}  // namespace engine
