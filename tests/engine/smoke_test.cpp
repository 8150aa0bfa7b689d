/*
 * Builds an empty world and steps it through one frame.
 */
#include <gtest/gtest.h>
#include "engine/core/world.h"
TEST(Smoke, Builds) { engine::World w; w.step_frame(1.0/60); }
