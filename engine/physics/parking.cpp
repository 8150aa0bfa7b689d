#include "engine/physics/parking.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <algorithm>
#include <new>

#include "engine/physics/broadphase.h"
#include "engine/physics/islands.h"
#include "engine/physics/pair_cache.h"
#include "engine/physics/sleeping.h"
#include "engine/physics/tree_query.h"

namespace engine::physics_detail {
namespace {

// The filter group of a proxy whose pairs are still to be removed. With a mask of zero nothing
// pairs with it, and no query (they all test masks) sees it.
constexpr int kSetAsideGroup = 1 << 30;

int index_of(const btDbvtNode* node) {
  return node->parent->childs[1] == node ? 1 : 0;
}

// What Bullet's tree does to remove a leaf, except that the internal node freed above it is
// handed back instead of deleted.
btDbvtNode* detach_leaf(btDbvt& tree, btDbvtNode* leaf) {
  --tree.m_leaves;
  if (leaf == tree.m_root) {
    tree.m_root = nullptr;
    return nullptr;
  }
  btDbvtNode* parent = leaf->parent;
  btDbvtNode* prev = parent->parent;
  btDbvtNode* sibling = parent->childs[1 - index_of(leaf)];
  if (prev) {
    prev->childs[index_of(parent)] = sibling;
    sibling->parent = prev;
    while (prev) {
      const btDbvtVolume before = prev->volume;
      Merge(prev->childs[0]->volume, prev->childs[1]->volume, prev->volume);
      if (!NotEqual(before, prev->volume)) break;
      prev = prev->parent;
    }
  } else {
    tree.m_root = sibling;
    sibling->parent = nullptr;
  }
  leaf->parent = nullptr;
  return parent;
}

// What Bullet's tree does to insert a leaf, with the internal node it needs given: beside the
// leaf found going down from the root towards it, or beside `near` when given. True when the
// node was used (an empty tree takes the leaf alone).
bool attach_leaf(btDbvt& tree, btDbvtNode* leaf, btDbvtNode* node, btDbvtNode* near = nullptr) {
  ++tree.m_leaves;
  if (!tree.m_root) {
    tree.m_root = leaf;
    leaf->parent = nullptr;
    return false;
  }
  btDbvtNode* root = near ? near : tree.m_root;
  while (!root->isleaf()) {
    root = root->childs[Select(leaf->volume, root->childs[0]->volume, root->childs[1]->volume)];
  }
  btDbvtNode* prev = root->parent;
  const int slot = prev ? index_of(root) : 0;
  node->parent = prev;
  Merge(leaf->volume, root->volume, node->volume);
  node->childs[0] = root;
  node->childs[1] = leaf;
  root->parent = node;
  leaf->parent = node;
  if (!prev) {
    tree.m_root = node;
    return true;
  }
  prev->childs[slot] = node;
  do {
    if (prev->volume.Contain(node->volume)) break;
    Merge(prev->childs[0]->volume, prev->childs[1]->volume, prev->volume);
    node = prev;
  } while ((prev = node->parent) != nullptr);
  return true;
}

}  // namespace

ParkingWorld::ParkingWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                           btConstraintSolver* solver, btCollisionConfiguration* configuration)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration) {
  // Bullet's world made its own island manager and frees whatever it holds when it goes.
  m_islandManager->~btSimulationIslandManager();
  btAlignedFree(m_islandManager);
  m_islandManager = new (btAlignedAlloc(sizeof(ContactIslands), 16)) ContactIslands();
  // Deep enough for the walks of a tree of many thousands of leaves, from the layer's heap as
  // the world itself is.
  stack_.resize(128);
}

LayerBroadphase& ParkingWorld::dbvt() {
  return *static_cast<LayerBroadphase*>(getBroadphase());
}

ParkingWorld::~ParkingWorld() {
  for (btDbvtNode* node : loose_nodes_) btAlignedFree(node);
}

void ParkingWorld::reserve(size_t objects) {
  if (loose_nodes_.capacity() < 8) loose_nodes_.reserve(8);
  if (pending_.capacity() < objects) pending_.reserve(objects);
  if (cleans_.capacity() < objects) cleans_.reserve(objects);
  if (returning_.capacity() < objects) returning_.reserve(objects);
  for (std::vector<const btDbvtNode*>& found : candidates_) {
    if (found.capacity() < objects) found.reserve(objects);
  }
  const size_t ids = static_cast<size_t>(dbvt().m_gid) + 1;
  if (turns_.size() < ids + objects) turns_.resize(ids + objects, 0);
}

btDbvtNode* ParkingWorld::park(btCollisionObject& object) {
  auto* proxy = static_cast<btDbvtProxy*>(object.getBroadphaseHandle());
  btDbvtBroadphase& bp = dbvt();
  const bool fixed = proxy->stage == btDbvtBroadphase::STAGECOUNT;
  btDbvtNode* spare = detach_leaf(bp.m_sets[fixed ? 1 : 0], proxy->leaf);
  // Off the lists of proxies the broadphase moves between its two trees as they rest.
  stage_list_remove(proxy, bp.m_stageRoots[proxy->stage]);
  bp.m_needcleanup = true;
  proxy->m_collisionFilterGroup = kSetAsideGroup;
  proxy->m_collisionFilterMask = 0;
  pending_.push_back(proxy);

  btRigidBody* body = btRigidBody::upcast(&object);
  if (body && !body->isStaticObject()) bodies_to_drop_ = true;
  const int i = object.getWorldArrayIndex();
  if (i >= 0 && i < m_collisionObjects.size() && m_collisionObjects[i] == &object) {
    m_collisionObjects.swap(i, m_collisionObjects.size() - 1);
    m_collisionObjects.pop_back();
    if (i < m_collisionObjects.size()) m_collisionObjects[i]->setWorldArrayIndex(i);
  } else {
    m_collisionObjects.remove(&object);
  }
  object.setWorldArrayIndex(-1);
  return spare;
}

void ParkingWorld::unpark(btCollisionObject& object, btDbvtNode* spare, int group, int mask,
                          const btCollisionObject* near) {
  auto* proxy = static_cast<btDbvtProxy*>(object.getBroadphaseHandle());
  // Set aside and back before its old pairs went: they go first.
  if (proxy->m_collisionFilterGroup & kSetAsideGroup) settle_pairs();
  LayerBroadphase& bp = dbvt();
  // A leaf that was its tree's last has no node of its own: one left over by a leaf that came
  // back to an empty tree serves.
  if (!spare && !loose_nodes_.empty()) {
    spare = loose_nodes_.back();
    loose_nodes_.pop_back();
  }
  if (!spare) spare = new (btAlignedAlloc(sizeof(btDbvtNode), 16)) btDbvtNode();
  // The leaf goes back in where the object is now, so that the broadphase has no reason to move
  // it again and look for its pairs a second time.
  bp.place_detached_leaf(*this, object);
  // Beside the leaf of what it comes back inside (a piece in the prop it broke from), when that
  // moves with the others and overlaps it: no walk down the tree, and the refit above stops at
  // once, the new leaf lying within the old.
  btDbvtNode* beside = nullptr;
  if (near && near->getBroadphaseHandle()) {
    const auto* other = static_cast<const btDbvtProxy*>(near->getBroadphaseHandle());
    if (other->stage != btDbvtBroadphase::STAGECOUNT && other->m_collisionFilterMask != 0 &&
        other->leaf && Intersect(other->leaf->volume, proxy->leaf->volume)) {
      beside = other->leaf;
    }
  }
  if (!attach_leaf(bp.m_sets[0], proxy->leaf, spare, beside)) loose_nodes_.push_back(spare);
  proxy->stage = bp.m_stageCurrent;
  stage_list_append(proxy, bp.m_stageRoots[bp.m_stageCurrent]);

  object.setWorldArrayIndex(m_collisionObjects.size());
  m_collisionObjects.push_back(&object);
  if (btRigidBody* body = btRigidBody::upcast(&object)) {
    if (!body->isStaticObject()) m_nonStaticRigidBodies.push_back(body);
    if (!body->isStaticOrKinematicObject() && !(body->getFlags() & BT_DISABLE_WORLD_GRAVITY)) {
      body->setGravity(m_gravity);
    }
  }
  proxy->m_collisionFilterGroup = group;
  proxy->m_collisionFilterMask = mask;
  // Pieces placed beside the same leaf came back inside the same prop.
  returning_.push_back({proxy, beside});
}

void ParkingWorld::find_returning_pairs() {
  LayerBroadphase& bp = dbvt();
  // The first turn of each proxy that came back (twice when it was set aside and back again),
  // plus one, by the proxy's id; zero for every other proxy.
  if (turns_.size() <= static_cast<size_t>(bp.m_gid)) turns_.resize(bp.m_gid + 1, 0);
  for (size_t i = 0; i < returning_.size(); ++i) {
    uint32_t& turn = turns_[returning_[i].proxy->m_uniqueId];
    if (turn == 0) turn = static_cast<uint32_t>(i + 1);
  }
  // Set aside again since (or meeting nothing at all): no pairs.
  auto finds = [&](size_t i) {
    const btBroadphaseProxy* proxy = returning_[i].proxy;
    return turns_[proxy->m_uniqueId] == i + 1 && proxy->m_collisionFilterMask != 0;
  };
  auto volume_of = [&](size_t i) -> const btDbvtVolume& {
    return static_cast<btDbvtProxy*>(returning_[i].proxy)->leaf->volume;
  };
  btOverlappingPairCache* cache = bp.getOverlappingPairCache();
  // The pieces of one prop come back one after another, inside it: the trees are walked once
  // for the bounds of them all, and each piece's leaves are picked from what that walk found.
  // Every leaf under a node lies within the node's bounds, so a leaf overlapping a piece is
  // among them, and the walk finds the leaves in the tree's order, which the picking keeps:
  // each piece adds the very pairs, in the very order, of a walk of its own.
  constexpr size_t kMostInGroup = 32;
  size_t begin = 0;
  while (begin < returning_.size()) {
    const void* key = returning_[begin].near;
    size_t end = begin + 1;
    while (key && end < returning_.size() && end - begin < kMostInGroup &&
           returning_[end].near == key) {
      ++end;
    }
    btDbvtVolume all;
    bool any = false;
    for (size_t i = begin; i < end; ++i) {
      if (!finds(i)) continue;
      if (any) {
        Merge(all, volume_of(i), all);
      } else {
        all = volume_of(i);
        any = true;
      }
    }
    if (any) {
      for (int s = 0; s < 2; ++s) {
        candidates_[s].clear();
        for_each_leaf_overlapping(bp.m_sets[s].m_root, all, stack_,
                                  [&](const btDbvtNode* leaf) { candidates_[s].push_back(leaf); });
      }
      for (size_t i = begin; i < end; ++i) {
        if (!finds(i)) continue;
        btBroadphaseProxy* proxy = returning_[i].proxy;
        const btDbvtVolume& volume = volume_of(i);
        const __m128 lo = _mm_loadu_ps(&volume.Mins().x());
        const __m128 hi = _mm_loadu_ps(&volume.Maxs().x());
        for (const std::vector<const btDbvtNode*>& found : candidates_) {
          for (const btDbvtNode* leaf : found) {
            if (!bounds_overlap(leaf->volume, lo, hi)) continue;
            auto* other = static_cast<btBroadphaseProxy*>(leaf->data);
            // A pair of two that came back is found by the later one, as when each found its
            // pairs on coming back. Bullet may have made some of these pairs since (a body
            // moved or added meets what is in the tree): adding looks for the pair first.
            if (other == proxy || turns_[other->m_uniqueId] > i + 1) continue;
            cache->addOverlappingPair(proxy, other);
          }
        }
      }
    }
    begin = end;
  }
  for (const Returning& r : returning_) turns_[r.proxy->m_uniqueId] = 0;
  returning_.clear();
}

void ParkingWorld::removeRigidBody(btRigidBody* body) {
  if (!returning_.empty()) find_returning_pairs();
  btDiscreteDynamicsWorld::removeRigidBody(body);
}

void ParkingWorld::removeCollisionObject(btCollisionObject* object) {
  if (!returning_.empty()) find_returning_pairs();
  btDiscreteDynamicsWorld::removeCollisionObject(object);
}

void ParkingWorld::updateActivationState(btScalar step) {
  update_activation_state(m_nonStaticRigidBodies, step);
}

void ParkingWorld::predictUnconstraintMotion(btScalar step) {
  // A body asleep has zero velocities (the sleep sets them every step), so Bullet's prediction
  // would only put its rotation, normalised again, into its interpolated placement. That
  // placement is read for bounds and motion states of awake bodies only, and a body woken
  // before a step is predicted in that step; one woken within a step gets its placement from
  // the integration, which predicts afresh.
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->isStaticOrKinematicObject() || !body->isActive()) continue;
    body->applyDamping(step);
    body->predictIntegratedTransform(step, body->getInterpolationWorldTransform());
  }
}

bool ParkingWorld::pairs_settled(const btCollisionObject& object) const {
  const btBroadphaseProxy* proxy = object.getBroadphaseHandle();
  return !proxy || !(proxy->m_collisionFilterGroup & kSetAsideGroup);
}

void ParkingWorld::forget(btCollisionObject& object, btDbvtNode* spare) {
  auto* proxy = static_cast<btDbvtProxy*>(object.getBroadphaseHandle());
  if (!proxy) return;
  // Set aside again before its pairs were found, it may still be listed as coming back.
  if (!returning_.empty()) find_returning_pairs();
  btAlignedFree(proxy->leaf);
  btAlignedFree(spare);
  proxy->~btDbvtProxy();
  btAlignedFree(proxy);
  object.setBroadphaseHandle(nullptr);
}

void ParkingWorld::clean_later(btBroadphaseProxy* proxy) {
  if (proxy) cleans_.push_back(proxy);
}

bool ParkingWorld::settle_pairs() {
  const bool removals = !pending_.empty() || !cleans_.empty();
  const bool returns = !returning_.empty();
  if (removals) remove_set_aside_pairs();
  if (returns) find_returning_pairs();
  return removals || returns;
}

void ParkingWorld::remove_set_aside_pairs() {
  std::sort(cleans_.begin(), cleans_.end());
  cleans_.erase(std::unique(cleans_.begin(), cleans_.end()), cleans_.end());
  struct Pass : btOverlapCallback {
    const std::vector<btBroadphaseProxy*>* cleans = nullptr;
    btOverlappingPairCache* cache = nullptr;
    btDispatcher* dispatcher = nullptr;
    bool processOverlap(btBroadphasePair& pair) override {
      if ((pair.m_pProxy0->m_collisionFilterGroup | pair.m_pProxy1->m_collisionFilterGroup) &
          kSetAsideGroup) {
        return true;  // removed, its manifold back to the pool
      }
      if (!cleans->empty() &&
          (std::binary_search(cleans->begin(), cleans->end(), pair.m_pProxy0) ||
           std::binary_search(cleans->begin(), cleans->end(), pair.m_pProxy1))) {
        cache->cleanOverlappingPair(pair, dispatcher);
      }
      return false;
    }
  } pass;
  pass.cleans = &cleans_;
  pass.cache = getBroadphase()->getOverlappingPairCache();
  pass.dispatcher = getDispatcher();
  static_cast<LayerPairCache*>(pass.cache)->remove_pairs(pass, getDispatcher());
  if (bodies_to_drop_) {
    // Bullet's own removal searches this list once for every body; one pass does them all.
    int kept = 0;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* body = m_nonStaticRigidBodies[i];
      const btBroadphaseProxy* proxy = body->getBroadphaseHandle();
      if (proxy && (proxy->m_collisionFilterGroup & kSetAsideGroup)) continue;
      m_nonStaticRigidBodies[kept++] = body;
    }
    m_nonStaticRigidBodies.resize(kept);
    bodies_to_drop_ = false;
  }
  for (btBroadphaseProxy* proxy : pending_) proxy->m_collisionFilterGroup = 0;
  pending_.clear();
  cleans_.clear();
}

}  // namespace engine::physics_detail
