#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace engine {

// Plays an object's animation clips by name. Each clip has its own state: a layer (playing a
// clip stops the others of its layer only), a wrap mode (from the clip unless set), a speed, a
// time, a weight and whether it plays. Time runs on game time times the clip's speed; a clip
// that plays once stops when it reaches its end (or its start, played backwards), a looping one
// wraps round. A name that is not among the clips is logged once and otherwise ignored.
class Animation : public Component {
 public:
  std::vector<const AnimationClip*> clips;
  bool play_automatically = false;
  // Played when the component is enabled, if play_automatically; counts as one of the clips.
  const AnimationClip* default_clip = nullptr;

  static void describe(TypeBuilder<Animation>& t);

 protected:
  void OnEnable() override;
  void OnFrame() override;

 public:
  // Stops the other clips of its layer and plays this one from its start, at full weight.
  bool play(std::string_view name);
  void stop(std::string_view name);
  void stop_all();
  // Fades this clip in to full weight and the others of its layer (or of every layer) out to
  // none over `fade` seconds of game time; a clip faded out stops. A clip that is not playing
  // starts from its beginning; one that is keeps its time.
  bool cross_fade(std::string_view name, float fade = 0.3f, bool stop_all_layers = false);

  bool is_playing(std::string_view name);
  bool any_playing() const;
  void set_layer(std::string_view name, int layer);
  void set_wrap(std::string_view name, WrapMode wrap);
  void set_speed(std::string_view name, float speed);
  // Seconds; 0 for an unknown name.
  float length(std::string_view name);
  float time(std::string_view name);
  float weight(std::string_view name);

 private:
  struct ClipState {
    const AnimationClip* clip = nullptr;
    int layer = 0;
    WrapMode wrap = WrapMode::Once;
    float speed = 1.0f;
    float time = 0.0f;
    float weight = 0.0f;
    bool playing = false;
    bool fading = false;
    float fade_from = 0.0f;
    float fade_to = 0.0f;
    float fade_elapsed = 0.0f;
    float fade_length = 0.0f;
  };

  // The state of a clip by name, or null (logged once per name).
  ClipState* find(std::string_view name);
  // Brings the states in line with `clips` and `default_clip` after code or content changed
  // them, keeping the state of every clip still there.
  void sync_states();
  void start(ClipState& s);
  static void halt(ClipState& s);
  void advance(ClipState& s, float dt);

  void op_play(const std::string& name) { play(name); }
  void op_stop(const std::string& name) { stop(name); }
  void op_cross_fade(const std::string& name) { cross_fade(name); }

  std::vector<ClipState> states_;
  std::vector<ClipState> sync_scratch_;
  std::vector<std::string> unknown_logged_;
};

}  // namespace engine
