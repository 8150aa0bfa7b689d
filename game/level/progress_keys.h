#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/store/key_value_store.h"

namespace engine {
class World;
}

namespace game::progress {

// Everything the game remembers between runs: integer values under these keys in the world's
// key-value store. A key never written reads 0.
inline constexpr std::string_view kGameScore = "GameScore";         // coin balance
inline constexpr std::string_view kPlayer = "Player";               // rat skin in use, 0 to 5
inline constexpr std::string_view kLevelLoad = "lvl_load";          // menu page to open on, 0 or 1
inline constexpr std::string_view kLockPrefix = "Lock";             // + build index: level cleared
inline constexpr std::string_view kUnlockRatPrefix = "unlock_rat";  // + skin index: bought
inline constexpr std::string_view kMainSound = "mainSound";         // sound effects: 1 on, 0 off

// "Lock" + n and "unlock_rat" + i: the prefix and the number in decimal, no separator. The
// numbers are never negative (a build index or a skin index); a negative one gives "".
std::string lock_key(int build_index);
std::string unlock_rat_key(int rat_index);

// Through the world's store. A world without one (a misconfigured run) reads every key as 0 and
// keeps nothing, which it says once in the log.
int read(engine::World& world, std::string_view key);
void write(engine::World& world, std::string_view key, int value);
// Adds `amount` to the value under `key`, held within the 32 bits the store keeps: a balance
// at the top stays there rather than wrapping round to a debt.
void add(engine::World& world, std::string_view key, int amount);
// Puts pending writes on disk. False (logged by the store) when they could not be written.
bool flush(engine::World& world);

// Writes that belong together (a clear's reward and its unlock): flushes asked for while one is
// alive become a single transaction when it goes, so a kill keeps both or neither.
class SaveTogether {
 public:
  explicit SaveTogether(engine::World& world);
  ~SaveTogether();
  SaveTogether(const SaveTogether&) = delete;
  SaveTogether& operator=(const SaveTogether&) = delete;

 private:
  std::optional<engine::KeyValueStore::SaveTogether> scope_;
};

// The sound-effects switch, read at each use: effects play at full volume only while it is 1.
bool sound_on(engine::World& world);

}  // namespace game::progress
