/*
 * Turns the parsed options into a filled family in a fixed order: material names are checked
 * first, then the mesh is read, the fields set, the support meshes loaded and the whole piece
 * broken down. The first failure stops the run with its message in the error string. The output
 * family is untouched until the mesh has been read, but a later failure leaves it partly filled.
 */
#include "tools/make_breakables/mesh_prop.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tools/make_breakables/mesh_file.h"

namespace breakables {
namespace {

bool materials_exist(const Options& o, std::string& error) {
  const std::filesystem::path file = o.content / "materials.json";
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  // With exceptions off, malformed or empty text gives a discarded value, so one test below covers
  // a missing file, bad JSON and a non-object.
  const nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
  if (!in || doc.is_discarded() || !doc.is_object()) {
    error = file.string() + ": cannot read the materials the prop names (a JSON object of them)";
    return false;
  }
  for (const auto& [option, name] : {std::pair{"--outside-material", &o.outside_material},
                                     std::pair{"--inside-material", &o.inside_material}}) {
    if (!doc.contains(*name)) {
      error = std::string(option) + " \"" + *name + "\": " + file.string() +
              " has no material of that name";
      return false;
    }
  }
  return true;
}

}  // namespace

bool mesh_family(const Options& o, Family& f, std::string& error) {
  if (!o.mesh) {
    error = "no mesh given";
    return false;
  }
  if (!materials_exist(o, error)) return false;
  std::vector<Polytope> parts;
  if (!read_convex_parts(*o.mesh, parts, error)) return false;
  // Summed before the parts are moved into the whole piece, since the default mass needs it.
  double volume = 0.0;
  for (const Polytope& p : parts) volume += p.volume();

  f = Family{};
  f.folder = o.name;
  f.mesh_file = o.mesh->filename().string();
  f.class_prefix.clear();
  f.deepest_level = static_cast<int>(o.cells.size());
  f.cargo = false;
  f.outside_material = o.outside_material;
  f.inside_material = o.inside_material;
  f.break_sounds = {"destruction_break_wood", "destruction_break_wood_2"};
  f.whole = make_piece(0, std::move(parts), o.mass ? *o.mass : kDefaultDensity * volume);
  f.structure.on = o.structure;
  for (const std::filesystem::path& support : o.anchor_to) {
    std::vector<Polytope> pieces;
    if (!read_convex_parts(support, pieces, error)) {
      error = "--anchor-to: " + error;
      return false;
    }
    // Supports from several files end up in one flat list, in option order.
    for (Polytope& p : pieces) f.structure.supports.push_back(std::move(p));
  }
  // Seeded from the options, so the same seed repeats the same random sequence.
  Random random(o.seed);
  std::string why;
  if (!break_down(f.whole, o.cells, random, why)) {
    error = o.mesh->string() + ": " + why;
    return false;
  }
  return true;
}

}  // namespace breakables
