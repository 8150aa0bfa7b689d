#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace destruction {

// The bonds that hold a structure's pieces to each other and to what they stand on, the damage
// each bond has taken, and which pieces still reach a support through bonds that hold. A piece
// belongs to one group: the part that stands (group 0), a falling island (groups 1 and up), or
// none once it is loose. Everything is sized when the structure loads; a break only writes into
// what is there, so the search for islands never allocates.
class SupportGraph {
 public:
  static constexpr int kStanding = 0;
  static constexpr int kLoose = -1;

  struct Bond {
    int a = 0;
    int b = 0;  // kSupport for an anchor: the piece stands on the ground or a static object
    float strength = 0.0f;
    float damage = 0.0f;
    bool broken = false;
  };
  static constexpr int kSupport = -1;

  // `pieces` pieces, the bonds between them and the anchors, each with the damage it withstands.
  // Every piece starts in the standing group. The lists are the structure's, already checked.
  void Build(int pieces, const std::vector<int>& bondA, const std::vector<int>& bondB,
             const std::vector<float>& bondStrength, const std::vector<int>& anchors,
             const std::vector<float>& anchorStrength);

  int PieceCount() const { return static_cast<int>(group_.size()); }
  int BondCount() const { return static_cast<int>(bonds_.size()); }
  const Bond& BondAt(int bond) const { return bonds_[static_cast<size_t>(bond)]; }
  int GroupOf(int piece) const { return group_[static_cast<size_t>(piece)]; }
  void SetGroup(int piece, int group) { group_[static_cast<size_t>(piece)] = group; }
  // Whether both ends of the bond (an anchor's one piece) are in `group`.
  bool InGroup(int bond, int group) const;

  // Adds damage to a bond; true when this broke it.
  bool Damage(int bond, float amount);
  // Breaks every bond of the group at once (a forced break of the whole).
  int BreakAll(int group);

  // Splits `group` along its broken bonds. For the standing group, the pieces that still reach
  // an anchor stay and every other piece is in the answer; for an island, the answer is its
  // pieces by the parts they now make up, unless they still make one. Part i is the
  // ComponentSize(i) pieces from Component(i). Returns the number of parts.
  int Split(int group);
  int ComponentCount() const { return components_; }
  int ComponentSize(int i) const { return componentStart_[i + 1] - componentStart_[i]; }
  const int* Component(int i) const { return &componentPieces_[componentStart_[i]]; }

  // Bonds looked at by the searches since the structure loaded, for measuring their cost.
  uint64_t BondsVisited() const { return visited_; }

 private:
  // Marks, from `piece`, every piece of `group` that intact bonds reach, and leaves them in the
  // first queue_size_ places of queue_.
  void Visit(int piece, int group, int stamp);

  std::vector<Bond> bonds_;
  std::vector<int> group_;
  // Each piece's bonds, anchors included: piece p's are adjacency_[start_[p]] up to start_[p + 1].
  std::vector<int> start_;
  std::vector<int> adjacency_;
  // The anchors' bonds, for starting the search from the supports.
  std::vector<int> anchorBonds_;
  std::vector<int> mark_;
  int stamp_ = 0;
  std::vector<int> queue_;
  int queue_size_ = 0;
  std::vector<int> componentPieces_;
  std::vector<int> componentStart_;
  int components_ = 0;
  uint64_t visited_ = 0;
};

}  // namespace destruction
