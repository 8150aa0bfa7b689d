#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/math.h"
#include "engine/core/world.h"

namespace engine {

class AudioSource;

// One sound started at a point: what the service keeps a record of.
struct SoundPlay {
  const Sound* sound = nullptr;
  Vec3 position{0.0f};
  float volume = 1.0f;  // 0..1
  double game_time = 0.0;

  std::string_view clip_name() const { return sound ? std::string_view(sound->name) : ""; }
};

// Where sound actually goes: the mixer of the platform plugs in here. A headless run has none.
class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // A sound that plays to its end on its own, from a point in the world.
  virtual void play_at(const SoundPlay& play) = 0;
  // A source's own clip; it plays until source_stopped (a looping one never ends by itself).
  virtual void source_started(const AudioSource& source) = 0;
  virtual void source_stopped(const AudioSource& source) = 0;
};

// The audio of one world (world.service<AudioService>()): every sound started at a point, in a
// record tests and scripts can read, and a count of the plays of AudioSources' own clips.
class AudioService : public Service {
 public:
  // The record keeps the most recent plays, so that a long session does not grow it forever.
  static constexpr size_t kKeptPlays = 512;

  explicit AudioService(World& world);

  void set_output(SoundOutput* output) { output_ = output; }
  SoundOutput* output() const { return output_; }

  // Starts `sound` at a world position; volume is clamped to 0..1 (0 still plays, muted). A
  // null sound plays nothing and is logged once.
  void play_clip_at(const Sound* sound, const Vec3& position, float volume);

  // Oldest first.
  const std::vector<SoundPlay>& plays() const { return plays_; }
  // Every play_clip_at so far, including those the record has let go of.
  uint64_t total_plays() const { return total_plays_; }
  uint64_t source_plays() const { return source_plays_; }
  void clear_record();

  // Called by AudioSource.
  void source_started(const AudioSource& source);
  void source_stopped(const AudioSource& source);

 private:
  World& world_;
  SoundOutput* output_ = nullptr;
  std::vector<SoundPlay> plays_;
  uint64_t total_plays_ = 0;
  uint64_t source_plays_ = 0;
  bool null_sound_logged_ = false;
};

}  // namespace engine
