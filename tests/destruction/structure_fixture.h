#pragma once

// Structures written as content in the test: a box made of a grid of box cells, each cell a
// level-1 piece in a group of its own, bonded to its neighbours through the faces they share and
// anchored on the floor, with the whole standing kinematic on the floor until it breaks. Shots
// are real bodies flown into it.

#include <glm/geometric.hpp>

#include "destruction/control/structure_bonds.h"
#include "destruction/pieces/physics_controller_child.h"
#include "tests/destruction/destruction_fixture.h"

namespace destruction::test {

struct Grid {
  int nx = 5;
  int ny = 4;
  int nz = 1;
  float cell = 0.4f;
  float pieceMass = 2.0f;
  json structureFields = json::object();   // over the bonds the grid makes
  json controllerFields = json::object();  // over the defaults below
};

class StructureTest : public DestructionTest {
 protected:
  StructureTest() { floor(); }

  static int index(const Grid& g, int x, int y, int z) { return x + g.nx * (z + g.nz * y); }
  // A cell's centre in the prop's frame: the grid stands on y = 0 around x = z = 0.
  static engine::Vec3 centre(const Grid& g, int x, int y, int z) {
    return {(static_cast<float>(x) - 0.5f * static_cast<float>(g.nx - 1)) * g.cell,
            (static_cast<float>(y) + 0.5f) * g.cell,
            (static_cast<float>(z) - 0.5f * static_cast<float>(g.nz - 1)) * g.cell};
  }

  // The structure: its root at `at`, with a controller and StructureBonds.
  engine::Object* makeGrid(const Grid& g, const engine::Vec3& at = engine::Vec3(0.0f)) {
    const engine::Vec3 size(g.nx * g.cell, g.ny * g.cell, g.nz * g.cell);
    const engine::Vec3 middle(0.0f, 0.5f * size.y, 0.0f);
    json groups = json::array();
    json bondA = json::array(), bondB = json::array(), area = json::array();
    json anchors = json::array(), anchorArea = json::array();
    const float face = g.cell * g.cell;
    const int tag = ++grids_;
    for (int y = 0; y < g.ny; ++y) {
      for (int z = 0; z < g.nz; ++z) {
        for (int x = 0; x < g.nx; ++x) {
          const int k = index(g, x, y, z);
          const std::string path =
              "templates/test/grid" + std::to_string(tag) + "_cell_" + std::to_string(k) + ".json";
          const engine::Vec3 local = centre(g, x, y, z) - middle;
          world.assets().add_template(
              path, {{"name", "Group" + std::to_string(k)},
                     {"components", {{{"type", "PhysicsController_DL1_Master"}}, body(1.0f)}},
                     {"children",
                      {{{"name", "Cell" + std::to_string(k)},
                        {"tag", "Breakable"},
                        {"position", {local.x, local.y, local.z}},
                        {"components",
                         {{{"type", "PhysicsController_DL1"}},
                          body(1.0f),
                          box(g.cell, g.cell, g.cell)}}}}}});
          groups.push_back(path);
          auto bond = [&](int other) {
            bondA.push_back(k);
            bondB.push_back(other);
            area.push_back(face);
          };
          if (x + 1 < g.nx) bond(index(g, x + 1, y, z));
          if (z + 1 < g.nz) bond(index(g, x, y, z + 1));
          if (y + 1 < g.ny) bond(index(g, x, y + 1, z));
          if (y == 0) {
            anchors.push_back(k);
            anchorArea.push_back(face);
          }
        }
      }
    }
    json controller = {{"type", "PhysicsController"},
                       {"DL1Enabled", true},
                       {"DL1BreakStrength", 100},
                       {"breakableChunks_DL1", groups},
                       {"tagArray", {"Player"}}};
    controller.update(g.controllerFields);
    json structure = {{"type", "StructureBonds"}, {"bondPieceA", bondA},
                      {"bondPieceB", bondB},      {"bondArea", area},
                      {"anchorPieces", anchors},  {"anchorArea", anchorArea},
                      {"bondStrength", 2000.0f}};
    structure.update(g.structureFields);
    const float wholeMass = g.pieceMass * static_cast<float>(g.nx * g.ny * g.nz);
    json whole = {{"name", "Whole"},
                  {"tag", "Breakable"},
                  {"position", {middle.x, middle.y, middle.z}},
                  {"components",
                   {{{"type", "PhysicsController_DL0"}},
                    {{"type", "RigidBody"}, {"mass", wholeMass}, {"is_kinematic", true}},
                    box(size.x, size.y, size.z)}}};
    return spawn("templates/test/grid" + std::to_string(tag) + ".json",
                 {{"name", "Wall"}, {"components", {controller, structure}}, {"children", {whole}}},
                 at);
  }

  static StructureBonds& structureOf(engine::Object& prop) {
    return *prop.get_component<StructureBonds>();
  }

  // A ball of `mass` flying at `velocity` from `from`, without gravity; the shot before it is
  // taken away, so that it cannot drift into this one.
  engine::Object& shoot(const engine::Vec3& from, const engine::Vec3& velocity, float mass = 1.0f,
                        float radius = 0.08f) {
    if (engine::Object* last = lastShot_.get()) world.destroy(*last);
    engine::Object& ball = world.create_object("Shot" + std::to_string(++shots_));
    lastShot_ = &ball;
    ball.set_position(from);
    auto* b = world.add_component<engine::RigidBody>(ball);
    b->mass = mass;
    b->use_gravity = false;
    b->continuous = true;
    world.add_component<engine::SphereCollider>(ball)->radius = radius;
    b->set_velocity(velocity);
    return ball;
  }

  // Frames until every piece has started and the governor lets every level break.
  void settleIn() { frames(3); }

  static int countState(const StructureBonds& s, StructureBonds::PieceState state) {
    return s.CountIn(state);
  }

 private:
  int grids_ = 0;
  int shots_ = 0;
  engine::Handle<engine::Object> lastShot_;
};

}  // namespace destruction::test
