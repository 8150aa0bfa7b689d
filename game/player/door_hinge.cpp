#include "game/player/door_hinge.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace game {
namespace {

enum class EndPose { InOpen, OutOpen, Closed };

struct DoorClip {
  const char* name;
  EndPose end;
};

// A door opened from one side is closed from the other: "door_close_in" closes a door opened
// from the in side, "door_close_out" one opened from the out side; both end closed.
constexpr DoorClip kDoorClips[] = {
    {"door_open_in", EndPose::InOpen},
    {"door_open_out", EndPose::OutOpen},
    {"door_close_in", EndPose::Closed},
    {"door_close_out", EndPose::Closed},
};
constexpr int kDoorClipCount = static_cast<int>(std::size(kDoorClips));

// Asking the clip player for a clip it lacks would log; a door may carry only some of them.
bool has_clip(const engine::Animation& player, const char* name) {
  return std::any_of(player.clips.begin(), player.clips.end(),
                     [name](const engine::AnimationClip* c) { return c && c->name == name; });
}

}  // namespace

void door_hinge::describe(engine::TypeBuilder<door_hinge>& t) {
  t.field("clips", &door_hinge::clips)
      .field("animator", &door_hinge::animator)
      .field("in_open_yaw", &door_hinge::in_open_yaw)
      .field("out_open_yaw", &door_hinge::out_open_yaw)
      .field("open_yaw", &door_hinge::open_yaw)
      .field("turn_speed", &door_hinge::turn_speed)
      .field("yaw", &door_hinge::yaw);
}

void door_hinge::OnBegin() {
  closed_rotation_ = object().local_rotation();
  clip_ = -1;
  if (!std::isfinite(yaw)) {
    engine::log_line("door_hinge on \"" + object().name() +
                     "\": yaw must be a finite number of degrees; the leaf starts shut");
    yaw = 0.0f;
  }
  if (!clips && !animator) clips = object().get_component_in_parent<engine::Animation>();
  if (!clips && !animator) {
    engine::log_line("door_hinge on \"" + object().name() +
                     "\": neither a clip player nor an animator drives it; the leaf stays put");
  }
  pose();
}

void door_hinge::OnLateFrame() {
  if (engine::Animator* driver = animator.get()) {
    follow_animator(*driver);
  } else if (engine::Animation* player = clips.get()) {
    follow_clips(*player);
  } else {
    return;
  }
  pose();
}

void door_hinge::follow_clips(engine::Animation& player) {
  // The door clip with the most weight leads; during a cross-fade that is the one fading in
  // once it has passed half way, which is soon enough for a leaf.
  int lead = -1;
  float lead_weight = -1.0f;
  for (int i = 0; i < kDoorClipCount; ++i) {
    const char* name = kDoorClips[i].name;
    if (!has_clip(player, name) || !player.is_playing(name)) continue;
    const float w = player.weight(name);
    if (w > lead_weight) {
      lead = i;
      lead_weight = w;
    }
  }
  const auto end_yaw = [this](int i) {
    switch (kDoorClips[i].end) {
      case EndPose::InOpen:
        return in_open_yaw;
      case EndPose::OutOpen:
        return out_open_yaw;
      case EndPose::Closed:
        break;
    }
    return 0.0f;
  };
  if (lead < 0) {
    // The clip ran out between two frames: it leaves the leaf at its end pose.
    if (clip_ >= 0) yaw = end_yaw(clip_);
    clip_ = -1;
    return;
  }
  if (lead != clip_) {
    if (clip_ >= 0 && !player.is_playing(kDoorClips[clip_].name)) {
      yaw = end_yaw(clip_);
    }
    clip_ = lead;
    clip_from_yaw_ = yaw;
  }
  const char* name = kDoorClips[lead].name;
  const float length = player.length(name);
  const float t = length > 0.0f ? std::clamp(player.time(name) / length, 0.0f, 1.0f) : 1.0f;
  yaw = clip_from_yaw_ + (end_yaw(lead) - clip_from_yaw_) * t;
}

void door_hinge::follow_animator(const engine::Animator& driver) {
  const float target = driver.get_bool("IsOpen") ? open_yaw : 0.0f;
  const float step = std::max(turn_speed, 0.0f) * world().time().frame_time;
  if (std::fabs(target - yaw) <= step) {
    yaw = target;
  } else {
    yaw += target > yaw ? step : -step;
  }
}

void door_hinge::pose() {
  object().set_local_rotation(closed_rotation_ * engine::quat_from_euler({0.0f, yaw, 0.0f}));
}

}  // namespace game
