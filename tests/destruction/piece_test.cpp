/*
 * Breaks single pieces by contact, by a walking player and by direct calls, and checks what
 * follows: the force handed to the next level, explosion, materials, effects and sounds. Gravity
 * is off, so bodies move just as the tests set them going. Most tests run three frames before
 * touching a piece, since pieces must have started and the frame-rate governor must allow
 * breaking. A broken piece shows as an inactive object, and its successors are found with active
 * on the next level's type.
 */
#include "destruction/control/explosion_sphere_controller.h"
#include "destruction/pieces/physics_controller_dl0.h"
#include "destruction/pieces/physics_controller_dl1.h"
#include "destruction/pieces/physics_controller_dl2.h"
#include "engine/audio/audio_service.h"
#include "engine/render/renderer.h"
#include "tests/destruction/destruction_fixture.h"

namespace destruction::test {
namespace {

class PieceTest : public DestructionTest {
 protected:
  // Without gravity the pieces stay where they are placed and a hammer arrives at its starting
  // speed, which the force figures below depend on.
  PieceTest() { physics().set_gravity(engine::Vec3(0.0f)); }

  // A free body that flies at `velocity` from `position`, to hit the pieces.
  engine::RigidBody& hammer(float mass, const engine::Vec3& position, const engine::Vec3& velocity,
                            const std::string& tag = "Untagged") {
    engine::Object& o = world.create_object("Hammer");
    o.set_tag(tag);
    o.set_position(position);
    auto* body = world.add_component<engine::RigidBody>(o);
    body->mass = mass;
    world.add_component<engine::SphereCollider>(o)->radius = 0.25f;
    body->set_velocity(velocity);
    return *body;
  }
  PhysicsController_DL0& whole(engine::Object* prop, int i = 0) {
    return *prop->child(static_cast<size_t>(i))->get_component<PhysicsController_DL0>();
  }
};

TEST_F(PieceTest, AContactBreaksOnlyWhenItsForceExceedsTheBreakStrength) {
  struct Case {
    const char* what;
    float otherMass;  // 0: the piece flies into a wall without a rigid body
    int strength;
    bool breaks;
  };
  // Between two bodies the force is mass times speed squared: 10 * 5 * 5 = 250 and 10.04 * 25 =
  // 251. Against a wall without a rigid body it is the speed alone, 5. Each pair lies on both
  // sides of a strict comparison: a force equal to the strength does not break the piece.
  const Case cases[] = {
      {"mass 10 at 5 gives exactly 250", 10.0f, 250, false},
      {"mass 10.04 at 5 gives 251", 10.04f, 250, true},
      {"a wall at 5 gives 5", 0.0f, 5, false},
      {"a wall at 5 against 4", 0.0f, 4, true},
  };
  float x = 0.0f;
  for (const Case& c : cases) {
    PropSetup setup;
    setup.controllerFields = {{"DL1BreakStrength", c.strength}};
    engine::Object* prop = makeProp(setup, {x, 0.0f, 0.0f});
    frames(3);
    if (c.otherMass > 0.0f) {
      hammer(c.otherMass, {x - 3.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f});
    } else {
      engine::Object& wall = world.create_object("Wall");
      wall.set_position({x - 3.0f, 0.0f, 0.0f});
      world.add_component<engine::BoxCollider>(wall)->size = {1.0f, 4.0f, 4.0f};
      prop->child(0)->get_component<engine::RigidBody>()->set_velocity({-5.0f, 0.0f, 0.0f});
    }
    // 50 frames of 0.02 s at speed 5 cover 5 units, more than the 3 between the two centres, so
    // the bodies surely meet.
    frames(50);
    EXPECT_EQ(!prop->child(0)->active_self(), c.breaks) << c.what;
    // Spacing the cases 20 apart keeps the debris and hammer of one away from the next.
    x += 20.0f;
  }
}

TEST_F(PieceTest, AStrongBreakIsHandedDownSoThatTheNextPiecesBreakAtTheirFirstTouch) {
  PropSetup setup;
  setup.controllerFields = {{"DL1BreakStrength", 150}, {"DL2BreakStrength", 250}};
  engine::Object* prop = makeProp(setup, {0.0f, 0.0f, 0.0f});
  frames(3);
  // 36 * 5 * 5 = 900, above the 150 of the whole object and also above the 250 of the level below,
  // so the force is worth handing down.
  engine::RigidBody& strong = hammer(36.0f, {-3.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f});
  while (prop->child(0)->active_self() && now() < 2.0) frames(1);
  ASSERT_FALSE(prop->child(0)->active_self());
  // Takes the hammer out at once; if it flew on into the new pieces, its own force could break
  // them and hide whether the handed-down force counts.
  strong.object().set_active(false);
  std::vector<PhysicsController_DL1*> pieces = active<PhysicsController_DL1>();
  ASSERT_EQ(pieces.size(), 2u);
  for (auto* p : pieces) EXPECT_NEAR(p->PassDownContactForce(), 900.0f, 1.0f);

  // A touch of force 1, far below the strength of 250.
  for (auto* p : pieces) p->object().get_component<engine::RigidBody>()->op_stop();
  // The pieces were stopped just above, so the position stays valid as a target and the coming
  // touch has the hammer's speed alone.
  const engine::Vec3 target = pieces[0]->object().position();
  // 1 * 1 * 1 = 1 is the force of this touch. It starts 0.8 above the centre and travels 0.02 per
  // frame, so 60 frames give it 1.2 units to make contact.
  hammer(1.0f, target + engine::Vec3(0.0f, 0.8f, 0.0f), {0.0f, -1.0f, 0.0f});
  frames(60);
  // Level-2 pieces can appear here just because the 900 handed down counted at the first touch,
  // not the 1 of the touch itself.
  EXPECT_FALSE(active<PhysicsController_DL2>().empty());
}

TEST_F(PieceTest, AWeakBreakIsNotHandedDown) {
  PropSetup setup;
  setup.controllerFields = {{"DL1BreakStrength", 150}, {"DL2BreakStrength", 250}};
  engine::Object* prop = makeProp(setup, {0.0f, 0.0f, 0.0f});
  frames(3);
  // 8 * 5 * 5 = 200 lies between the two strengths: enough to break the whole object at 150, too
  // little to count against the 250 of the next level.
  engine::RigidBody& weak = hammer(8.0f, {-3.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f});
  while (prop->child(0)->active_self() && now() < 2.0) frames(1);
  ASSERT_FALSE(prop->child(0)->active_self());
  weak.object().set_active(false);
  std::vector<PhysicsController_DL1*> pieces = active<PhysicsController_DL1>();
  ASSERT_EQ(pieces.size(), 2u);
  for (auto* p : pieces) p->object().get_component<engine::RigidBody>()->op_stop();
  hammer(1.0f, pieces[0]->object().position() + engine::Vec3(0.0f, 0.8f, 0.0f),
         {0.0f, -1.0f, 0.0f});
  frames(60);
  EXPECT_TRUE(active<PhysicsController_DL2>().empty());
  // Checks that both pieces are still there, so that an empty level 2 cannot come from pieces that
  // vanished some other way.
  EXPECT_EQ(active<PhysicsController_DL1>().size(), 2u);
}

TEST_F(PieceTest, ThePlayerBreaksAPieceByWalkingIntoItWhateverTheTagList) {
  struct Case {
    const char* tag;
    bool playerCanBreak;
    bool breaks;
  };
  float x = 0.0f;
  for (const Case& c :
       {Case{"Player", true, true}, Case{"Player", false, false}, Case{"Enemy", true, false}}) {
    PropSetup setup;
    // Listing "Player" stops the player from breaking pieces by contact force. The first case must
    // break all the same, so walking in depends on the tag and playerCanBreak, not on this list.
    setup.controllerFields = {{"tagArray", {"Player"}}};
    setup.pieceFields = {{"playerCanBreak", c.playerCanBreak}};
    engine::Object* prop = makeProp(setup, {x, 0.0f, 0.0f});
    frames(3);
    engine::Object& walker = world.create_object("Walker");
    walker.set_tag(c.tag);
    walker.set_position({x - 2.0f, 0.0f, 0.0f});
    auto* body = world.add_component<engine::RigidBody>(walker);
    // A kinematic body with a trigger collider overlaps the piece without pushing it, so no
    // contact force can be what breaks it.
    body->is_kinematic = true;
    auto* feet = world.add_component<engine::SphereCollider>(walker);
    feet->radius = 0.4f;
    feet->is_trigger = true;
    // 40 steps of 0.1 carry the walker from x - 2 to x + 2, right through the piece. Each step
    // starts from the position reached so far, so a frame must run in between.
    for (int i = 0; i < 40; ++i) {
      body->move_position(walker.position() + engine::Vec3(0.1f, 0.0f, 0.0f));
      frames(1);
    }
    EXPECT_EQ(!prop->child(0)->active_self(), c.breaks) << c.tag << " " << c.playerCanBreak;
    x += 20.0f;
  }
}

TEST_F(PieceTest, AnExplosionStartsOnceEvenWhenThePieceCannotBreak) {
  world.assets().add_sound({"boom", "", "tone 100 0.1", 0.1f});
  PropSetup setup;
  setup.controllerFields = {{"explosionSound", "boom"}, {"audioVolume", 0.5}};
  // The piece stays active after the first call, so being broken cannot be what stops the second
  // explosion; the piece has to remember that it has exploded.
  setup.pieceFields = {{"preventBreaking", true}};
  engine::Object* prop = makeProp(setup, {0.0f, 0.0f, 0.0f});
  frames(3);
  PhysicsController_DL0& piece = whole(prop);
  auto& audio = world.service<engine::AudioService>();
  piece.explodeObject();
  EXPECT_TRUE(prop->child(0)->active_self());
  EXPECT_EQ(active<ExplosionSphereController>().size(), 1u);
  ASSERT_EQ(audio.plays().size(), 1u);
  EXPECT_EQ(audio.plays()[0].clip_name(), "boom");
  EXPECT_FLOAT_EQ(audio.plays()[0].volume, 0.5f);
  // Neither the sphere count nor the play count may rise on the repeat.
  piece.explodeObject();
  EXPECT_EQ(active<ExplosionSphereController>().size(), 1u);
  EXPECT_EQ(audio.plays().size(), 1u);
}

TEST_F(PieceTest, ThePiecesDressInTheControllersMaterialsBySlotCount) {
  world.assets().add_material({"own", {}});
  world.assets().add_material({"out", {}});
  world.assets().add_material({"in", {}});
  struct Case {
    int slots;
    bool flip;
    std::vector<std::string> dressed;
  };
  // One slot takes the outside material whatever the flip, two slots swap with the flip, and three
  // are outside, inside, outside either way. With four slots the piece keeps its own materials
  // although overrideMaterials is on.
  const std::vector<Case> cases = {
      {1, false, {"out"}},
      {1, true, {"out"}},
      {2, false, {"out", "in"}},
      {2, true, {"in", "out"}},
      {3, false, {"out", "in", "out"}},
      {3, true, {"out", "in", "out"}},
      {4, false, {"own", "own", "own", "own"}},
  };
  // All cases hang under one prop, so a single controller with one pair of materials dresses them
  // all, and child index i matches case i.
  json children = json::array();
  for (size_t i = 0; i < cases.size(); ++i) {
    children.push_back({{"name", "Whole" + std::to_string(i)},
                        {"position", {2.0f * static_cast<float>(i), 0.0f, 0.0f}},
                        {"components",
                         {{{"type", "PhysicsController_DL0"}, {"_FlipMaterials", cases[i].flip}},
                          body(1.0f),
                          {{"type", "Renderer"},
                           {"materials", std::vector<std::string>(cases[i].slots, "own")}}}}});
  }
  engine::Object* prop = spawn("templates/test/dressed.json", {{"name", "Prop"},
                                                               {"components",
                                                                {{{"type", "PhysicsController"},
                                                                  {"overrideMaterials", true},
                                                                  {"outsideMaterial", "out"},
                                                                  {"insideMaterial", "in"}}}},
                                                               {"children", children}});
  frames(1);
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto* renderer = prop->child(i)->get_component<engine::Renderer>();
    std::vector<std::string> names;
    // A slot without a material is reported as "none", so it shows up as a readable mismatch and
    // is not dereferenced.
    for (const engine::Material* m : renderer->materials) names.push_back(m ? m->name : "none");
    EXPECT_EQ(names, cases[i].dressed) << cases[i].slots << " slots, flip " << cases[i].flip;
  }
}

TEST_F(PieceTest, OneBreakEffectPerPropEveryHalfSecond) {
  world.assets().add_template("templates/test/dust.json", {{"name", "Dust"}});
  PropSetup setup;
  setup.wholeObjects = 3;
  setup.controllerFields = {{"breakParticleSystem", "templates/test/dust.json"},
                            {"playDL0ParticleSystem", true},
                            {"particleSystemLifetime", 1.0}};
  engine::Object* prop = makeProp(setup, {0.0f, 0.0f, 0.0f});
  auto& controller = *prop->get_component<PhysicsController>();
  // With 0.5 s between effects and 1 s of life, effects started at 0, 0.5 and 1.0 s can meet,
  // which gives 3.
  const int pooled = controller.EffectsInPool();
  EXPECT_EQ(pooled, 3) << "at most one per 0.5 s, each living 1 s";
  frames(3);
  // Pooled effects exist but are inactive, so only active ones count. The search covers root
  // objects, so effects must not be parented to the prop.
  auto shown = [&] {
    int n = 0;
    std::vector<engine::Object*> dust;
    for (engine::Object* r : world.roots()) n += r->name() == "Dust" && r->active_in_scene();
    return n;
  };
  whole(prop, 0).breakObject(true);
  // Breaks in the same instant as the first, inside the half second, so the piece breaks without
  // an effect of its own.
  whole(prop, 1).breakObject(true);
  EXPECT_EQ(shown(), 1);
  frames(26);  // 0.52 s later
  whole(prop, 2).breakObject(true);
  // The first effect is 0.52 s old and lives 1 s, so both are visible now.
  EXPECT_EQ(shown(), 2);
  // 1.2 s more outlasts the second effect too.
  frames(60);
  EXPECT_EQ(shown(), 0);
  EXPECT_EQ(controller.EffectsInPool(), pooled) << "effects go back to the pool";
}

TEST_F(PieceTest, BreakSoundsAreRationedAcrossProps) {
  world.assets().add_sound({"crack", "", "tone 300 0.1", 0.1f});
  PropSetup setup;
  setup.controllerFields = {{"breakSounds", {"crack"}}, {"playDL0BreakSound", true}};
  // Three props mean three controllers, so the limit tested here has to be shared between them and
  // cannot be a timer in each one.
  engine::Object* a = makeProp(setup, {0.0f, 0.0f, 0.0f});
  engine::Object* b = makeProp(setup, {10.0f, 0.0f, 0.0f});
  engine::Object* c = makeProp(setup, {20.0f, 0.0f, 0.0f});
  frames(3);
  auto& audio = world.service<engine::AudioService>();
  whole(a).breakObject(true);
  whole(b).breakObject(true);
  EXPECT_EQ(audio.plays().size(), 1u);
  frames(13);  // 0.26 s
  // A break at 0 s distance was silent and one at 0.26 s is heard, so the shared gap may not be
  // longer than 0.26 s. The count of 2 includes the first play.
  whole(c).breakObject(true);
  EXPECT_EQ(audio.plays().size(), 2u);
}

}  // namespace
}  // namespace destruction::test
