// The layer's heap for Bullet: what it serves inside the layer, what it leaves to the system
// outside it, and where freed blocks go.

#include "engine/physics/bullet_allocator.h"

#include <LinearMath/btAlignedAllocator.h>
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace engine::physics_detail {
namespace {

int g_system_allocations = 0;
int g_system_frees = 0;
void* counting_alloc(size_t size) {
  ++g_system_allocations;
  return std::malloc(size);
}
void counting_free(void* p) {
  if (p) ++g_system_frees;
  std::free(p);
}

class BulletHeapTest : public ::testing::Test {
 protected:
  BulletHeapTest() {
    BulletHeap::set_system_allocator(counting_alloc, counting_free);
    BulletHeap::install();
    BulletHeap::keep_in_reserve(1 << 20);
    g_system_allocations = 0;
    g_system_frees = 0;
  }
  ~BulletHeapTest() override { BulletHeap::set_system_allocator(nullptr, nullptr); }
};

TEST_F(BulletHeapTest, ABlockFreedIsServedAgainAndNothingInsideReachesTheSystem) {
  const LayerAllocations layer;
  const uint64_t served = BulletHeap::stats().requests;
  void* a = btAlignedAlloc(100, 16);
  void* b = btAlignedAlloc(100, 16);
  ASSERT_NE(a, b);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
  btAlignedFree(a);
  EXPECT_EQ(btAlignedAlloc(100, 16), a) << "the freed block of that size comes back";
  // Another size class cuts a block of its own.
  void* big = btAlignedAlloc(5000, 16);
  EXPECT_NE(big, a);
  btAlignedFree(big);
  btAlignedFree(a);
  btAlignedFree(b);
  EXPECT_EQ(BulletHeap::stats().requests, served + 4);
  EXPECT_EQ(g_system_allocations, 0);
  EXPECT_EQ(g_system_frees, 0);
}

TEST_F(BulletHeapTest, ScopesNestAndOutsideThemTheSystemServes) {
  const uint64_t served = BulletHeap::stats().requests;
  void* outside = nullptr;
  void* inner = nullptr;
  void* after_inner = nullptr;
  {
    const LayerAllocations outer;
    {
      const LayerAllocations nested;
      inner = btAlignedAlloc(64, 16);
    }
    after_inner = btAlignedAlloc(64, 16);  // the outer scope still holds
  }
  outside = btAlignedAlloc(64, 16);
  EXPECT_EQ(BulletHeap::stats().requests, served + 2);
  EXPECT_EQ(g_system_allocations, 1);
  // Each goes back where it came from, whether a scope is open now or not.
  {
    const LayerAllocations layer;
    btAlignedFree(outside);
  }
  EXPECT_EQ(g_system_frees, 1);
  const size_t in_use = BulletHeap::stats().in_use;
  btAlignedFree(inner);
  btAlignedFree(after_inner);
  EXPECT_EQ(g_system_frees, 1) << "blocks of the heap freed after their scope closed";
  EXPECT_LT(BulletHeap::stats().in_use, in_use);
  const LayerAllocations layer;
  void* again = btAlignedAlloc(64, 16);
  EXPECT_TRUE(again == inner || again == after_inner) << "and they are served again";
  btAlignedFree(again);
}

// Boxes on a floor, in a raw Bullet world made and stepped beside the layer's world.
struct RawWorld {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
  std::vector<std::unique_ptr<btDefaultMotionState>> states;
  std::vector<std::unique_ptr<btRigidBody>> bodies;

  RawWorld() {
    for (int i = 0; i < 50; ++i) {
      btTransform at;
      at.setIdentity();
      at.setOrigin(btVector3(0, 0.5f + 1.1f * i, 0));
      btVector3 inertia;
      box.calculateLocalInertia(1.0f, inertia);
      states.push_back(std::make_unique<btDefaultMotionState>(at));
      bodies.push_back(std::make_unique<btRigidBody>(1.0f, states.back().get(), &box, inertia));
      world.addRigidBody(bodies.back().get());
    }
  }
  ~RawWorld() {
    for (auto& b : bodies) world.removeRigidBody(b.get());
  }
};

TEST_F(BulletHeapTest, AWorldOutsideTheLayerKeepsTheAllocatorSetBefore) {
  // One world made and stepped inside the layer's scope, as the physics world does, beside one
  // made and stepped outside it.
  std::unique_ptr<RawWorld> layer;
  const uint64_t system_blocks = BulletHeap::stats().system_blocks;
  {
    const LayerAllocations scope;
    layer = std::make_unique<RawWorld>();
  }
  // Its contact pools, too large for a block, are the system's.
  const uint64_t oversized = BulletHeap::stats().system_blocks - system_blocks;
  const uint64_t served = BulletHeap::stats().requests;
  g_system_allocations = 0;
  auto raw = std::make_unique<RawWorld>();
  for (int i = 0; i < 30; ++i) {
    raw->world.stepSimulation(0.02f, 0);
    const LayerAllocations scope;
    layer->world.stepSimulation(0.02f, 0);
  }
  const int raw_allocations = g_system_allocations;
  EXPECT_GT(raw_allocations, 50) << "the outside world's bodies, shapes and arrays";
  EXPECT_GT(BulletHeap::stats().requests, served) << "the inside world's steps are served";

  // The inside world alone reaches the system no more.
  g_system_allocations = 0;
  for (int i = 0; i < 30; ++i) {
    const LayerAllocations scope;
    layer->world.stepSimulation(0.02f, 0);
  }
  EXPECT_EQ(g_system_allocations, 0);

  // Torn down outside any scope, in either order, each block goes back where it came from (the
  // sanitizer build would call a block freed into the wrong heap).
  g_system_frees = 0;
  const size_t in_use = BulletHeap::stats().in_use;
  layer.reset();
  EXPECT_EQ(static_cast<uint64_t>(g_system_frees), oversized)
      << "the inside world's blocks go back to the heap";
  EXPECT_LT(BulletHeap::stats().in_use, in_use);
  raw.reset();
  EXPECT_GE(g_system_frees, raw_allocations / 2);
}

TEST_F(BulletHeapTest, ARawWorldBesideAPhysicsWorldReachesTheSystemAndTheLayerDoesNot) {
  Log::set_echo(false);
  Registry registry;
  register_physics_components(registry);
  // Contact pools small enough for the heap's blocks (larger ones go to the system whole).
  const int pool_size = PhysicsWorld::contact_pool_size();
  PhysicsWorld::set_contact_pool_size(1024);
  auto layer = std::make_unique<World>(registry);
  for (int i = 0; i < 50; ++i) {
    Object& o = layer->create_object("Box");
    o.set_position(Vec3(0, 0.5f + 1.1f * i, 0));
    o.add_component<BoxCollider>();
    o.add_component<RigidBody>();
  }
  layer->step_frame(0.02);
  g_system_allocations = 0;
  auto raw = std::make_unique<RawWorld>();
  for (int i = 0; i < 30; ++i) {
    raw->world.stepSimulation(0.02f, 0);
    layer->step_frame(0.02);
  }
  const int raw_allocations = g_system_allocations;
  EXPECT_GT(raw_allocations, 50);
  g_system_allocations = 0;
  for (int i = 0; i < 30; ++i) layer->step_frame(0.02);
  EXPECT_EQ(g_system_allocations, 0) << "the layer's steps are served by the heap";
  g_system_frees = 0;
  layer.reset();
  EXPECT_EQ(g_system_frees, 0) << "the layer's blocks go back to the heap";
  raw.reset();
  EXPECT_GE(g_system_frees, raw_allocations / 2);
  PhysicsWorld::set_contact_pool_size(pool_size);
  Log::set_echo(true);
}

}  // namespace
}  // namespace engine::physics_detail
