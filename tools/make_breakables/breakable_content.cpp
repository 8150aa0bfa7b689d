#include "tools/make_breakables/breakable_content.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>
#include <vector>

#include "tools/make_breakables/bonds.h"
#include "tools/make_breakables/families.h"
#include "tools/make_breakables/json_layout.h"

namespace breakables {
namespace {

using nlohmann::ordered_json;

const std::string kFolder = kTemplateFolder;
const std::string kBreakEffect = kFolder + "/break_dust.json";
const std::string kExplosionSphere = kFolder + "/ExplosionSphere.json";

// Content is written to the micrometre (and the degree to a millionth): enough for any piece,
// and it keeps the last bits of the maths out of the committed files.
double rounded(double x) {
  const double r = std::round(x * 1e6) / 1e6;
  return r == 0.0 ? 0.0 : r;  // no "-0.0"
}

ordered_json vec(const glm::dvec3& v) {
  return {rounded(v.x), rounded(v.y), rounded(v.z)};
}

// One name per distinct mesh: pieces that are the same shape share it.
class MeshTable {
 public:
  explicit MeshTable(ordered_json& out) : out_(out) {}

  std::string add(const std::string& family, const std::string& kind, const Solid& mesh) {
    ordered_json entry;
    ordered_json vertices = ordered_json::array();
    for (const glm::dvec3& v : mesh.vertices) vertices.push_back(vec(v));
    entry["vertices"] = std::move(vertices);
    entry["indices"] = mesh.indices;
    // The cut faces take the renderer's second material, the inside one.
    if (mesh.cut_indices > 0) {
      entry["slots"] = {mesh.indices.size() - mesh.cut_indices, mesh.cut_indices};
    }
    const std::string key = entry.dump();
    auto it = by_content_.find(key);
    if (it != by_content_.end()) return it->second;
    const std::string name = std::string(kMeshPrefix) + family + "/" + kind + "_" +
                             std::to_string(counts_[family + "/" + kind]++);
    by_content_.emplace(key, name);
    out_[name] = std::move(entry);
    return name;
  }

 private:
  ordered_json& out_;
  std::map<std::string, std::string> by_content_;
  std::map<std::string, int> counts_;
};

class FamilyWriter {
 public:
  FamilyWriter(const Family& f, GeneratedContent& out) : f_(f), out_(out), meshes_(out.meshes) {}

  void write() {
    const Piece& whole = f_.whole;
    std::vector<std::string> dl1;
    std::vector<std::string> dl2;
    for (size_t k = 0; k < whole.children.size(); ++k) {
      dl1.push_back(dl1_group(k));
      if (f_.deepest_level >= 2) dl2.push_back(dl2_group(k));
    }
    std::vector<std::string> cargo;
    for (const CargoKind& c : f_.cargo_kinds) cargo.push_back(cargo_template(c));

    ordered_json controller;
    controller["type"] = controller_type(f_);
    controller["DL1Enabled"] = true;
    controller["DL2Enabled"] = f_.deepest_level >= 2;
    controller["DL3Enabled"] = f_.deepest_level >= 3;
    controller["DL1BreakStrength"] = f_.break_strength[0];
    controller["DL2BreakStrength"] = f_.break_strength[1];
    controller["DL3BreakStrength"] = f_.break_strength[2];
    if (f_.shrink_colliders) {
      controller["shrinkDL1Collider"] = true;
      controller["shrinkDL2Collider"] = f_.deepest_level >= 2;
    }
    controller["outsideMaterial"] = f_.outside_material;
    controller["insideMaterial"] = f_.inside_material;
    // Pieces of several tones keep their own materials.
    controller["overrideMaterials"] = f_.outside_tones.empty();
    controller["playDL0ParticleSystem"] = true;
    controller["playDL1ParticleSystem"] = true;
    // Debris is too small to be heard one by one; the governor spaces the rest.
    controller["playDL0BreakSound"] = true;
    controller["playDL1BreakSound"] = true;
    controller["breakSounds"] = f_.break_sounds;
    controller["explosionSound"] = "destruction_explosion";
    controller["breakParticleSystem"] = kBreakEffect;
    controller["particleSystemLifetime"] = 1.0;
    controller["breakableChunks_DL1"] = dl1;
    controller["breakableChunks_DL2"] = dl2;
    if (f_.cargo) controller["cargoObjects"] = cargo;
    // A structure's blasts are its bonds' business: the sphere only puffs what comes loose.
    if (f_.structure.on) controller["_finalExplosionScale"] = {1.6, 1.6, 1.6};
    // Walking into a prop pushes it about without breaking it.
    controller["tagArray"] = {"Player"};

    ordered_json components = ordered_json::array({controller});
    if (f_.structure.on) components.push_back(structure_bonds());

    ordered_json root;
    root["name"] = object_name(f_);
    root["//"] = f_.mesh_file.empty()
                     ? "Made by tools/make_breakables; edit the tool, not this file."
                     : "Cut from " + f_.mesh_file +
                           " by tools/make_breakables --mesh; cut it again rather than edit this "
                           "file.";
    root["components"] = std::move(components);
    root["children"] = ordered_json::array({piece(whole, Placement{}, object_name(f_) + "_DL0")});
    emit(kFolder + "/" + f_.folder + ".json", root);
  }

 private:
  std::string path(const std::string& file) const {
    return kFolder + "/" + f_.folder + "/" + file + ".json";
  }

  void emit(const std::string& file, const ordered_json& root) {
    out_.files[file] = layout_json(root);
  }

  // A group template: its root carries the group and a body with the mass the pieces share;
  // the pieces stand where they were in the piece that breaks into them, which lends the group
  // its placement.
  ordered_json group_root(int level, size_t k, double mass) const {
    ordered_json root;
    root["name"] = object_name(f_) + "_DL" + std::to_string(level) + "_Group_" + std::to_string(k);
    root["components"] = ordered_json::array(
        {{{"type", group_type(f_, level)}}, {{"type", "RigidBody"}, {"mass", rounded(mass)}}});
    return root;
  }

  // The bonds between the large pieces, by their group's place in breakableChunks_DL1, and the
  // anchors on the ground and the supports.
  ordered_json structure_bonds() const {
    std::vector<const Polytope*> pieces;
    for (const Piece& large : f_.whole.children) pieces.push_back(&large.parts[0]);
    std::vector<Polytope> supports = f_.structure.supports;
    supports.push_back(ground());
    ordered_json a = ordered_json::array(), b = ordered_json::array(), area = ordered_json::array();
    for (const Bond& bond : bonds_between(pieces)) {
      a.push_back(bond.a);
      b.push_back(bond.b);
      area.push_back(rounded(bond.area));
    }
    ordered_json anchored = ordered_json::array(), anchor_area = ordered_json::array();
    for (const Anchor& anchor : anchors_on(pieces, supports)) {
      anchored.push_back(anchor.piece);
      anchor_area.push_back(rounded(anchor.area));
    }
    const StructureSettings& s = f_.structure;
    ordered_json c;
    c["type"] = "StructureBonds";
    c["bondStrength"] = rounded(s.bond_strength);
    c["impactReach"] = rounded(s.impact_reach);
    c["explosionReach"] = rounded(s.explosion_reach);
    c["explosionDamage"] = rounded(s.explosion_damage);
    c["looseSpeed"] = rounded(s.loose_speed);
    c["islandBodies"] = s.island_bodies;
    c["bondPieceA"] = std::move(a);
    c["bondPieceB"] = std::move(b);
    c["bondArea"] = std::move(area);
    c["anchorPieces"] = std::move(anchored);
    c["anchorArea"] = std::move(anchor_area);
    return c;
  }

  std::string dl1_group(size_t k) {
    const Piece& large = f_.whole.children[k];
    ordered_json root = group_root(1, k, large.mass);
    root["children"] = ordered_json::array(
        {piece(large, f_.whole.placement, object_name(f_) + "_DL1_" + std::to_string(k),
               static_cast<int>(k))});
    const std::string file = path("dl1_group_" + std::to_string(k));
    emit(file, root);
    return file;
  }

  std::string dl2_group(size_t k) {
    const Piece& large = f_.whole.children[k];
    ordered_json root = group_root(2, k, large.mass);
    ordered_json children = ordered_json::array();
    for (size_t j = 0; j < large.children.size(); ++j) {
      children.push_back(
          piece(large.children[j], large.placement,
                object_name(f_) + "_DL2_" + std::to_string(k) + "_" + std::to_string(j)));
    }
    root["children"] = std::move(children);
    const std::string file = path("dl2_group_" + std::to_string(k));
    emit(file, root);
    return file;
  }

  ordered_json piece(const Piece& p, const Placement& frame, const std::string& name,
                     int tone = -1) {
    ordered_json o;
    o["name"] = name;
    o["tag"] = "Breakable";
    // Debris waits inside its level-2 piece, switched off, until that piece breaks.
    if (p.level == 3) o["active"] = false;
    const Placement local = relative(frame, p.placement);
    o["position"] = vec(local.position);
    if (local.scale != glm::dvec3(1.0)) {
      if (local.scale.x == local.scale.y && local.scale.y == local.scale.z) {
        o["scale"] = rounded(local.scale.x);
      } else {
        o["scale"] = vec(local.scale);
      }
    }

    ordered_json behaviour;
    behaviour["type"] = piece_type(f_, p.level);
    if (p.level == 0 && f_.player_can_break) behaviour["playerCanBreak"] = true;
    static const char* kKinds[] = {"whole", "dl1", "dl2", "dl3"};
    const std::string kind = kKinds[p.level];
    std::string mesh;
    ordered_json collider;
    if (p.shape == PieceShape::Box) {
      // A box shows as the primitive unless cuts made some of its faces.
      mesh = p.mesh.cut_indices > 0 ? meshes_.add(f_.folder, kind, p.mesh) : "box";
      collider = {{"type", "BoxCollider"}};
    } else {
      mesh = meshes_.add(f_.folder, kind, p.mesh);
      const std::string hull = p.hulls.empty() ? mesh : meshes_.add(f_.folder, "hull", p.hulls[0]);
      collider = {{"type", "MeshCollider"}, {"mesh", hull}};
      // A structure's piece stands still, then moves: one shape for both.
      if (f_.structure.on && p.level == 1) collider["convex"] = true;
    }
    ordered_json body = {{"type", "RigidBody"}, {"mass", rounded(p.mass)}};
    // A structure's whole stands where it was put until it breaks.
    if (f_.structure.on && p.level == 0) body["is_kinematic"] = true;
    const std::string outside =
        tone >= 0 && !f_.outside_tones.empty()
            ? f_.outside_tones[static_cast<size_t>(tone) % f_.outside_tones.size()]
            : f_.outside_material;
    o["components"] = ordered_json::array(
        {behaviour,
         body,
         collider,
         {{"type", "Renderer"}, {"mesh", mesh}, {"materials", {outside, f_.inside_material}}}});

    // A whole object of several parts collides as their hulls: the first on the piece, the
    // others on children of it, which the piece's body takes into its shape.
    if (p.hulls.size() > 1) {
      ordered_json hulls = ordered_json::array();
      for (size_t k = 1; k < p.hulls.size(); ++k) {
        ordered_json h;
        h["name"] = name + "_Hull_" + std::to_string(k);
        h["components"] = ordered_json::array(
            {{{"type", "MeshCollider"}, {"mesh", meshes_.add(f_.folder, "hull", p.hulls[k])}}});
        hulls.push_back(std::move(h));
      }
      o["children"] = std::move(hulls);
    }

    if (!p.children.empty() && p.level == 2) {
      ordered_json debris = ordered_json::array();
      for (size_t i = 0; i < p.children.size(); ++i) {
        debris.push_back(piece(p.children[i], p.placement, debris_name(name, i)));
      }
      o["children"] = std::move(debris);
    }
    return o;
  }

  std::string debris_name(const std::string& level2_name, size_t i) const {
    // "Barrel_DL2_3_1" -> "Barrel_DL3_3_1_0"
    const std::string tag = "_DL2_";
    const size_t at = level2_name.find(tag);
    return level2_name.substr(0, at) + "_DL3_" + level2_name.substr(at + tag.size()) + "_" +
           std::to_string(i);
  }

  std::string cargo_template(const CargoKind& c) {
    ordered_json cargo = {{"type", "Cargo"}};
    cargo[c.box ? "scaleBoxCol" : "scaleSphereCollider"] = true;
    ordered_json root;
    root["name"] = c.name;
    root["tag"] = "Cargo";
    root["scale"] = rounded(c.size);
    root["components"] = ordered_json::array(
        {cargo,
         // It comes to rest in the heap of its prop's pieces, as they do (their sleep settings,
         // tuned in destruction_bench): a body that settles slower keeps its heap awake.
         {{"type", "RigidBody"},
          {"mass", rounded(c.mass)},
          {"angular_drag", 3},
          {"sleep_threshold", 1},
          {"angular_sleep_threshold", 2},
          {"sleep_time", 0.1},
          {"rolling_friction", 0.15}},
         {{"type", c.box ? "BoxCollider" : "SphereCollider"}},
         {{"type", "Renderer"}, {"mesh", c.box ? "box" : "sphere"}, {"materials", {c.material}}}});
    const std::string file = path(c.file);
    emit(file, root);
    return file;
  }

  const Family& f_;
  GeneratedContent& out_;
  MeshTable meshes_;
};

void shared_templates(GeneratedContent& out) {
  // A puff where a piece breaks; the pieces destroy it after the controller's effect lifetime.
  ordered_json dust;
  dust["name"] = "BreakDust";
  dust["scale"] = 0.5;
  dust["components"] = ordered_json::array({{{"type", "Renderer"},
                                             {"mesh", "sphere"},
                                             {"materials", {"destruction_dust"}},
                                             {"cast_shadows", false}}});
  out.files[kBreakEffect] = layout_json(dust);

  // The pooled blast. A unit sphere that its controller grows from nothing to a few metres
  // across. It is solid and kinematic, so it shoves what it grows into, and heavy, so that a
  // piece it sends flying into it meets a real impact.
  ordered_json sphere;
  sphere["name"] = "ExplosionSphere";
  sphere["tag"] = "Explosive";
  sphere["position"] = {0.0, -100.0, 0.0};
  sphere["components"] = ordered_json::array(
      {{{"type", "ExplosionSphereController"}},
       {{"type", "RigidBody"}, {"mass", 50.0}, {"is_kinematic", true}, {"use_gravity", false}},
       {{"type", "SphereCollider"}},
       {{"type", "Renderer"},
        {"mesh", "sphere"},
        {"materials", {"destruction_blast"}},
        {"cast_shadows", false}}});
  out.files[kExplosionSphere] = layout_json(sphere);
}

bool read_file(const std::filesystem::path& p, std::string& text) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

bool write_file(const std::filesystem::path& p, const std::string& text, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(p.parent_path(), ec);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    error = p.string() + ": cannot write the file";
    return false;
  }
  return true;
}

}  // namespace

GeneratedContent generate_content(const std::vector<Family>& families) {
  GeneratedContent out;
  for (const Family& f : families) {
    FamilyWriter(f, out).write();
    out.folders.push_back(kFolder + "/" + f.folder);
    out.mesh_prefixes.push_back(std::string(kMeshPrefix) + f.folder + "/");
  }
  shared_templates(out);
  return out;
}

GeneratedContent generate_breakables() {
  return generate_content(make_families());
}

bool merge_meshes(const std::string& existing, const ordered_json& meshes,
                  const std::vector<std::string>& prefixes, std::string& merged,
                  std::string& error) {
  ordered_json doc = ordered_json::object();
  if (!existing.empty()) {
    doc = ordered_json::parse(existing, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
      error = std::string(kMeshFile) + ": not a JSON object of meshes by name; fix or remove it";
      return false;
    }
  }
  ordered_json out = ordered_json::object();
  for (const auto& [name, entry] : doc.items()) {
    const bool ours = std::any_of(prefixes.begin(), prefixes.end(),
                                  [&](const std::string& p) { return name.rfind(p, 0) == 0; });
    if (!ours) out[name] = entry;
  }
  for (const auto& [name, entry] : meshes.items()) out[name] = entry;
  merged = layout_json(out);
  return true;
}

bool write_breakables(const GeneratedContent& content, const std::filesystem::path& root,
                      std::string& error) {
  std::string existing;
  const std::filesystem::path mesh_path = root / kMeshFile;
  std::error_code ec;
  if (std::filesystem::exists(mesh_path, ec) && !read_file(mesh_path, existing)) {
    error = mesh_path.string() + ": cannot read the file";
    return false;
  }
  std::string merged;
  if (!merge_meshes(existing, content.meshes, content.mesh_prefixes, merged, error)) return false;

  for (const auto& [file, text] : content.files) {
    if (!write_file(root / file, text, error)) return false;
  }
  if (!write_file(mesh_path, merged, error)) return false;

  std::vector<std::filesystem::path> stale;
  for (const std::string& folder : content.folders) {
    for (auto it = std::filesystem::recursive_directory_iterator(root / folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file()) continue;
      const std::string rel = std::filesystem::relative(it->path(), root).generic_string();
      if (!content.files.count(rel)) stale.push_back(it->path());
    }
  }
  for (const auto& p : stale) std::filesystem::remove(p, ec);
  return true;
}

}  // namespace breakables
