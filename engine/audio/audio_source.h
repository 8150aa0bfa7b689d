#pragma once

#include <string_view>

#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace engine {

class AudioService;

// A sound that belongs to an object: its own clip, started and stopped by code, and one-shot
// sounds played from where the object is. The clip's time runs on game time, so pausing the game
// pauses it.
class AudioSource : public Component {
 public:
  const Sound* clip = nullptr;
  // 0..1 (clamped where it is used). 0 mutes: a muted source still plays, silently.
  float volume = 1.0f;
  bool loop = false;
  bool play_on_enable = false;

  static void describe(TypeBuilder<AudioSource>& t);

  bool is_playing() const { return playing_; }
  // Seconds into the clip.
  float time() const { return time_; }
  // The volume sound output uses: `volume` within 0..1, NaN as 0.
  float effective_volume() const {
    return volume >= 0.0f ? (volume <= 1.0f ? volume : 1.0f) : 0.0f;
  }

 protected:
  void OnLoad() override;
  void OnEnable() override;
  // Advances the clip; a clip that is not looping stops at its end.
  void OnFrame() override;
  // The sound of a source that leaves the scene stops.
  void OnDisable() override;

 public:
  // Starts the clip from its beginning (again, when it is playing). Nothing plays, and a line is
  // logged once, without a clip or while the source is not active in the scene.
  void play();
  void stop();
  // Plays `sound` to its end from the object's position, at this source's volume times
  // `volume_scale`, without touching the source's own clip.
  void play_one_shot(const Sound* sound, float volume_scale = 1.0f);

 private:
  bool may_play(const Sound* sound, std::string_view what);
  AudioService& service();

  AudioService* service_ = nullptr;
  bool playing_ = false;
  float time_ = 0.0f;
  bool refusal_logged_ = false;
};

}  // namespace engine
