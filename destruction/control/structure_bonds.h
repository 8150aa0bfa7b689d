#pragma once

#include <cstdint>
#include <vector>

#include "destruction/control/support_graph.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/registry.h"
#include "engine/physics/rigid_body.h"

namespace destruction {

class PhysicsController;
class PhysicsController_Child;

// Where and how a structure was hit: a contact at a point, an explosion around one, or a forced
// break with no place (every bond goes, as an ordinary prop falls apart).
struct StructureHit {
  enum class Kind { Everywhere, Contact, Explosion };
  Kind kind = Kind::Everywhere;
  engine::Vec3 point{0.0f};
  engine::Vec3 direction{0.0f};  // a contact's: the way the other side moved into the piece
  float force = 0.0f;
};

// Makes a prop a structure that stands on supports. Its large (level-1) pieces are held to each
// other by bonds, one for each face two of them share, and to the ground or a static object by
// anchors, as tools/make_breakables writes them. When the whole breaks, its pieces take its place
// where they stand and only the bonds within reach of the hit go: a piece that loses its last
// bond comes loose, and any island of pieces that no longer reaches an anchor falls as one body
// until it is hit again. Everything a break uses is made when the prop loads: the graph and its
// search arrays, and the pooled bodies the islands fall as.
//
// Sits on the prop's root beside its controller, which hands itself over at the end of its load.
class StructureBonds : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<StructureBonds>& t);

  // The bonds: pieces by their place in the controller's breakableChunks_DL1, and the area of
  // the face they share (square metres).
  std::vector<int> bondPieceA;
  std::vector<int> bondPieceB;
  std::vector<float> bondArea;
  // The pieces that stand on the ground or a static object, with the area they rest on.
  std::vector<int> anchorPieces;
  std::vector<float> anchorArea;
  // The damage a bond withstands for each square metre of its face.
  float bondStrength = 20000.0f;
  // How far from a contact its force still reaches bonds (fading to nothing there), for a blow
  // as strong as a typical bond (the median); a stronger one reaches further, by the square
  // root of how many times stronger it is. An explosion deals `explosionDamage` at its centre,
  // fading to nothing at `explosionReach`.
  float impactReach = 0.35f;
  float explosionReach = 1.0f;
  float explosionDamage = 4000.0f;
  // The speed at which a piece that a hit set free leaves, away from the hit, at its centre.
  float looseSpeed = 3.0f;
  // How the pieces stand, kept as they change, for scripts to read: standing in the structure,
  // falling in an island, loose; and the islands falling now.
  int _piecesStanding = 0;
  int _piecesFalling = 0;
  int _piecesLoose = 0;
  int _islandsFalling = 0;

  // Islands that may be falling at once; one more breaks up into loose pieces instead.
  static constexpr int kMostIslands = 32;
  int islandBodies = 6;

  // What a piece of the structure is doing now.
  enum class PieceState { Waiting, Standing, Falling, Loose };

  // --- called by the prop's controller and pieces ----------------------------------------------
  // Checks the bonds against the controller's pieces and makes everything ahead: a content fault
  // is reported once and leaves the prop an ordinary one.
  void Prepare(PhysicsController& controller);
  bool Ready() const { return _ready; }
  // The whole has just handed over to the level-1 pieces: they stand where it stood, and the hit
  // that broke it breaks what it reaches.
  void WholeBroken(const StructureHit& hit);
  // A contact on a piece that stands or falls in an island.
  void PieceHit(int piece, const engine::Contact& contact);
  // An explosion at `point`, set off on a piece of the structure.
  void Explode(const engine::Vec3& point);

  // --- what tests, benchmarks and scripts read ------------------------------------------------
  int PieceCount() const { return _graph.PieceCount(); }
  int BondCount() const { return static_cast<int>(bondPieceA.size()); }
  int AnchorCount() const { return static_cast<int>(anchorPieces.size()); }
  PieceState StateOf(int piece) const;
  PhysicsController_Child* Piece(int piece) const;
  // The counters above, counted afresh.
  int CountIn(PieceState state) const;
  int FallingIslands() const;
  // Whether bond i (in bondPieceA order) or anchor i has broken.
  bool BondBroken(int bond) const { return _graph.BondAt(bond).broken; }
  bool AnchorBroken(int anchor) const { return _graph.BondAt(BondCount() + anchor).broken; }
  const SupportGraph& Graph() const { return _graph; }
  // The body piece i moves with: its own once loose, its island's while it falls in one.
  engine::RigidBody* BodyOf(int piece) const;

 private:
  struct PieceSlot {
    engine::Handle<PhysicsController_Child> piece;
    engine::Handle<engine::RigidBody> body;
    float mass = 0.0f;
    engine::Vec3 position{0.0f};  // where it is now, gathered for one hit
  };
  struct IslandSlot {
    engine::Handle<engine::Object> object;
    engine::Handle<engine::RigidBody> body;
    bool used = false;
  };
  // Where the pieces a hit frees are sent.
  struct Push {
    bool any = false;
    bool radial = false;
    engine::Vec3 point{0.0f};
    engine::Vec3 direction{0.0f};
    float reach = 0.0f;
  };

  bool Check(const PhysicsController& controller);
  void Fault(const std::string& what);
  void MakeIslands();
  void BuildAheadForIslands();
  void GatherPositions(int group);
  engine::Vec3 BondCentre(int bond) const;
  // Damages the bonds of `group` within `reach` of `point`; true when one broke.
  bool DamageAround(int group, const engine::Vec3& point, float damage, float reach);
  // Sorts the pieces of `group` that lost their way to an anchor (or, for an island, their hold
  // on each other) into loose pieces and islands.
  void Settle(int group);
  void Loosen(int piece, const engine::Vec3& velocity, const engine::Vec3& spin);
  void FormIsland(const int* pieces, int count, const engine::Vec3& velocity,
                  const engine::Vec3& spin, const engine::Vec3& centre);
  int TakeIsland();
  void ReleaseIsland(int slot);
  engine::Vec3 PushOf(int piece) const;
  bool MayBreak() const;
  void Recount();
  float ImpactReach(float force) const;

  engine::Handle<PhysicsController> _controller;
  SupportGraph _graph;
  std::vector<PieceSlot> _pieces;
  std::vector<IslandSlot> _islands;
  std::vector<int> _scratch;  // an island's pieces while it is taken apart
  Push _push;
  bool _ready = false;
  bool _broken = false;  // the whole has broken: the pieces are out
  bool _islandsLogged = false;
  float _typicalStrength = 0.0f;  // the median bond's
  // The last blow, so that one body striking two pieces at once counts once.
  engine::Handle<engine::Object> _lastStriker;
  uint64_t _lastStrikeFrame = 0;
  int _lastStruckGroup = 0;
  // What the pieces freed by the whole's own break inherit from it.
  bool _wholePassDown = false;
  float _wholePassDownForce = 0.0f;
};

}  // namespace destruction
