/*
 * Plays named clips by advancing a time and a weight for each, with fades between clips on one
 * layer or across all layers. The shared list states_ is brought into line with clips and
 * default_clip by sync_states, which find and OnFrame run first. play and cross_fade set up
 * states, OnFrame moves them on by the frame time, and halt clears them. A pointer from find
 * points into states_, so it must not be kept past a later sync_states that rebuilds the list.
 */
#include "engine/anim/animation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace engine {
namespace {
// Frame times are floats; a clip whose length is a whole number of frames must end on that frame.
constexpr float kEndSlack = 1e-4f;
}  // namespace

void Animation::describe(TypeBuilder<Animation>& t) {
  t.field("clips", &Animation::clips)
      .field("play_automatically", &Animation::play_automatically)
      .field("default_clip", &Animation::default_clip)
      .op("play", &Animation::op_play)
      .op("stop", &Animation::op_stop)
      .op("stop_all", &Animation::stop_all)
      .op("cross_fade", &Animation::op_cross_fade);
}

void Animation::OnEnable() {
  // Works for a default clip absent from clips too, since sync_states adds it to the list.
  if (play_automatically && default_clip) play(default_clip->name);
}

void Animation::OnFrame() {
  sync_states();
  const float dt = world().time().frame_time;
  for (ClipState& s : states_) {
    if (!s.playing) continue;
    advance(s, dt);
    // advance may have just halted a finished Once clip; halt clears fading, so its weight stays
    // 0.
    if (!s.fading) continue;
    s.fade_elapsed += dt;
    if (s.fade_elapsed + kEndSlack < s.fade_length) {
      // Linear: going from 0.8 to 0 over 0.5 s, the weight after 0.25 s is 0.4.
      s.weight = s.fade_from + (s.fade_to - s.fade_from) * (s.fade_elapsed / s.fade_length);
    } else {
      s.weight = s.fade_to;
      s.fading = false;
      // A clip faded out to nothing stops, so it starts afresh when next asked for.
      if (s.fade_to <= 0.0f) halt(s);
    }
  }
}

bool Animation::play(std::string_view name) {
  ClipState* target = find(name);
  if (!target) return false;
  for (ClipState& s : states_) {
    if (&s != target && s.layer == target->layer) halt(s);
  }
  // Restarts the clip even if it is already playing, unlike cross_fade.
  start(*target);
  target->weight = 1.0f;
  target->fading = false;
  return true;
}

void Animation::stop(std::string_view name) {
  if (ClipState* s = find(name)) halt(*s);
}

void Animation::stop_all() {
  sync_states();
  for (ClipState& s : states_) halt(s);
}

bool Animation::cross_fade(std::string_view name, float fade, bool stop_all_layers) {
  ClipState* target = find(name);
  if (!target) return false;
  // The negated test also sends a NaN fade down this path.
  if (!(fade > 0.0f)) {
    // No time to fade in: the switch is immediate, with the same reach.
    for (ClipState& s : states_) {
      if (&s != target && (stop_all_layers || s.layer == target->layer)) halt(s);
    }
    if (!target->playing) start(*target);
    target->weight = 1.0f;
    target->fading = false;
    return true;
  }
  // Every fading clip arrives in exactly `fade` seconds, whatever weight it starts from.
  auto fade_toward = [fade](ClipState& s, float to) {
    // Game code asks again every frame; a fade already on its way to the same weight, and due
    // no later, keeps its course, or the arrival would be put off for ever.
    if (s.fading && s.fade_to == to && s.fade_length - s.fade_elapsed <= fade) return;
    // Starting from the present weight avoids a jump. A fade with 0.2 s left gives way to a
    // request for 0.1 s but not to one for 0.3 s.
    s.fading = true;
    s.fade_from = s.weight;
    s.fade_to = to;
    s.fade_elapsed = 0.0f;
    s.fade_length = fade;
  };
  for (ClipState& s : states_) {
    if (&s == target || !s.playing) continue;
    if (stop_all_layers || s.layer == target->layer) fade_toward(s, 0.0f);
  }
  // A clip already playing keeps its time and weight, even one that was fading out; a new one
  // rises from 0.
  if (!target->playing) {
    start(*target);
    target->weight = 0.0f;
  }
  fade_toward(*target, 1.0f);
  return true;
}

bool Animation::is_playing(std::string_view name) {
  const ClipState* s = find(name);
  return s && s->playing;
}

bool Animation::any_playing() const {
  return std::any_of(states_.begin(), states_.end(), [](const ClipState& s) { return s.playing; });
}

void Animation::set_layer(std::string_view name, int layer) {
  if (ClipState* s = find(name)) s->layer = layer;
}

void Animation::set_wrap(std::string_view name, WrapMode wrap) {
  if (ClipState* s = find(name)) s->wrap = wrap;
}

void Animation::set_speed(std::string_view name, float speed) {
  // With a NaN speed both end tests in advance would be false, and a Once clip would never finish.
  if (!std::isfinite(speed)) {
    log_line("Animation on \"" + object().name() + "\": speed of \"" + std::string(name) +
             "\" must be a finite number");
    return;
  }
  if (ClipState* s = find(name)) s->speed = speed;
}

float Animation::length(std::string_view name) {
  const ClipState* s = find(name);
  return s ? s->clip->length : 0.0f;
}

float Animation::time(std::string_view name) {
  const ClipState* s = find(name);
  return s ? s->time : 0.0f;
}

float Animation::weight(std::string_view name) {
  const ClipState* s = find(name);
  return s ? s->weight : 0.0f;
}

Animation::ClipState* Animation::find(std::string_view name) {
  sync_states();
  for (ClipState& s : states_) {
    if (s.clip->name == name) return &s;
  }
  // Each unknown name is logged once, however often it is asked for.
  if (std::find(unknown_logged_.begin(), unknown_logged_.end(), name) == unknown_logged_.end()) {
    unknown_logged_.emplace_back(name);
    log_line("Animation on \"" + object().name() + "\": no clip named \"" + std::string(name) +
             "\"");
  }
  return nullptr;
}

void Animation::sync_states() {
  // The common case, every frame: nothing changed, nothing to allocate.
  size_t n = 0;
  bool same = true;
  auto visit = [&](const AnimationClip* c) {
    if (!c) return;
    for (size_t k = 0; k < n; ++k) {
      if (k < states_.size() && states_[k].clip == c) return;  // listed twice
    }
    // Order counts too. Clips {A, null, A, B} with B as default are seen as A, B, because nulls
    // and repeats are skipped.
    same = same && n < states_.size() && states_[n].clip == c;
    ++n;
  };
  for (const AnimationClip* c : clips) visit(c);
  visit(default_clip);
  if (same && n == states_.size()) return;

  sync_scratch_.clear();
  auto keep = [&](const AnimationClip* c) {
    if (!c) return;
    for (const ClipState& s : sync_scratch_) {
      if (s.clip == c) return;
    }
    ClipState fresh;
    fresh.clip = c;
    fresh.wrap = c->wrap;
    for (const ClipState& s : states_) {
      // A known clip keeps its time, weight, layer, speed and wrap; a clip no longer listed loses
      // them.
      if (s.clip == c) fresh = s;
    }
    sync_scratch_.push_back(fresh);
  };
  for (const AnimationClip* c : clips) keep(c);
  keep(default_clip);
  // Swapping keeps the old storage for the next rebuild.
  states_.swap(sync_scratch_);
}

void Animation::start(ClipState& s) {
  s.playing = true;
  // Played backwards, a clip starts at its end.
  s.time = s.speed < 0.0f ? s.clip->length : 0.0f;
}

void Animation::halt(ClipState& s) {
  s.playing = false;
  s.fading = false;
  s.time = 0.0f;
  s.weight = 0.0f;
}

void Animation::advance(ClipState& s, float dt) {
  const float length = s.clip->length;
  s.time += dt * s.speed;
  if (s.wrap == WrapMode::Once) {
    if ((s.speed >= 0.0f && s.time + kEndSlack >= length) ||
        (s.speed < 0.0f && s.time <= kEndSlack)) {
      halt(s);
    }
    return;
  }
  // A zero length would make fmod return NaN.
  if (length <= 0.0f) {
    s.time = 0.0f;
    return;
  }
  s.time = std::fmod(s.time, length);
  // fmod keeps the sign: at length 2, a time of 2.5 becomes 0.5, while -0.5 stays negative and
  // becomes 1.5 here.
  if (s.time < 0.0f) s.time += length;
  if (s.time + kEndSlack >= length) s.time = 0.0f;
}

}  // namespace engine
