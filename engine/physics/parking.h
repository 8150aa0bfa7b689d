#pragma once

// Setting Bullet objects aside and bringing them back, by the thousand in a frame, at a cost that
// does not grow with the number of pairs Bullet holds.
//
// Bullet frees an object's broadphase proxy and its tree nodes on every removal, makes them again
// on every add, and walks its whole pair table once for each object removed. Pooled pieces leave
// and come back in bulk when props break, so the world here keeps what Bullet would free:
// - A parked object is out of the simulation, of pairs and of every query, and its proxy's leaf
//   is out of the broadphase tree, kept with the tree node above it for when it comes back.
// - The pairs of every object parked since the last settle are removed in one pass over the
//   pair table (settle_pairs), which the physics world runs before Bullet next reads the table;
//   until then the proxy pairs with nothing (its filter group and mask say so).
// - An object brought back finds its pairs at that settle too, not at once. A broken piece's
//   pieces come back where it stands, before it leaves: found at once, their pairs with it (and
//   with the other pieces breaking in the same frame) were more than half of all the pairs a
//   break made, each added only to be removed again at the settle. The pieces that came back
//   inside one prop share one walk of the trees for their pairs.
// - Forgetting a parked object whose pairs are settled frees its proxy and nodes without a walk.

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <vector>

namespace engine::physics_detail {

class LayerBroadphase;

class ParkingWorld final : public btDiscreteDynamicsWorld {
 public:
  // Its islands are joined by contacts only (engine/physics/islands.h).
  ParkingWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
               btConstraintSolver* solver, btCollisionConfiguration* configuration);
  ~ParkingWorld() override;

  // Room for this many objects set aside between two settles without growing a list.
  void reserve(size_t objects);

  // Takes an object in the world out of it. The tree node freed above its leaf is handed back
  // for unpark (null when the leaf was the tree's only one).
  btDbvtNode* park(btCollisionObject& object);
  // Puts a parked object back, its placement and shape set first; `spare` is what park handed
  // out (consumed when not null). Its pairs are found at the next settle, where it is then.
  // `near`, an object in the world it comes back inside, is where its leaf goes in the tree.
  void unpark(btCollisionObject& object, btDbvtNode* spare, int group, int mask,
              const btCollisionObject* near = nullptr);
  // Frees a parked object's proxy and nodes; Bullet forgets the object. Its pairs must be
  // settled (settle_pairs, or pairs_settled says so).
  void forget(btCollisionObject& object, btDbvtNode* spare);
  bool pairs_settled(const btCollisionObject& object) const;

  // The pairs of a proxy whose shape changed are cleaned (their algorithms made again) at the
  // next settle, with the removals.
  void clean_later(btBroadphaseProxy* proxy);
  // One pass over the pair table for everything parked or reshaped since the last, then the
  // pairs of everything brought back since. True when there was anything to do.
  bool settle_pairs();

  // Bullet frees the proxy of what it removes: the pairs of what came back are found first.
  void removeRigidBody(btRigidBody* body) override;
  void removeCollisionObject(btCollisionObject* object) override;

  // A swept body (RigidBody::continuous) is stopped where it meets something and touches it at
  // the next step, which reports the contact with the speed it came at. Bullet's predictive
  // contacts would instead slow it in the step it is swept, out of sight of the contact reports,
  // so that a shot would reach its target with hardly any speed left.
  void createPredictiveContacts(btScalar) override { releasePredictiveContacts(); }

  // The rigid bodies that can move, those set aside since the last settle still among them.
  const btAlignedObjectArray<btRigidBody*>& moving_bodies() const { return m_nonStaticRigidBodies; }

  // Each layer body falls asleep after a slow time of its own (engine/physics/sleeping.h).
  void updateActivationState(btScalar step) override;
  // Bullet's prediction of each moving body's placement, left out for bodies asleep: a heap at
  // rest is mostly such bodies, and nothing reads their prediction before they wake.
  void predictUnconstraintMotion(btScalar step) override;

 private:
  LayerBroadphase& dbvt();
  // The pairs of everything parked since the last settle removed, those of everything
  // reshaped cleaned, in one pass over the pair table.
  void remove_set_aside_pairs();
  // The pairs of the proxies brought back since the last settle, found in the order they came.
  void find_returning_pairs();

  std::vector<btBroadphaseProxy*> pending_;
  std::vector<btBroadphaseProxy*> cleans_;
  struct Returning {
    btBroadphaseProxy* proxy;
    const void* near;  // what it came back beside, to tell a prop's pieces; null for none
  };
  std::vector<Returning> returning_;
  // While the pairs of returning_ are found: the leaves of each tree that a prop's pieces may
  // meet.
  std::vector<const btDbvtNode*> candidates_[2];
  // By proxy id, while the pairs of returning_ are found: where the proxy first came in it,
  // plus one; zero for a proxy not there.
  std::vector<uint32_t> turns_;
  btNodeStack stack_;
  std::vector<btDbvtNode*> loose_nodes_;  // tree nodes no leaf needed when it came back
  bool bodies_to_drop_ = false;           // parked rigid bodies still listed as non-static
};

}  // namespace engine::physics_detail
