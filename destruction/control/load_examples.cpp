/*
 * Exposes one named operation that hands its string argument, unchanged, to the world's scene
 * loader.
 */
#include "destruction/control/load_examples.h"

#include "engine/core/world.h"

namespace destruction {

void LoadExamples::describe(engine::TypeBuilder<LoadExamples>& t) {
  t.op("LoadExample", &LoadExamples::LoadExample);
}

void LoadExamples::LoadExample(const std::string& level) {
  world().load_scene(level);
}

}  // namespace destruction
