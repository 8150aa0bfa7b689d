// The physics layer shares the process with raw Bullet worlds: Bullet's process-wide hooks serve
// the layer's objects only, and everything else sees what it would see without the layer.

#include <LinearMath/btAlignedAllocator.h>
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/bullet_allocator.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace engine {
namespace {

// A box resting on a floor in a Bullet world of the test's own, with the user pointers a raw
// program may well set to something of its own.
struct RawPair {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &configuration};
  btBoxShape floor_shape{btVector3(10, 0.5f, 10)};
  btBoxShape box_shape{btVector3(0.5f, 0.5f, 0.5f)};
  std::unique_ptr<btRigidBody> floor;
  std::unique_ptr<btRigidBody> box;
  int owner_data = 7;

  RawPair(float floor_friction, float box_friction, float floor_bounce, float box_bounce) {
    dynamics.setGravity(btVector3(0, -9.81f, 0));
    floor = std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &floor_shape));
    floor->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    floor->setFriction(floor_friction);
    floor->setRestitution(floor_bounce);
    floor->setUserPointer(&owner_data);
    btVector3 inertia;
    box_shape.calculateLocalInertia(1, inertia);
    box = std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(1, nullptr, &box_shape, inertia));
    box->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.55f, 0)));
    box->setFriction(box_friction);
    box->setRestitution(box_bounce);
    box->setUserPointer(&owner_data);
    dynamics.addRigidBody(floor.get());
    dynamics.addRigidBody(box.get());
  }
  ~RawPair() {
    dynamics.removeRigidBody(box.get());
    dynamics.removeRigidBody(floor.get());
  }
  // The first contact point Bullet made between the two.
  const btManifoldPoint* touch() {
    for (int i = 0; i < 10; ++i) dynamics.stepSimulation(0.02f, 0);
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      if (m->getNumContacts() > 0) return &m->getContactPoint(0);
    }
    return nullptr;
  }
};

class BulletHooksTest : public ::testing::Test {
 protected:
  BulletHooksTest() {
    register_physics_components(registry);
    Log::set_echo(false);
  }
  ~BulletHooksTest() override { Log::set_echo(true); }

  // A layer world with a box on a floor, stepped until they touch; its first contact point.
  const btManifoldPoint* layer_touch(World& world, float floor_friction, float box_friction) {
    Object& floor = world.create_object("Floor");
    floor.set_position(Vec3(0, -0.5f, 0));
    auto* f = floor.add_component<BoxCollider>();
    f->size = Vec3(20, 1, 20);
    f->friction = floor_friction;
    Object& box = world.create_object("Box");
    box.set_position(Vec3(0, 0.55f, 0));
    box.add_component<BoxCollider>()->friction = box_friction;
    box.add_component<RigidBody>();
    for (int i = 0; i < 10; ++i) world.step_frame(0.02);
    btCollisionDispatcher& d =
        static_cast<btCollisionDispatcher&>(*PhysicsWorld::of(world).bullet().getDispatcher());
    for (int i = 0; i < d.getNumManifolds(); ++i) {
      btPersistentManifold* m = d.getManifoldByIndexInternal(i);
      if (m->getNumContacts() > 0) return &m->getContactPoint(0);
    }
    return nullptr;
  }

  Registry registry;
};

TEST_F(BulletHooksTest, RawWorldBesideALayerWorldCombinesMaterialsAsBulletDoes) {
  World layer(registry);
  const btManifoldPoint* ours = layer_touch(layer, 0.8f, 0.2f);
  ASSERT_NE(ours, nullptr);
  EXPECT_NEAR(ours->m_combinedFriction, 0.5f, 1e-5f);  // the layer's average

  // Made after the layer world, alive beside it.
  RawPair raw(0.8f, 0.2f, 0.5f, 0.4f);
  const btManifoldPoint* theirs = raw.touch();
  ASSERT_NE(theirs, nullptr);
  EXPECT_NEAR(theirs->m_combinedFriction, 0.16f, 1e-5f);  // Bullet's product
  EXPECT_NEAR(theirs->m_combinedRestitution, 0.2f, 1e-5f);
}

TEST_F(BulletHooksTest, SecondLayerWorldKeepsItsEventsApart) {
  World first(registry);
  World second(registry);
  ASSERT_NE(layer_touch(first, 0.6f, 0.6f), nullptr);
  const btManifoldPoint* p = layer_touch(second, 1.0f, 0.0f);
  ASSERT_NE(p, nullptr);
  EXPECT_NEAR(p->m_combinedFriction, 0.5f, 1e-5f);
}

int g_raw_started = 0;
void count_raw_start(btPersistentManifold* const&) {
  ++g_raw_started;
}
btScalar raw_min_friction(const btCollisionObject* a, const btCollisionObject* b) {
  return std::min(a->getFriction(), b->getFriction());
}

TEST_F(BulletHooksTest, HooksOfARawProgramKeepServingItAndComeBackWhenTheLastLayerWorldGoes) {
  const ContactStartedCallback started = gContactStartedCallback;
  const CalculateCombinedCallback friction = gCalculateCombinedFrictionCallback;
  gContactStartedCallback = count_raw_start;
  gCalculateCombinedFrictionCallback = raw_min_friction;
  g_raw_started = 0;
  {
    auto layer = std::make_unique<World>(registry);
    ASSERT_NE(layer_touch(*layer, 0.8f, 0.2f), nullptr);
    EXPECT_EQ(g_raw_started, 0);  // the layer's manifolds are the layer's business
    RawPair raw(0.8f, 0.2f, 0.0f, 0.0f);
    const btManifoldPoint* p = raw.touch();
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p->m_combinedFriction, 0.2f, 1e-5f);
    EXPECT_GE(g_raw_started, 1);
    layer.reset();
    EXPECT_EQ(gContactStartedCallback, count_raw_start);
    EXPECT_EQ(gCalculateCombinedFrictionCallback, raw_min_friction);
  }
  gContactStartedCallback = started;
  gCalculateCombinedFrictionCallback = friction;
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A floor wide enough for everything the tests below set aside and bring back.
void add_floor(World& world) {
  Object& floor = world.create_object("Floor");
  floor.set_position(Vec3(0, -0.5f, 0));
  floor.add_component<BoxCollider>()->size = Vec3(40, 1, 40);
}

// Bullet's allocations while the counter is on (they go through its own hook, not new).
int g_bullet_allocations = 0;
bool g_counting = false;
void* counting_alloc(size_t size) {
  if (g_counting) ++g_bullet_allocations;
  return std::malloc(size);
}
void counting_free(void* p) {
  std::free(p);
}

TEST(SetAside, BodiesSetAsideComeBackWithoutBulletAllocatingAndLeaveInOnePass) {
  Log::set_echo(false);
  // Under the layer's heap, which serves the world's requests from its reserve: what reaches
  // the system is counted here, what the heap serves by its own count.
  physics_detail::BulletHeap::set_system_allocator(counting_alloc, counting_free);
  {
    Registry registry;
    register_physics_components(registry);
    World world(registry);
    add_floor(world);
    std::vector<Object*> boxes;
    for (int i = 0; i < 200; ++i) {
      Object& o = world.create_object("Box");
      o.set_position(Vec3(static_cast<float>(i % 20) * 0.6f, 0.5f + 1.1f * (i / 20), 0));
      o.add_component<BoxCollider>();
      o.add_component<RigidBody>();
      boxes.push_back(&o);
    }
    for (int i = 0; i < 60; ++i) world.step_frame(0.02);
    // Out and back once, so that every pool Bullet keeps has seen this many.
    for (Object* o : boxes) o->set_active(false);
    world.step_frame(0.02);
    for (Object* o : boxes) o->set_active(true);
    world.step_frame(0.02);
    PhysicsWorld& physics = PhysicsWorld::of(world);
    for (Object* o : boxes) o->set_active(false);
    world.step_frame(0.02);
    EXPECT_EQ(physics.body_count(), 0u);
    EXPECT_EQ(physics.bullet().getBroadphase()->getOverlappingPairCache()->getNumOverlappingPairs(),
              0);
    g_bullet_allocations = 0;
    const uint64_t served_before = physics_detail::BulletHeap::stats().requests;
    g_counting = true;
    for (Object* o : boxes) o->set_active(true);
    physics.flush();
    g_counting = false;
    EXPECT_EQ(g_bullet_allocations, 0) << "200 bodies back in the world";
    EXPECT_EQ(physics_detail::BulletHeap::stats().requests, served_before);
    EXPECT_EQ(physics.body_count(), 200u);
    // Back where they were, they pair again.
    world.step_frame(0.02);
    EXPECT_GT(physics.bullet().getBroadphase()->getOverlappingPairCache()->getNumOverlappingPairs(),
              100);
  }
  physics_detail::BulletHeap::set_system_allocator(nullptr, nullptr);
  Log::set_echo(true);
}

// What the broadphase must hold once pairs are settled: every two proxies in its trees whose
// leaves overlap and whose filters let them meet, once each, and nothing set aside. Pairs that
// stopped overlapping may linger until the step cleans them, as in Bullet.
void expect_settled_pairs(btDiscreteDynamicsWorld& bullet, const std::string& when, int at_least) {
  btOverlappingPairCache* cache = bullet.getBroadphase()->getOverlappingPairCache();
  std::set<std::pair<const void*, const void*>> held;
  const btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i) {
    const auto* a = pairs[i].m_pProxy0;
    const auto* b = pairs[i].m_pProxy1;
    EXPECT_TRUE(held.emplace(std::min<const void*>(a, b), std::max<const void*>(a, b)).second)
        << when << ": a pair held twice";
    EXPECT_NE(a->m_collisionFilterMask, 0) << when << ": a pair of something set aside";
    EXPECT_NE(b->m_collisionFilterMask, 0) << when << ": a pair of something set aside";
  }
  const btCollisionObjectArray& objects = bullet.getCollisionObjectArray();
  int expected = 0;
  for (int i = 0; i < objects.size(); ++i) {
    for (int j = i + 1; j < objects.size(); ++j) {
      auto* a = static_cast<btDbvtProxy*>(objects[i]->getBroadphaseHandle());
      auto* b = static_cast<btDbvtProxy*>(objects[j]->getBroadphaseHandle());
      if (!Intersect(a->leaf->volume, b->leaf->volume) || !cache->needsBroadphaseCollision(a, b)) {
        continue;
      }
      ++expected;
      EXPECT_TRUE(held.count({std::min<const void*>(a, b), std::max<const void*>(a, b)}))
          << when << ": objects " << i << " and " << j << " overlap without a pair";
    }
  }
  EXPECT_GE(expected, at_least) << when;
}

// A prop broken in place: its pieces, set aside since load, come back inside it in the frame it
// leaves, one by one as a break brings them. Their pairs are found once that frame's work is
// done: with each other and the floor, never with the prop. Pieces under the prop's object come
// back beside its leaf in the tree, and find their pairs together; pieces of their own, each
// alone.
TEST(SetAside, PiecesComingBackWhereTheirPropLeavesPairWithEachOtherOnceAndNotWithIt) {
  Log::set_echo(false);
  for (const bool under_prop : {false, true}) {
    SCOPED_TRACE(under_prop ? "pieces under the prop's object" : "pieces of their own");
    Registry registry;
    register_physics_components(registry);
    World world(registry);
    add_floor(world);
    Object& prop = world.create_object("Prop");
    prop.set_position(Vec3(0, 0.5f, 0));
    auto* prop_collider = prop.add_component<BoxCollider>();
    prop_collider->size = Vec3(1, 1, 1);
    auto* prop_body = prop.add_component<RigidBody>();
    // The prop leaves as a broken one does: its object goes, or, when its pieces hang under
    // it, its body and collider do.
    auto prop_present = [&](bool present) {
      if (under_prop) {
        prop_body->set_enabled(present);
        prop_collider->set_enabled(present);
      } else {
        prop.set_active(present);
      }
    };
    std::vector<Object*> pieces;
    for (int i = 0; i < 27; ++i) {
      Object& o = world.create_object("Piece", under_prop ? &prop : nullptr);
      o.set_position(Vec3(0.33f * (i % 3 - 1), 0.17f + 0.33f * (i / 9), 0.33f * (i / 3 % 3 - 1)));
      o.add_component<BoxCollider>()->size = Vec3(0.32f, 0.32f, 0.32f);
      o.add_component<RigidBody>();
      pieces.push_back(&o);
    }
    // The pieces in the world once, then set aside, as a pool readies them at load.
    world.step_frame(0.02);
    for (Object* o : pieces) o->set_active(false);
    world.step_frame(0.02);
    PhysicsWorld& physics = PhysicsWorld::of(world);
    btDiscreteDynamicsWorld& bullet = physics.bullet();

    struct Case {
      const char* what;
      double frame;  // long enough for a physics step, or not
      bool reshape;  // one piece turned kinematic in the same frame: Bullet removes and adds it
    };
    const Case cases[] = {
        {"a frame that steps", 0.02, false},
        {"a frame too short to step", 0.001, false},
        {"a piece made kinematic as it comes back", 0.02, true},
    };
    for (const Case& c : cases) {
      for (Object* o : pieces) {
        o->set_active(true);
        o->get_component<RigidBody>()->set_velocity(Vec3(0, 0, 0));
      }
      if (c.reshape) {
        pieces[13]->get_component<RigidBody>()->set_kinematic(true);
        physics.flush();
      }
      prop_present(false);
      world.step_frame(c.frame);
      // The pieces touch their neighbours and the lowest ones the floor: dozens of pairs.
      expect_settled_pairs(bullet, c.what, 40);
      // And back to where the case began.
      if (c.reshape) pieces[13]->get_component<RigidBody>()->set_kinematic(false);
      for (Object* o : pieces) o->set_active(false);
      prop_present(true);
      world.step_frame(0.02);
      expect_settled_pairs(bullet, std::string(c.what) + ", undone", 1);
    }
  }
  Log::set_echo(true);
}

}  // namespace
}  // namespace engine
