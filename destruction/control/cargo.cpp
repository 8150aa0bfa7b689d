/*
 * Limits the life of a released object and optionally regrows its collider from a shrunken start.
 * OnBegin schedules the destruction, records the full size and shrinks the collider; OnFrame then
 * closes a share of the remaining gap each frame. The box setting wins when both shapes are
 * selected.
 */
#include "destruction/control/cargo.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"

namespace destruction {

void Cargo::describe(engine::TypeBuilder<Cargo>& t) {
  t.field("scaleBoxCol", &Cargo::scaleBoxCol)
      .field("scaleSphereCollider", &Cargo::scaleSphereCollider)
      .field("lifetime", &Cargo::lifetime)
      .field("scaleTime", &Cargo::scaleTime)
      .field("shrinkColliderSize", &Cargo::shrinkColliderSize)
      .field("_finalBoxScale", &Cargo::_finalBoxScale)
      .field("_FinalSphereRadius", &Cargo::_FinalSphereRadius)
      .op("ScaleBoxCollider", &Cargo::ScaleBoxCollider)
      .op("ScaleSphereCollider", &Cargo::ScaleSphereCollider);
}

void Cargo::OnBegin() {
  Brix_Main::OnBegin();
  // Scheduled before the collider checks, so an object with the wrong collider is still removed.
  world().destroy(object(), lifetime);
  if (scaleBoxCol) {
    auto* box = object().get_component<engine::BoxCollider>();
    if (!box) {
      engine::log_line("Cargo on \"" + object().name() +
                       "\": scaleBoxCol is set but the object has no box collider");
      return;
    }
    // The full size must be saved before the shrink, since it is the target of the later growth.
    _finalBoxScale = box->size;
    box->size *= shrinkColliderSize;
  } else if (scaleSphereCollider) {
    auto* ball = object().get_component<engine::SphereCollider>();
    if (!ball) {
      engine::log_line("Cargo on \"" + object().name() +
                       "\": scaleSphereCollider is set but the object has no sphere collider");
      return;
    }
    _FinalSphereRadius = ball->radius;
    ball->radius *= shrinkColliderSize;
  }
}

void Cargo::OnFrame() {
  if (scaleBoxCol) {
    ScaleBoxCollider();
  } else if (scaleSphereCollider) {
    ScaleSphereCollider();
  }
}

void Cargo::ScaleBoxCollider() {
  auto* box = object().get_component<engine::BoxCollider>();
  if (!box || !(box->size.x < _finalBoxScale.x)) return;
  // With a frame time of 0.02 and scaleTime 10 the share is 0.2, so a side going from 0.125 to 1
  // grows by 0.175 to 0.3. The clamp stops a long frame from overshooting. All axes use the same
  // share, so testing x alone is enough for a uniformly shrunken box.
  const float fraction = std::clamp(world().time().frame_time * scaleTime, 0.0f, 1.0f);
  box->size += (_finalBoxScale - box->size) * fraction;
}

void Cargo::ScaleSphereCollider() {
  auto* ball = object().get_component<engine::SphereCollider>();
  if (!ball || !(ball->radius < _FinalSphereRadius)) return;
  const float fraction = std::clamp(world().time().frame_time * scaleTime, 0.0f, 1.0f);
  ball->radius += (_FinalSphereRadius - ball->radius) * fraction;
}

}  // namespace destruction
