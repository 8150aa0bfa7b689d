/*
 * Decides which pieces of a breakable prop stay up, fall together or come loose when it is struck.
 * Prepare checks the content, fills the graph with strengths and builds the island bodies; until
 * it has finished, blows do nothing. WholeBroken acts first and once, after which PieceHit and
 * Explode take over. Each of the three stores a push, damages or breaks bonds, then has Settle
 * split the group and hand its parts to Loosen or FormIsland. Group numbers in the graph tie this
 * together: kStanding, kLoose, or an island's slot plus one.
 */
#include "destruction/control/structure_bonds.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "destruction/control/fps_controller_singleton.h"
#include "destruction/control/physics_controller.h"
#include "destruction/pieces/physics_controller_child.h"
#include "destruction/pieces/physics_controller_master.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"

namespace destruction {

void StructureBonds::describe(engine::TypeBuilder<StructureBonds>& t) {
  t.field("bondPieceA", &StructureBonds::bondPieceA)
      .at_least(0)
      .field("bondPieceB", &StructureBonds::bondPieceB)
      .at_least(0)
      .field("bondArea", &StructureBonds::bondArea)
      .above(0)
      .field("anchorPieces", &StructureBonds::anchorPieces)
      .at_least(0)
      .field("anchorArea", &StructureBonds::anchorArea)
      .above(0)
      .field("bondStrength", &StructureBonds::bondStrength)
      .above(0)
      .field("impactReach", &StructureBonds::impactReach)
      .above(0)
      .field("explosionReach", &StructureBonds::explosionReach)
      .above(0)
      .field("explosionDamage", &StructureBonds::explosionDamage)
      .at_least(0)
      .field("looseSpeed", &StructureBonds::looseSpeed)
      .at_least(0)
      .field("_piecesStanding", &StructureBonds::_piecesStanding)
      .field("_piecesFalling", &StructureBonds::_piecesFalling)
      .field("_piecesLoose", &StructureBonds::_piecesLoose)
      .field("_islandsFalling", &StructureBonds::_islandsFalling)
      .field("islandBodies", &StructureBonds::islandBodies)
      .range(0, kMostIslands);
}

// --- load ------------------------------------------------------------------------------------

void StructureBonds::Fault(const std::string& what) {
  world().report_content_error("object \"" + object().name() + "\": StructureBonds." + what);
}

// Runs before anything is built, because Prepare and the graph use these numbers as array indices
// without testing them. It stops at the first fault, so one bad prop gives one report.
bool StructureBonds::Check(const PhysicsController& controller) {
  const int pieces = static_cast<int>(controller.breakableChunks_DL1.size());
  const auto count = [](size_t n) { return std::to_string(n); };
  if (bondPieceB.size() != bondPieceA.size() || bondArea.size() != bondPieceA.size()) {
    Fault("bondPieceA, bondPieceB and bondArea: " + count(bondPieceA.size()) + ", " +
          count(bondPieceB.size()) + " and " + count(bondArea.size()) +
          " entries; each bond needs its two pieces and its area");
    return false;
  }
  if (anchorArea.size() != anchorPieces.size()) {
    Fault("anchorPieces and anchorArea: " + count(anchorPieces.size()) + " and " +
          count(anchorArea.size()) + " entries; each anchor needs its piece and its area");
    return false;
  }
  const std::string range = "the prop has " + std::to_string(pieces) +
                            " level-1 pieces (breakableChunks_DL1), numbered from 0";
  // Tests the upper end only: with 4 pieces, 3 passes and 4 is reported. The lower end rests on
  // the bound declared in describe.
  auto names_a_piece = [&](const char* list, size_t i, int piece) {
    if (piece < pieces) return true;
    Fault(std::string(list) + "[" + std::to_string(i) + "]: " + std::to_string(piece) +
          " names no piece: " + range);
    return false;
  };
  for (size_t i = 0; i < bondPieceA.size(); ++i) {
    if (!names_a_piece("bondPieceA", i, bondPieceA[i])) return false;
    if (!names_a_piece("bondPieceB", i, bondPieceB[i])) return false;
    if (bondPieceA[i] == bondPieceB[i]) {
      Fault("bondPieceB[" + std::to_string(i) + "]: piece " + std::to_string(bondPieceA[i]) +
            " is bonded to itself");
      return false;
    }
  }
  for (size_t i = 0; i < anchorPieces.size(); ++i) {
    if (!names_a_piece("anchorPieces", i, anchorPieces[i])) return false;
  }
  int wholes = 0;
  for (engine::Object* child : controller.object().children()) {
    wholes += child->get_component<PhysicsController_Child>() != nullptr;
  }
  if (wholes != 1) {
    Fault("a structure is one whole piece standing on its supports, but \"" +
          controller.object().name() + "\" has " + std::to_string(wholes));
    return false;
  }
  for (int k = 0; k < pieces; ++k) {
    const PhysicsController_Master* group = controller.PeekStack(k);
    if (!group) continue;  // reported by the controller
    // Prepare takes child 0 of each group as the piece with that number, so a second piece would
    // have no slot and an empty group no child to take.
    if (group->object().child_count() != 1) {
      Fault("breakableChunks_DL1[" + std::to_string(k) + "] holds " +
            std::to_string(group->object().child_count()) +
            " pieces; the bonds name each level-1 piece by its group, so each holds one");
      return false;
    }
  }
  return true;
}

// Each early return leaves _ready false, and WholeBroken, PieceHit and Explode then return at
// once. It turns true only on the last line, when the graph and the islands exist.
void StructureBonds::Prepare(PhysicsController& controller) {
  _ready = false;
  _controller = &controller;
  if (!controller.DL1Enabled) return;  // a prop that never breaks has nothing to hold
  if (!Check(controller)) return;
  const int count = static_cast<int>(controller.breakableChunks_DL1.size());
  _pieces.assign(static_cast<size_t>(count), {});
  for (int k = 0; k < count; ++k) {
    PhysicsController_Master* group = controller.PeekStack(k);
    if (!group) {
      // Its template did not make a group, which the controller has reported: without all of
      // its pieces the prop breaks as an ordinary one.
      _pieces.clear();
      return;
    }
    engine::Object& pieceObject = *group->object().child(0);
    PieceSlot& slot = _pieces[static_cast<size_t>(k)];
    slot.piece = pieceObject.get_component<PhysicsController_Child>();
    slot.body = pieceObject.get_component<engine::RigidBody>();
    if (!slot.piece || !slot.body) {
      Fault("breakableChunks_DL1[" + std::to_string(k) +
            "]: its piece needs a piece component and a rigid body of its own");
      return;
    }
  }
  std::vector<float> bonds(bondArea.size());
  // An area of 0.5 at 20000 gives a bond that breaks once 10000 damage has added up. Anchors below
  // use the same factor.
  for (size_t i = 0; i < bondArea.size(); ++i) bonds[i] = bondArea[i] * bondStrength;
  std::vector<float> anchors(anchorArea.size());
  for (size_t i = 0; i < anchorArea.size(); ++i) anchors[i] = anchorArea[i] * bondStrength;
  _graph.Build(count, bondPieceA, bondPieceB, bonds, anchorPieces, anchors);
  if (!bonds.empty()) {
    std::vector<float> sorted = bonds;
    // Only the middle element has to be in place, so no full sort is made. An even count yields
    // the upper of the two middle values: 1, 2, 3, 4 gives 3. Without bonds the value is left at 0
    // and ImpactReach returns the plain reach.
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    _typicalStrength = sorted[sorted.size() / 2];
  }
  _scratch.assign(static_cast<size_t>(count), 0);
  controller.SetStructure(this);
  MakeIslands();
  BuildAheadForIslands();
  _ready = true;
}

void StructureBonds::MakeIslands() {
  // Group numbers run up to this count, and Explode indexes an array of kMostIslands + 1 with
  // them. With 0, no island can form and FormIsland loosens the pieces one by one.
  const int count = std::clamp(islandBodies, 0, kMostIslands);
  _islands.assign(static_cast<size_t>(count), {});
  const PhysicsController_Child* first = _pieces.empty() ? nullptr : _pieces[0].piece.get();
  for (int i = 0; i < count; ++i) {
    // Under the prop, so that it goes with it; its body moves in the world on its own.
    engine::Object& island =
        world().create_object(object().name() + "_Island_" + std::to_string(i), &object());
    auto* body = island.add_component<engine::RigidBody>();
    // An island settles like the pieces it is made of.
    if (first) {
      body->drag = first->settleDrag;
      body->angular_drag = first->settleAngularDrag;
      body->sleep_threshold = first->sleepVelocity;
      body->angular_sleep_threshold = first->sleepAngularVelocity;
    }
    island.set_active(false);
    _islands[static_cast<size_t>(i)] = {&island, body, false};
  }
}

void StructureBonds::BuildAheadForIslands() {
  // Every piece goes once through every island body and once through standing on its own, with
  // its body out, so that each body's compound and each collider's standing object exist before
  // the first break: a break then only moves what was built. Made at load, so it may allocate.
  struct Home {
    engine::Object* group = nullptr;
    engine::Vec3 position{0.0f};
    engine::Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    engine::Vec3 scale{1.0f};
  };
  // The local transforms are saved and written back at the end, so the trip through the islands
  // leaves no trace in where a piece sits within its group.
  std::vector<Home> homes(_pieces.size());
  engine::PhysicsWorld& physics = engine::PhysicsWorld::of(world());
  for (size_t k = 0; k < _pieces.size(); ++k) {
    engine::Object& o = _pieces[k].piece->object();
    homes[k] = {o.parent(), o.local_position(), o.local_rotation(), o.local_scale()};
    _pieces[k].body->set_enabled(false);
  }
  for (IslandSlot& island : _islands) {
    engine::Object& holder = *island.object;
    holder.set_active(true);
    for (PieceSlot& p : _pieces) p.piece->object().set_parent(&holder, true);
    physics.flush();
    for (PieceSlot& p : _pieces) p.piece->object().set_parent(nullptr, true);
    holder.set_active(false);
  }
  physics.flush();
  // And back once more, so that what standing again costs (taking a parked collider back into
  // the broadphase) has been done once too.
  for (PieceSlot& p : _pieces) p.body->set_enabled(true);
  physics.flush();
  for (PieceSlot& p : _pieces) p.body->set_enabled(false);
  physics.flush();
  for (size_t k = 0; k < _pieces.size(); ++k) {
    engine::Object& o = _pieces[k].piece->object();
    _pieces[k].body->set_enabled(true);
    o.set_parent(homes[k].group, false);
    o.set_local_position(homes[k].position);
    o.set_local_rotation(homes[k].rotation);
    o.set_local_scale(homes[k].scale);
  }
  physics.flush();
}

// --- queries ---------------------------------------------------------------------------------

StructureBonds::PieceState StructureBonds::StateOf(int piece) const {
  if (piece < 0 || piece >= PieceCount()) return PieceState::Loose;
  if (!_broken) return PieceState::Waiting;
  const int group = _graph.GroupOf(piece);
  if (group == SupportGraph::kStanding) return PieceState::Standing;
  if (group == SupportGraph::kLoose) return PieceState::Loose;
  return PieceState::Falling;
}

PhysicsController_Child* StructureBonds::Piece(int piece) const {
  if (piece < 0 || piece >= PieceCount()) return nullptr;
  return _pieces[static_cast<size_t>(piece)].piece.get();
}

int StructureBonds::CountIn(PieceState state) const {
  int n = 0;
  for (int p = 0; p < PieceCount(); ++p) n += StateOf(p) == state;
  return n;
}

int StructureBonds::FallingIslands() const {
  int n = 0;
  for (const IslandSlot& island : _islands) n += island.used;
  return n;
}

// Group 3 means _islands[2]. A standing piece gets its own body, although WholeBroken has disabled
// it until Loosen.
engine::RigidBody* StructureBonds::BodyOf(int piece) const {
  if (piece < 0 || piece >= PieceCount()) return nullptr;
  const int group = _graph.GroupOf(piece);
  if (_broken && group > SupportGraph::kStanding) {
    return _islands[static_cast<size_t>(group - 1)].body.get();
  }
  return _pieces[static_cast<size_t>(piece)].body.get();
}

// --- breaking --------------------------------------------------------------------------------

bool StructureBonds::MayBreak() const {
  // Bonds go as large pieces break: not on a device too slow for that.
  return FPSController_Singleton::Instance(world()).canBreakDL1;
}

// Runs once, as _broken is not cleared again. The pieces' own bodies are disabled while they
// belong to the structure, and their masses are noted first for FormIsland to add up.
void StructureBonds::WholeBroken(const StructureHit& hit) {
  if (!_ready || _broken) return;
  _broken = true;
  for (int k = 0; k < PieceCount(); ++k) {
    PieceSlot& slot = _pieces[static_cast<size_t>(k)];
    PhysicsController_Child* piece = slot.piece.get();
    if (!piece) continue;
    if (k == 0) {
      _wholePassDown = piece->passDownBreakage;
      _wholePassDownForce = piece->PassDownContactForce();
    }
    slot.mass = slot.body ? slot.body->mass : 0.0f;
    piece->JoinStructure(*this, k);
    if (slot.body) slot.body->set_enabled(false);
  }
  _push = {};
  if (hit.kind == StructureHit::Kind::Everywhere) {
    // With all bonds and anchors gone, Settle finds only single pieces, and with _push empty they
    // come loose without a shove.
    _graph.BreakAll(SupportGraph::kStanding);
  } else if (hit.kind == StructureHit::Kind::Explosion) {
    _push = {true, true, hit.point, engine::Vec3(0.0f), explosionReach};
    DamageAround(SupportGraph::kStanding, hit.point, explosionDamage, explosionReach);
  } else {
    const float reach = ImpactReach(hit.force);
    _push = {true, false, hit.point, hit.direction, reach};
    DamageAround(SupportGraph::kStanding, hit.point, hit.force, reach);
  }
  // Called even if no bond broke: a piece that has no path to an anchor from the start must fall
  // now, and Settle also fills the counters.
  Settle(SupportGraph::kStanding);
  // Only the pieces that this break freed carry its pass-down; later ones come loose plainly.
  _wholePassDown = false;
  _wholePassDownForce = 0.0f;
}

void StructureBonds::PieceHit(int piece, const engine::Contact& contact) {
  if (!_ready || !_broken || piece < 0 || piece >= PieceCount()) return;
  const int group = _graph.GroupOf(piece);
  if (group == SupportGraph::kLoose || !MayBreak()) return;
  const engine::Object* other = contact.other.get();
  if (!other) return;
  if (const PhysicsController* controller = _controller.get()) {
    if (!controller->CanGameObjectDestroyBreakableObject(*other)) return;
  }
  // A shot that lands between two pieces touches both: it is one blow, not two.
  const engine::Object* striker = contact.other_body ? &contact.other_body->object() : other;
  const uint64_t frame = world().time().frame_count;
  // The group is part of the test, so a body that hits the standing part and a falling island in
  // one frame counts once for each.
  if (striker == _lastStriker.get() && frame == _lastStrikeFrame && group == _lastStruckGroup) {
    return;
  }
  _lastStriker = const_cast<engine::Object*>(striker);
  _lastStrikeFrame = frame;
  _lastStruckGroup = group;
  // The impact force of any contact; a falling island that strikes something that does not
  // move strikes it with its own weight.
  const float speed = glm::length(contact.relative_velocity);
  // Force is speed squared times mass: mass 2 at speed 10 gives 200. A standing piece touched by
  // something without a body leaves mass at 0, and the force is then the speed alone.
  float mass = 0.0f;
  if (const engine::RigidBody* body = contact.other_body.get()) {
    mass = body->mass;
  } else if (const engine::RigidBody* own = BodyOf(piece)) {
    if (group != SupportGraph::kStanding) mass = own->mass;
  }
  const float force = mass > 0.0f ? speed * speed * mass : speed;
  const engine::Vec3 direction =
      speed > 1e-4f ? contact.relative_velocity / speed : engine::Vec3(0.0f);
  const float reach = ImpactReach(force);
  _push = {true, false, contact.point, direction, reach};
  if (DamageAround(group, contact.point, force, reach)) Settle(group);
}

void StructureBonds::Explode(const engine::Vec3& point) {
  if (!_ready || !_broken || !MayBreak()) return;
  _push = {true, true, point, engine::Vec3(0.0f), explosionReach};
  // Every group within reach, the standing part and each falling island, is damaged before any
  // is sorted out, so that an island formed by this blast is not damaged by it a second time.
  bool broke[kMostIslands + 1] = {};
  broke[0] = DamageAround(SupportGraph::kStanding, point, explosionDamage, explosionReach);
  for (size_t slot = 0; slot < _islands.size(); ++slot) {
    if (!_islands[slot].used) continue;
    const int group = static_cast<int>(slot) + 1;
    broke[group] = DamageAround(group, point, explosionDamage, explosionReach);
  }
  // Settling one group may take free slots for new islands, but a group still waiting its turn
  // keeps its number, because TakeIsland passes over used slots.
  for (size_t group = 0; group <= _islands.size(); ++group) {
    if (broke[group]) Settle(static_cast<int>(group));
  }
}

void StructureBonds::Recount() {
  _piecesStanding = CountIn(PieceState::Standing);
  _piecesFalling = CountIn(PieceState::Falling);
  _piecesLoose = CountIn(PieceState::Loose);
  _islandsFalling = FallingIslands();
}

float StructureBonds::ImpactReach(float force) const {
  // A blow many times what a bond withstands reaches further: a falling tower that strikes the
  // ground shatters where a shot only chips.
  if (!(force > _typicalStrength) || !(_typicalStrength > 0.0f)) return impactReach;
  // A force four times the typical strength doubles the reach: 0.35 becomes 0.7.
  return impactReach * std::sqrt(force / _typicalStrength);
}

// Refreshes one group only; other pieces keep the position of their last gathering. It has to run
// before group numbers change, since it picks the pieces by them.
void StructureBonds::GatherPositions(int group) {
  for (int p = 0; p < PieceCount(); ++p) {
    if (_graph.GroupOf(p) != group) continue;
    PieceSlot& slot = _pieces[static_cast<size_t>(p)];
    if (const PhysicsController_Child* piece = slot.piece.get()) {
      slot.position = piece->object().position();
    }
  }
}

// Halfway between the two pieces' positions, which need not be the middle of their shared face. An
// anchor has no second piece, so its piece's position serves.
engine::Vec3 StructureBonds::BondCentre(int bond) const {
  const SupportGraph::Bond& b = _graph.BondAt(bond);
  const engine::Vec3& a = _pieces[static_cast<size_t>(b.a)].position;
  if (b.b == SupportGraph::kSupport) return a;
  return 0.5f * (a + _pieces[static_cast<size_t>(b.b)].position);
}

// Damage fades in a straight line: 0.175 from the point with a reach of 0.35, a bond takes half.
// It adds up in the graph, so weak blows can break a bond together.
bool StructureBonds::DamageAround(int group, const engine::Vec3& point, float damage, float reach) {
  if (!(damage > 0.0f) || !(reach > 0.0f)) return false;
  GatherPositions(group);
  bool broke = false;
  for (int i = 0; i < _graph.BondCount(); ++i) {
    if (_graph.BondAt(i).broken || !_graph.InGroup(i, group)) continue;
    const float distance = glm::length(BondCentre(i) - point);
    if (distance >= reach) continue;
    // Damage stands left of the || so that it runs for each bond in reach; the other way round,
    // the first break would shield the rest.
    broke = _graph.Damage(i, damage * (1.0f - distance / reach)) || broke;
  }
  return broke;
}

// Scales looseSpeed by nearness: at a quarter of the reach, 3 becomes 2.25. It reads the positions
// that Settle has just gathered.
engine::Vec3 StructureBonds::PushOf(int piece) const {
  if (!_push.any || looseSpeed <= 0.0f) return engine::Vec3(0.0f);
  const engine::Vec3 at = _pieces[static_cast<size_t>(piece)].position;
  const engine::Vec3 away = at - _push.point;
  const float distance = glm::length(away);
  if (distance >= _push.reach) return engine::Vec3(0.0f);
  const float share = 1.0f - distance / _push.reach;
  engine::Vec3 direction = _push.direction;
  // A contact without a usable direction pushes outward like an explosion. A piece right at the
  // point goes straight up, which avoids dividing by a distance near 0.
  if (_push.radial || glm::length(direction) < 1e-4f) {
    direction = distance > 1e-4f ? away / distance : engine::Vec3(0.0f, 1.0f, 0.0f);
  }
  return direction * (looseSpeed * share);
}

// Positions and motion are read before anything moves, because the steps below reparent the pieces
// and deactivate the island. For the standing part velocity, spin and centre stay 0.
void StructureBonds::Settle(int group) {
  GatherPositions(group);
  // What the pieces were doing: an island's pieces leave with its motion.
  engine::Vec3 velocity(0.0f);
  engine::Vec3 spin(0.0f);
  engine::Vec3 centre(0.0f);
  if (group > SupportGraph::kStanding) {
    const IslandSlot& island = _islands[static_cast<size_t>(group - 1)];
    if (const engine::RigidBody* body = island.body.get()) {
      velocity = body->velocity();
      spin = body->angular_velocity();
    }
    if (const engine::Object* o = island.object.get()) centre = o->position();
  }
  // Split only reports the parts; the group numbers change further down. An island that still
  // holds together gives 0 parts and keeps its body.
  const int parts = _graph.Split(group);
  if (parts == 0) {
    Recount();
    return;
  }
  if (group > SupportGraph::kStanding) {
    // The island comes apart: its pieces step out of its body first, which then goes back to
    // the pool and may carry one of the parts.
    int n = 0;
    // The members are listed before any leaves. Marking them kLoose clears the old number, so a
    // new island that takes this slot starts without leftovers.
    for (int p = 0; p < PieceCount(); ++p) {
      if (_graph.GroupOf(p) == group) _scratch[static_cast<size_t>(n++)] = p;
    }
    for (int i = 0; i < n; ++i) {
      const int p = _scratch[static_cast<size_t>(i)];
      if (PhysicsController_Child* piece = _pieces[static_cast<size_t>(p)].piece.get()) {
        piece->object().set_parent(nullptr, true);
      }
      _graph.SetGroup(p, SupportGraph::kLoose);
    }
    ReleaseIsland(group - 1);
  }
  for (int i = 0; i < parts; ++i) {
    const int* part = _graph.Component(i);
    const int size = _graph.ComponentSize(i);
    if (size == 1) {
      const int p = part[0];
      // A point on a turning body moves at velocity plus spin cross offset: a spin of 2 about z at
      // offset 1 along x adds 2 along y. The push goes to loosened pieces only; a new island just
      // inherits motion.
      const engine::Vec3 r = _pieces[static_cast<size_t>(p)].position - centre;
      Loosen(p, velocity + glm::cross(spin, r) + PushOf(p), spin);
    } else {
      FormIsland(part, size, velocity, spin, centre);
    }
  }
  Recount();
}

// The bonds are not touched. When FormIsland has no body left, bonds between its pieces may stay
// unbroken, but they no longer count, because DamageAround is not called for kLoose.
void StructureBonds::Loosen(int piece, const engine::Vec3& velocity, const engine::Vec3& spin) {
  PieceSlot& slot = _pieces[static_cast<size_t>(piece)];
  _graph.SetGroup(piece, SupportGraph::kLoose);
  PhysicsController_Child* p = slot.piece.get();
  if (!p) return;
  engine::Object& o = p->object();
  if (o.parent()) o.set_parent(nullptr, true);
  const PhysicsController* controller = _controller.get();
  p->LeaveStructure(_wholePassDown, _wholePassDownForce,
                    controller ? controller->chunkLifetime : p->chunkLifetime);
  if (engine::RigidBody* body = slot.body.get()) {
    body->set_enabled(true);
    body->set_velocity(velocity);
    body->set_angular_velocity(spin);
  }
}

// Takes the lowest free slot whose object still exists. It does not mark the slot; FormIsland sets
// used.
int StructureBonds::TakeIsland() {
  for (size_t i = 0; i < _islands.size(); ++i) {
    if (!_islands[i].used && _islands[i].object) return static_cast<int>(i);
  }
  return -1;
}

// Settle calls this once the pieces have been taken out from under the holder, so none of them is
// its child when it goes inactive.
void StructureBonds::ReleaseIsland(int slot) {
  IslandSlot& island = _islands[static_cast<size_t>(slot)];
  island.used = false;
  if (engine::Object* o = island.object.get()) o->set_active(false);
}

void StructureBonds::FormIsland(const int* pieces, int count, const engine::Vec3& velocity,
                                const engine::Vec3& spin, const engine::Vec3& centre) {
  const int slot = TakeIsland();
  if (slot < 0) {
    if (!_islandsLogged) {
      _islandsLogged = true;
      engine::log_line("StructureBonds on \"" + object().name() + "\": all " +
                       std::to_string(islandBodies) +
                       " island bodies are falling; the next island breaks up into its pieces");
    }
    for (int i = 0; i < count; ++i) {
      const int p = pieces[i];
      const engine::Vec3 r = _pieces[static_cast<size_t>(p)].position - centre;
      Loosen(p, velocity + glm::cross(spin, r) + PushOf(p), spin);
    }
    return;
  }
  IslandSlot& island = _islands[static_cast<size_t>(slot)];
  float mass = 0.0f;
  engine::Vec3 weighted(0.0f);
  // The island's origin is the mass-weighted mean of its pieces: masses 1 and 3 at x = 0 and x = 4
  // give x = 3. Without mass the first piece's position serves, which avoids dividing by 0.
  for (int i = 0; i < count; ++i) {
    const PieceSlot& p = _pieces[static_cast<size_t>(pieces[i])];
    mass += p.mass;
    weighted += p.mass * p.position;
  }
  const engine::Vec3 at =
      mass > 0.0f ? weighted / mass : _pieces[static_cast<size_t>(pieces[0])].position;
  engine::Object& holder = *island.object;
  // Placed before it wakes, so that its body enters the simulation where its pieces are.
  holder.set_rotation(engine::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  holder.set_position(at);
  holder.set_active(true);
  island.used = true;
  engine::RigidBody& body = *island.body;
  body.set_mass(mass > 0.0f ? mass : 1.0f);
  for (int i = 0; i < count; ++i) {
    const int p = pieces[i];
    _graph.SetGroup(p, slot + 1);
    if (PhysicsController_Child* piece = _pieces[static_cast<size_t>(p)].piece.get()) {
      piece->object().set_parent(&holder, true);
    }
  }
  // The new origin was a point on the old island, so it keeps the speed that point had. A part
  // leaving the standing structure starts from rest.
  body.set_velocity(velocity + glm::cross(spin, at - centre));
  body.set_angular_velocity(spin);
}

}  // namespace destruction
