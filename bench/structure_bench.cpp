// The wall (120 stones) and the tower (48) of the structures example, broken as the example's
// launcher breaks them: a blast in the middle of the wall and one at the tower's foot, and 1.3 s
// later a second at the foot, which cuts the tower through so that everything above falls as one
// body and breaks where it strikes the ground. A second copy of both stands further along the
// floor and is broken in the same way once the first has come down: the first break in a world
// also grows the engine's and Bullet's arrays to what a break needs, and is reported apart. For
// each run, in one process:
//  - the busiest frame from the first blast until 3 s after the last, and the heap allocations in
//    those frames (operator new calls, Bullet's requests), the breaks, the islands and their
//    landing included, and those in the two frames of the blasts alone;
//  - raw Bullet stepping the same stones (the same hulls, masses) spread apart on a floor and kept
//    awake, measured right after each run, alternately with it, and the ratio of the two;
//  - the island search on the wall's bonds alone: the time per bond looked at, with bonds broken
//    a few at a time as a hit breaks them, against a search from nothing of the same graph.
// Heap allocations are counted by replacing the global operator new, and Bullet's allocator, in
// this binary.

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/counting_bullet.h"
#include "bench/counting_new.h"
#include "bench/destruction_support.h"
#include "destruction/control/structure_bonds.h"
#include "destruction/control/support_graph.h"
#include "destruction/pieces/physics_controller_child.h"
#include "engine/content/loader.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace {

using bench_support::Clock;
using destruction::StructureBonds;
using destruction::SupportGraph;

constexpr double kFrame = 1.0 / 60.0;
constexpr float kStep = 0.02f;
constexpr int kSecondBlastFrames = 78;  // 1.3 s
constexpr int kAfterFrames = 180;       // 3 s
constexpr int kRawSteps = 30;

using bench_support::median;
using bench_support::seconds_since;

// The example's floor, wall and tower, as the scene places them, and as many copies again
// further along the floor: one to break first, so that the engine's and Bullet's arrays have
// grown to what a break needs before the one that is measured.
class StructureRoom {
 public:
  static constexpr float kCopyDistance = 12.0f;

  bool load(std::string& error, int copies = 2) {
    world_ = std::make_unique<engine::World>(bench_support::destruction_registry());
    if (!engine::content::load_content_folder(*world_, STRUCTURE_BENCH_CONTENT_DIR, error)) {
      return false;
    }
    engine::Object& floor = world_->create_object("Floor");
    floor.set_position(engine::Vec3(0.0f, -0.5f, 2.0f + 0.5f * kCopyDistance * (copies - 1)));
    floor.add_component<engine::BoxCollider>()->size =
        engine::Vec3(14.0f, 1.0f, 16.0f + kCopyDistance * (copies - 1));
    const Clock::time_point placing = Clock::now();
    for (int c = 0; c < copies; ++c) {
      const float z = 3.0f + kCopyDistance * static_cast<float>(c);
      StructureBonds* wall = place("templates/destruction/wall.json", {-1.3f, 0.0f, z}, error);
      StructureBonds* tower = place("templates/destruction/tower.json", {2.1f, 0.0f, z}, error);
      if (!wall || !tower) return false;
      tower->explosionDamage = 6000.0f;  // as the example sets it
      walls_.push_back(wall);
      towers_.push_back(tower);
    }
    placing_seconds_ = seconds_since(placing);
    use(0);
    return true;
  }
  // The copy the blasts and the counts are about.
  void use(int copy) {
    wall_ = walls_[static_cast<size_t>(copy)];
    tower_ = towers_[static_cast<size_t>(copy)];
    offset_ = kCopyDistance * static_cast<float>(copy);
  }

  void frame() { world_->step_frame(kFrame); }

  // A blast where the example's shots strike: the middle of the wall, the foot of the tower.
  void blast(bool wall) {
    StructureBonds& s = wall ? *wall_ : *tower_;
    const engine::Vec3 at =
        (wall ? engine::Vec3(-1.3f, 0.93f, 2.85f) : engine::Vec3(2.1f, 0.4f, 2.55f)) +
        engine::Vec3(0.0f, 0.0f, offset_);
    destruction::PhysicsController_Child* target = nullptr;
    if (s.CountIn(StructureBonds::PieceState::Waiting) > 0) {
      target = s.object().child(0)->get_component<destruction::PhysicsController_Child>();
    } else {
      // A stone that still stands, the nearest to the blast.
      float best = 1e9f;
      for (int p = 0; p < s.PieceCount(); ++p) {
        if (s.StateOf(p) != StructureBonds::PieceState::Standing || !s.Piece(p)) continue;
        const float d = glm::length(s.Piece(p)->object().position() - at);
        if (d < best) {
          best = d;
          target = s.Piece(p);
        }
      }
    }
    if (target) target->explodeObjectAt(at);
  }

  double placing_seconds() const { return placing_seconds_; }
  StructureBonds& wall() { return *wall_; }
  StructureBonds& tower() { return *tower_; }
  engine::World& world() { return *world_; }

 private:
  StructureBonds* place(const char* path, const engine::Vec3& at, std::string& error) {
    engine::Object* o = world_->instantiate(path, at, engine::Quat(1, 0, 0, 0));
    StructureBonds* s = o ? o->get_component<StructureBonds>() : nullptr;
    if (!s || !s->Ready()) {
      error = std::string(path) + " did not load as a structure: " + world_->content_error();
      return nullptr;
    }
    return s;
  }

  std::unique_ptr<engine::World> world_;
  std::vector<StructureBonds*> walls_;
  std::vector<StructureBonds*> towers_;
  StructureBonds* wall_ = nullptr;
  StructureBonds* tower_ = nullptr;
  float offset_ = 0.0f;
  double placing_seconds_ = 0.0;
};

struct Run {
  double busiest = 0.0;
  int busiest_index = 0;
  uint64_t news = 0;
  uint64_t bullet = 0;
  // Of those, the ones in the two frames of the blasts (the breaks, the islands made).
  uint64_t blast_news = 0;
  uint64_t blast_bullet = 0;
  // Of those, the ones in the frame of the second blast, which cuts the tower and makes its island.
  uint64_t island_news = 0;
  uint64_t island_bullet = 0;
  // The longest of the blasts' own calls (the whole's hand-over to its stones, the bonds, the
  // islands), before the frame steps the physics.
  double blast_call = 0.0;
  int islands_formed = 0;
  int loose = 0;
  int standing = 0;
};

Run break_down(StructureRoom& room) {
  Run r;
  const uint64_t news = g_new_calls.load();
  const uint64_t bullet = bullet_requests_now();
  const int frames = kSecondBlastFrames + kAfterFrames;
  for (int f = 0; f < frames; ++f) {
    const bool blast = f == 0 || f == kSecondBlastFrames;
    const uint64_t frame_news = g_new_calls.load();
    const uint64_t frame_bullet = bullet_requests_now();
    const Clock::time_point start = Clock::now();
    if (f == 0) {
      room.blast(true);
      room.blast(false);
    }
    if (f == kSecondBlastFrames) room.blast(false);
    if (blast) r.blast_call = std::max(r.blast_call, seconds_since(start));
    room.frame();
    const double took = seconds_since(start);
    if (blast) {
      r.blast_news += g_new_calls.load() - frame_news;
      r.blast_bullet += bullet_requests_now() - frame_bullet;
    }
    if (f == kSecondBlastFrames) {
      r.island_news = g_new_calls.load() - frame_news;
      r.island_bullet = bullet_requests_now() - frame_bullet;
    }
    if (took > r.busiest) {
      r.busiest = took;
      r.busiest_index = f;
    }
    r.islands_formed = std::max(r.islands_formed, room.tower()._islandsFalling);
  }
  r.news = g_new_calls.load() - news;
  r.bullet = bullet_requests_now() - bullet;
  r.loose = room.wall()._piecesLoose + room.tower()._piecesLoose;
  r.standing = room.wall()._piecesStanding + room.tower()._piecesStanding;
  return r;
}

// Raw Bullet, stepping one body for each stone of both structures, with the stone's hull and
// mass, each alone on a floor and kept awake: what moving that many pieces costs.
double raw_spread_step(StructureRoom& room) {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher(&configuration);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld dynamics(&dispatcher, &broadphase, &solver, &configuration);
  dynamics.setGravity(btVector3(0, engine::PhysicsWorld::kDefaultGravity, 0));
  dynamics.getSolverInfo().m_numIterations =
      std::max(1, engine::PhysicsWorld::of(room.world()).solver_iterations());
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  auto add = [&](std::unique_ptr<btCollisionShape> shape, float mass, const btVector3& at) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0.0f) shape->calculateLocalInertia(mass, inertia);
    auto body = std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(mass, nullptr, shape.get(), inertia));
    body->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
    body->setFriction(0.6f);
    if (mass > 0.0f) body->forceActivationState(DISABLE_DEACTIVATION);
    dynamics.addRigidBody(body.get());
    shapes.push_back(std::move(shape));
    bodies.push_back(std::move(body));
  };
  add(std::make_unique<btBoxShape>(btVector3(40, 0.5f, 40)), 0.0f, btVector3(0, -0.5f, 0));
  int placed = 0;
  for (StructureBonds* s : {&room.wall(), &room.tower()}) {
    for (int p = 0; p < s->PieceCount(); ++p) {
      if (!s->Piece(p)) continue;  // a loose stone whose time ran out
      const engine::Object& stone = s->Piece(p)->object();
      const auto* mesh = stone.get_component<engine::MeshCollider>();
      const auto* body = stone.get_component<engine::RigidBody>();
      auto hull = std::make_unique<btConvexHullShape>();
      if (mesh && mesh->mesh) {
        for (const engine::Vec3& v : mesh->mesh->vertices)
          hull->addPoint(btVector3(v.x, v.y, v.z), false);
      }
      hull->recalcLocalAabb();
      hull->optimizeConvexHull();
      const float x = static_cast<float>(placed % 14 - 7) * 0.8f;
      const float z = static_cast<float>(placed / 14 - 6) * 0.8f;
      add(std::move(hull), body ? body->mass : 1.0f, btVector3(x, 0.4f, z));
      ++placed;
    }
  }
  for (int i = 0; i < 20; ++i) dynamics.stepSimulation(kStep, 0);
  std::vector<double> steps;
  for (int i = 0; i < kRawSteps; ++i) {
    const Clock::time_point start = Clock::now();
    dynamics.stepSimulation(kStep, 0);
    steps.push_back(seconds_since(start));
  }
  for (auto& b : bodies) dynamics.removeRigidBody(b.get());
  return median(steps);
}

void BM_BreakWallAndTower(benchmark::State& state) {
  engine::Log::set_echo(false);
  std::vector<double> busiest, first_busiest, raw, ratio;
  Run first;
  Run later;
  for (auto _ : state) {
    StructureRoom room;
    std::string error;
    if (!room.load(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    for (int i = 0; i < 10; ++i) room.frame();  // every piece starts, the governor measures
    const Run a = break_down(room);
    room.use(1);
    const Run b = break_down(room);
    if (a.islands_formed == 0 || b.islands_formed == 0) {
      state.SkipWithError("the tower was not cut through: no island fell");
      return;
    }
    const double raw_step = raw_spread_step(room);
    first_busiest.push_back(a.busiest);
    busiest.push_back(b.busiest);
    raw.push_back(raw_step);
    ratio.push_back(raw_step > 0.0 ? b.busiest / raw_step : 0.0);
    for (auto [into, from] : {std::pair{&first, &a}, std::pair{&later, &b}}) {
      into->news = std::max(into->news, from->news);
      into->bullet = std::max(into->bullet, from->bullet);
      into->blast_news = std::max(into->blast_news, from->blast_news);
      into->blast_bullet = std::max(into->blast_bullet, from->blast_bullet);
      into->island_news = std::max(into->island_news, from->island_news);
      into->island_bullet = std::max(into->island_bullet, from->island_bullet);
      into->busiest_index = from->busiest_index;
      into->blast_call = std::max(into->blast_call, from->blast_call);
      into->loose = from->loose;
      into->standing = from->standing;
    }
    state.SetIterationTime(b.busiest);
  }
  auto ms = [](double s) { return s * 1e3; };
  state.counters["stones"] = 168;
  state.counters["busiest_min_ms"] = ms(*std::min_element(busiest.begin(), busiest.end()));
  state.counters["busiest_median_ms"] = ms(median(busiest));
  state.counters["busiest_frame"] = later.busiest_index;
  state.counters["blast_calls_ms"] = ms(later.blast_call);
  state.counters["first_in_world_busiest_median_ms"] = ms(median(first_busiest));
  state.counters["raw_spread_step_ms"] = ms(median(raw));
  state.counters["busiest_to_raw_median"] = median(ratio);
  state.counters["loose_at_end"] = later.loose;
  state.counters["standing_at_end"] = later.standing;
  state.counters["news_in_break"] = static_cast<double>(later.news);
  state.counters["bullet_requests_in_break"] = static_cast<double>(later.bullet);
  state.counters["news_in_blast_frames"] = static_cast<double>(later.blast_news);
  state.counters["bullet_requests_in_blast_frames"] = static_cast<double>(later.blast_bullet);
  state.counters["news_in_island_frame"] = static_cast<double>(later.island_news);
  state.counters["bullet_requests_in_island_frame"] = static_cast<double>(later.island_bullet);
  state.counters["first_in_world_news_in_break"] = static_cast<double>(first.news);
  state.counters["first_in_world_bullet_requests_in_break"] = static_cast<double>(first.bullet);
  state.counters["first_in_world_news_in_blast_frames"] = static_cast<double>(first.blast_news);
  state.counters["first_in_world_bullet_requests_in_blast_frames"] =
      static_cast<double>(first.blast_bullet);
}

// Loading the wall and the tower: their groups, their bonds, their island bodies, and every
// stone put once through each island body and through standing, as the break will use them.
void BM_LoadWallAndTower(benchmark::State& state) {
  engine::Log::set_echo(false);
  for (auto _ : state) {
    StructureRoom room;
    std::string error;
    if (!room.load(error, 1)) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.SetIterationTime(room.placing_seconds());
  }
}

// The wall's bonds, from its committed content.
struct WallBonds {
  int pieces = 0;
  std::vector<int> a, b, anchors;
  std::vector<float> strength, anchor_strength;
};

bool wall_bonds(WallBonds& out, std::string& error) {
  StructureRoom room;
  if (!room.load(error, 1)) return false;
  const StructureBonds& s = room.wall();
  out.pieces = s.PieceCount();
  out.a = s.bondPieceA;
  out.b = s.bondPieceB;
  out.anchors = s.anchorPieces;
  for (float area : s.bondArea) out.strength.push_back(area * s.bondStrength);
  for (float area : s.anchorArea) out.anchor_strength.push_back(area * s.bondStrength);
  return true;
}

// The search the break runs after a hit, on the wall's graph: bonds broken six at a time round
// a random stone, each time followed by the search of the standing part, until the wall is down.
void BM_IslandSearchPerBond(benchmark::State& state) {
  engine::Log::set_echo(false);
  WallBonds w;
  std::string error;
  if (!wall_bonds(w, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  SupportGraph graph;
  std::mt19937 rng(5);
  double seconds = 0.0;
  uint64_t visited = 0;
  uint64_t searches = 0;
  uint64_t news = 0;
  for (auto _ : state) {
    graph.Build(w.pieces, w.a, w.b, w.strength, w.anchors, w.anchor_strength);
    const uint64_t before_news = g_new_calls.load();
    const uint64_t before_visits = graph.BondsVisited();
    Clock::time_point start = Clock::now();
    double spent = 0.0;
    for (int round = 0; round < 40; ++round) {
      state.PauseTiming();
      for (int k = 0; k < 6; ++k) {
        const int bond = static_cast<int>(rng() % static_cast<uint32_t>(graph.BondCount()));
        graph.Damage(bond, 1e9f);
      }
      state.ResumeTiming();
      start = Clock::now();
      const int parts = graph.Split(SupportGraph::kStanding);
      for (int i = 0; i < parts; ++i) {
        for (int k = 0; k < graph.ComponentSize(i); ++k) {
          graph.SetGroup(graph.Component(i)[k], SupportGraph::kLoose);
        }
      }
      spent += seconds_since(start);
      ++searches;
    }
    seconds += spent;
    visited += graph.BondsVisited() - before_visits;
    news += g_new_calls.load() - before_news;
  }
  state.counters["bonds"] = static_cast<double>(w.a.size() + w.anchors.size());
  state.counters["ns_per_bond_visited"] = visited > 0 ? seconds * 1e9 / visited : 0.0;
  state.counters["us_per_search"] = searches > 0 ? seconds * 1e6 / searches : 0.0;
  state.counters["ns_per_bond_of_the_wall"] =
      searches > 0 ? seconds * 1e9 / searches / static_cast<double>(w.a.size() + w.anchors.size())
                   : 0.0;
  state.counters["news_in_searches"] = static_cast<double>(news);
}

}  // namespace

BENCHMARK(BM_BreakWallAndTower)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWallAndTower)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IslandSearchPerBond)->Iterations(200)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
