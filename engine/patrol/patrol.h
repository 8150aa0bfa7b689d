#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"

namespace engine {

class Animation;
class CharacterController;
class Object;

// Walks its object between patrol points while it is enabled: to each point in list order, a
// wait there, then on to the next, round and round (or back and forth with `ping_pong`). It
// walks on the ground only, turning about the vertical toward where it goes, and leaves the
// height to whatever carries the object (a floor under a body, the controller's own gravity).
//
// Whoever owns the character switches it off to take over (a chase) and on again to hand the
// walking back; it then heads for the point it was walking to. While it is switched on it plays
// `walk_clip` when it walks and `idle_clip` when it waits, on the first clip player of its
// object or its children; an empty name leaves the clips alone.
class Patrol : public Component {
 public:
  std::vector<Handle<Object>> points;
  float speed = 1.5f;            // units per second
  float turn_speed = 360.0f;     // degrees per second; 0 turns at once
  float wait_time = 1.0f;        // seconds at each point
  float arrive_distance = 0.1f;  // on the ground, how near a point counts as there
  bool ping_pong = false;        // back along the points instead of round to the first
  std::string walk_clip;
  std::string idle_clip;

  static void describe(TypeBuilder<Patrol>& t);

  // Where it is walking to: an index into `points`, or -1 with no point left to walk to.
  int32_t target_index() const { return target_; }
  bool waiting() const { return waiting_; }

 protected:
  void OnBegin() override;
  void OnEnable() override;
  void OnFrame() override;

 private:
  Object* target_point();
  void advance_target();
  void walk_toward(const Vec3& target, float dt);
  void face(const Vec3& direction, float dt);
  void show_clip(const std::string& clip);

  Animation* clips_ = nullptr;
  CharacterController* controller_ = nullptr;
  int32_t target_ = 0;
  int32_t step_ = 1;  // +1 forward through the points, -1 back (ping-pong)
  bool waiting_ = false;
  double wait_until_ = 0.0;
  float fall_speed_ = 0.0f;  // units per second, downward, for a walker on a controller
  const std::string* shown_clip_ = nullptr;  // the clip asked for last, so each is asked once
};

}  // namespace engine
