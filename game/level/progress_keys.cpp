/*
 * Builds the keys of saved progress and moves integers in and out of the store the world supplies.
 * Reads, writes, flushes and the save scope all get the store through store_of, which may give
 * null, so the callers test it before use. add is a read followed by a write.
 */
#include "game/level/progress_keys.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/store/key_value_store.h"

namespace game::progress {
namespace {

// Lock with 3 gives Lock3. The empty key for a negative number is one that write refuses.
std::string composite(std::string_view prefix, int n) {
  if (n < 0) return {};
  std::string key(prefix);
  key += std::to_string(n);
  return key;
}

engine::KeyValueStore* store_of(engine::World& world) {
  engine::KeyValueStore* store = world.store();
  if (store == nullptr) {
    // One flag for the whole process, not one per world: a second world without a store logs
    // nothing.
    static bool logged = false;
    if (!logged)
      engine::log_line("progress: no key-value store; progress is neither read nor kept");
    logged = true;
  }
  return store;
}

}  // namespace

std::string lock_key(int build_index) {
  return composite(kLockPrefix, build_index);
}
std::string unlock_rat_key(int rat_index) {
  return composite(kUnlockRatPrefix, rat_index);
}

int read(engine::World& world, std::string_view key) {
  engine::KeyValueStore* store = store_of(world);
  return store ? store->get_int(key) : 0;
}

void write(engine::World& world, std::string_view key, int value) {
  if (key.empty()) return;
  if (engine::KeyValueStore* store = store_of(world)) store->set_int(key, value);
}

void add(engine::World& world, std::string_view key, int amount) {
  // Summed in 64 bits so that the clamp sees the true total: 2147483647 plus 5 is held at
  // 2147483647.
  const int64_t sum = static_cast<int64_t>(read(world, key)) + amount;
  write(world, key,
        static_cast<int>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                             std::numeric_limits<int32_t>::max())));
}

bool flush(engine::World& world) {
  engine::KeyValueStore* store = store_of(world);
  return store ? store->flush() : false;
}

SaveTogether::SaveTogether(engine::World& world) {
  // Without a store scope_ stays empty, and the object's end has nothing to save.
  if (engine::KeyValueStore* store = store_of(world)) scope_.emplace(*store);
}

SaveTogether::~SaveTogether() = default;

bool sound_on(engine::World& world) {
  // Any value but 1 is off, the 0 of a key never written included.
  return read(world, kMainSound) == 1;
}

}  // namespace game::progress
