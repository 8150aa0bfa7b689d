#include "game/player/door_script.h"

#include <string>

#include "engine/anim/animation.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"

namespace game {
namespace {

bool is_player(const engine::Collider& other) {
  return other.object().compare_tag("Player");
}

}  // namespace

void door_script::describe(engine::TypeBuilder<door_script>& t) {
  t.field("anim", &door_script::anim)
      .field("player_door", &door_script::player_door)
      .field("door_pos", &door_script::door_pos)
      .field("in_door", &door_script::in_door)
      .field("out_door", &door_script::out_door)
      .op("door_open", &door_script::door_open)
      .op("door_close", &door_script::door_close);
}

void door_script::OnBegin() {
  in_door = 0;
  out_door = 0;
  anim = object().get_component_in_children<engine::Animation>();
  if (!anim) {
    engine::log_line("door_script on \"" + object().name() +
                     "\": no Animation on the door or its children; the door will not swing");
  }
  player_door = 0;
  player_overlaps_ = 0;
}

void door_script::entered(engine::Collider& other) {
  if (!is_player(other)) return;
  ++player_overlaps_;
  player_door = 1;
}

void door_script::exited(engine::Collider& other) {
  if (!is_player(other)) return;
  if (player_overlaps_ > 0) --player_overlaps_;
  if (player_overlaps_ == 0) player_door = 0;
}

void door_script::door_open() {
  if (player_door != 1) return;
  if (in_door == 1) {
    play("door_open_in");
    door_pos = kOpenedFromIn;
  } else if (out_door == 1) {
    play("door_open_out");
    door_pos = kOpenedFromOut;
  }
}

// Closing does not look at door_pos: the rat's interactions offer the close control only on the
// side a door is closed from (a door opened from the in side is closed from the out side with
// "door_close_in", and the other way round).
void door_script::door_close() {
  if (player_door != 1) return;
  if (in_door == 1) {
    play("door_close_out");
    door_pos = kClosed;
  } else if (out_door == 1) {
    play("door_close_in");
    door_pos = kClosed;
  }
}

void door_script::play(const char* clip) {
  if (engine::Animation* a = anim.get()) a->cross_fade(clip);
}

}  // namespace game
