/*
 * Keeps the bonds between pieces, and from pieces to the support, and finds what has come apart.
 * Build lays out all arrays at full size, so that later searches need not grow them. Damage and
 * BreakAll only mark bonds as broken; Split then searches a group and lists its separated parts,
 * leaving it to the caller to give those pieces new groups.
 */
#include "destruction/control/support_graph.h"

namespace destruction {

void SupportGraph::Build(int pieces, const std::vector<int>& bondA, const std::vector<int>& bondB,
                         const std::vector<float>& bondStrength, const std::vector<int>& anchors,
                         const std::vector<float>& anchorStrength) {
  const size_t n = pieces > 0 ? static_cast<size_t>(pieces) : 0;
  bonds_.clear();
  bonds_.reserve(bondA.size() + anchors.size());
  for (size_t i = 0; i < bondA.size(); ++i) {
    bonds_.push_back({bondA[i], bondB[i], bondStrength[i], 0.0f, false});
  }
  anchorBonds_.clear();
  // Anchors follow the bonds in one list: with 5 bonds, anchor 0 is bond 5. Callers that look up
  // an anchor by number rely on this order.
  for (size_t i = 0; i < anchors.size(); ++i) {
    anchorBonds_.push_back(static_cast<int>(bonds_.size()));
    bonds_.push_back({anchors[i], kSupport, anchorStrength[i], 0.0f, false});
  }
  group_.assign(n, kStanding);

  // Each piece's bonds in one array, counted first so that it is filled without growing.
  start_.assign(n + 1, 0);
  for (const Bond& b : bonds_) {
    ++start_[static_cast<size_t>(b.a) + 1];
    if (b.b != kSupport) ++start_[static_cast<size_t>(b.b) + 1];
  }
  // Turns counts into offsets. Three pieces with bonds 0-1 and 1-2 and an anchor on 0 have counts
  // 2, 2, 1, so start_ becomes 0, 2, 4, 5 and piece 1 owns entries 2 and 3.
  for (size_t p = 0; p < n; ++p) start_[p + 1] += start_[p];
  adjacency_.assign(static_cast<size_t>(start_[n]), 0);
  std::vector<int> fill(start_.begin(), start_.end() - 1);
  for (size_t i = 0; i < bonds_.size(); ++i) {
    const Bond& b = bonds_[i];
    adjacency_[static_cast<size_t>(fill[static_cast<size_t>(b.a)]++)] = static_cast<int>(i);
    if (b.b != kSupport) {
      adjacency_[static_cast<size_t>(fill[static_cast<size_t>(b.b)]++)] = static_cast<int>(i);
    }
  }

  mark_.assign(n, 0);
  stamp_ = 0;
  queue_.assign(n, 0);
  componentPieces_.assign(n, 0);
  componentStart_.assign(n + 1, 0);
  components_ = 0;
  visited_ = 0;
}

bool SupportGraph::InGroup(int bond, int group) const {
  const Bond& b = bonds_[static_cast<size_t>(bond)];
  if (group_[static_cast<size_t>(b.a)] != group) return false;
  return b.b == kSupport || group_[static_cast<size_t>(b.b)] == group;
}

// Damage is kept between calls: at strength 10000, blows of 4000 break the bond on the third. True
// is returned only by the call that breaks it.
bool SupportGraph::Damage(int bond, float amount) {
  Bond& b = bonds_[static_cast<size_t>(bond)];
  if (b.broken || !(amount > 0.0f)) return false;
  b.damage += amount;
  if (b.damage < b.strength) return false;
  b.broken = true;
  return true;
}

int SupportGraph::BreakAll(int group) {
  int broken = 0;
  for (size_t i = 0; i < bonds_.size(); ++i) {
    if (bonds_[i].broken || !InGroup(static_cast<int>(i), group)) continue;
    bonds_[i].broken = true;
    ++broken;
  }
  return broken;
}

// Searches breadth first over unbroken bonds within the group. Pieces are marked as they enter the
// queue, so none enters twice and queue_ needs one entry per piece at most.
void SupportGraph::Visit(int piece, int group, int stamp) {
  int head = 0;
  int tail = 0;
  queue_[static_cast<size_t>(tail++)] = piece;
  mark_[static_cast<size_t>(piece)] = stamp;
  while (head < tail) {
    const int p = queue_[static_cast<size_t>(head++)];
    const int end = start_[static_cast<size_t>(p) + 1];
    for (int k = start_[static_cast<size_t>(p)]; k < end; ++k) {
      ++visited_;
      const Bond& b = bonds_[static_cast<size_t>(adjacency_[static_cast<size_t>(k)])];
      if (b.broken) continue;
      const int other = b.a == p ? b.b : b.a;
      if (other == kSupport) continue;
      const size_t o = static_cast<size_t>(other);
      if (group_[o] != group || mark_[o] == stamp) continue;
      mark_[o] = stamp;
      queue_[static_cast<size_t>(tail++)] = other;
    }
  }
  queue_size_ = tail;
}

// A fresh stamp makes all old marks stale without clearing them. For the standing group, the
// search from unbroken anchors marks what is held, and only unmarked pieces form parts.
int SupportGraph::Split(int group) {
  const int stamp = ++stamp_;
  const size_t n = group_.size();
  if (group == kStanding) {
    for (int bond : anchorBonds_) {
      const Bond& b = bonds_[static_cast<size_t>(bond)];
      ++visited_;
      const size_t a = static_cast<size_t>(b.a);
      if (b.broken || group_[a] != group || mark_[a] == stamp) continue;
      Visit(b.a, group, stamp);
    }
  }
  components_ = 0;
  int written = 0;
  for (size_t p = 0; p < n; ++p) {
    if (group_[p] != group || mark_[p] == stamp) continue;
    Visit(static_cast<int>(p), group, stamp);
    componentStart_[static_cast<size_t>(components_)] = written;
    for (int i = 0; i < queue_size_; ++i) {
      componentPieces_[static_cast<size_t>(written++)] = queue_[static_cast<size_t>(i)];
    }
    ++components_;
  }
  componentStart_[static_cast<size_t>(components_)] = written;
  // An island that still holds together is not split.
  if (group != kStanding && components_ == 1) components_ = 0;
  return components_;
}

}  // namespace destruction
