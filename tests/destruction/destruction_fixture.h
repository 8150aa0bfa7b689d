#pragma once

// A world with the engine's and the destruction system's components, a floor, the stored
// explosion-sphere template and builders for small props written as content, so that every
// test runs the real load, frame and physics path.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "destruction/control/fps_controller_singleton.h"
#include "destruction/control/physics_controller.h"
#include "destruction/register_destruction_components.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/register_engine_components.h"

namespace destruction::test {

using nlohmann::json;

// What a small test prop is made of. Sizes and counts are kept small so that a whole break
// runs in a few frames.
struct PropSetup {
  std::string controller = "PhysicsController";
  std::string piece = "PhysicsController_DL0";
  int wholeObjects = 1;
  int level1Templates = 1;
  int level2Templates = 1;
  int piecesPerLevel1Group = 2;
  int piecesPerLevel2Group = 2;
  int debrisPerLevel2Piece = 2;
  float wholeMass = 4.0f;
  json controllerFields = json::object();  // merged over the defaults below
  json pieceFields = json::object();       // on every level-0 piece
  // Group templates written by the test; when given they replace the generated ones.
  std::vector<std::string> level1Paths;
  std::vector<std::string> level2Paths;
};

class DestructionTest : public ::testing::Test {
 protected:
  // One physics step per frame, at 50 frames per second: the governor lets every level break.
  static constexpr double kFrame = 0.02;

  DestructionTest() {
    engine::Log::set_echo(false);
    engine::Log::clear();
    engine::register_engine_components(registry);
    engine::register_physics_components(registry);
    register_destruction_components(registry);
    world.assets().add_template(PhysicsController::kExplosionSphereTemplate, json::parse(R"({
      "name": "ExplosionSphere",
      "components": [{"type": "ExplosionSphereController"},
                     {"type": "SphereCollider", "radius": 0.5, "is_trigger": true}]
    })"));
  }
  ~DestructionTest() override { engine::Log::set_echo(true); }

  void frames(int n, double real = kFrame) {
    for (int i = 0; i < n; ++i) world.step_frame(real);
  }
  double now() const { return world.time().game_time; }

  engine::PhysicsWorld& physics() { return engine::PhysicsWorld::of(world); }

  engine::Object& floor() {
    engine::Object& f = world.create_object("Floor");
    f.set_position({0.0f, -0.5f, 0.0f});
    world.add_component<engine::BoxCollider>(f)->size = {100.0f, 1.0f, 100.0f};
    return f;
  }

  // An object from content written in the test.
  engine::Object* spawn(const std::string& path, const json& root,
                        const engine::Vec3& position = engine::Vec3(0.0f)) {
    world.assets().add_template(path, root);
    return world.instantiate(path, position, engine::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  }

  static json body(float mass, bool gravity = true) {
    return {{"type", "RigidBody"}, {"mass", mass}, {"use_gravity", gravity}};
  }
  static json box(float x, float y, float z) {
    return {{"type", "BoxCollider"}, {"size", {x, y, z}}};
  }

  // A group template of `pieces` pieces of `pieceType`, side by side; a level-2 piece carries
  // `debris` deactivated level-3 pieces.
  void addGroupTemplate(const std::string& path, const std::string& groupType,
                        const std::string& pieceType, int pieces, int debris) {
    json children = json::array();
    for (int i = 0; i < pieces; ++i) {
      json piece = {{"name", "Piece" + std::to_string(i)},
                    {"active", false},
                    {"position", {0.3f * static_cast<float>(i) - 0.15f, 0.0f, 0.0f}},
                    {"components", {{{"type", pieceType}}, body(1.0f), box(0.25f, 0.5f, 0.5f)}}};
      json bits = json::array();
      for (int d = 0; d < debris; ++d) {
        bits.push_back(
            {{"name", "Debris" + std::to_string(d)},
             {"active", false},
             {"position", {0.0f, 0.12f * static_cast<float>(d) - 0.06f, 0.0f}},
             {"components",
              {{{"type", "PhysicsController_DL3"}}, body(1.0f), box(0.1f, 0.1f, 0.1f)}}});
      }
      if (!bits.empty()) piece["children"] = bits;
      children.push_back(piece);
    }
    world.assets().add_template(path, {{"name", "Group"},
                                       {"components", {{{"type", groupType}}, body(1.0f)}},
                                       {"children", children}});
  }

  // A prop with `wholeObjects` level-0 pieces (1 x 1 x 1 boxes), level-1 groups of
  // `piecesPerLevel1Group` pieces and level-2 groups whose pieces carry debris.
  engine::Object* makeProp(const PropSetup& setup, const engine::Vec3& position) {
    json dl1 = setup.level1Paths;
    json dl2 = setup.level2Paths;
    for (int k = 0; setup.level1Paths.empty() && k < setup.level1Templates; ++k) {
      const std::string path = "templates/test/dl1_" + std::to_string(k) + ".json";
      addGroupTemplate(path, "PhysicsController_DL1_Master", "PhysicsController_DL1",
                       setup.piecesPerLevel1Group, 0);
      dl1.push_back(path);
    }
    for (int k = 0; setup.level2Paths.empty() && k < setup.level2Templates; ++k) {
      const std::string path = "templates/test/dl2_" + std::to_string(k) + ".json";
      addGroupTemplate(path, "PhysicsController_DL2_Master", "PhysicsController_DL2",
                       setup.piecesPerLevel2Group, setup.debrisPerLevel2Piece);
      dl2.push_back(path);
    }
    json controller = {{"type", setup.controller},   {"DL1Enabled", true},
                       {"DL2Enabled", true},         {"DL3Enabled", true},
                       {"breakableChunks_DL1", dl1}, {"breakableChunks_DL2", dl2}};
    controller.update(setup.controllerFields);
    json children = json::array();
    for (int i = 0; i < setup.wholeObjects; ++i) {
      json piece = {{"type", setup.piece}};
      piece.update(setup.pieceFields);
      children.push_back({{"name", "Whole" + std::to_string(i)},
                          {"position", {2.0f * static_cast<float>(i), 0.0f, 0.0f}},
                          {"components", {piece, body(setup.wholeMass), box(1.0f, 1.0f, 1.0f)}}});
    }
    return spawn("templates/test/prop_" + std::to_string(++propCount_) + ".json",
                 {{"name", "Prop"}, {"components", {controller}}, {"children", children}},
                 position);
  }

  // Every object in the scene that carries a component of type T, active or not.
  template <class T>
  std::vector<T*> all() const {
    std::vector<T*> out;
    for (engine::Object* root : world.roots()) root->get_components_in_children<T>(out, true);
    return out;
  }
  template <class T>
  std::vector<T*> active() const {
    std::vector<T*> out;
    world.find_all<T>(out);
    return out;
  }

  static int logCount(std::string_view text) {
    int n = 0;
    for (const auto& line : engine::Log::lines()) n += line.find(text) != std::string::npos;
    return n;
  }

  engine::Registry registry;
  engine::World world{registry};

 private:
  int propCount_ = 0;
};

}  // namespace destruction::test
