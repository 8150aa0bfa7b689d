/*
 * Turns the argument list into an Options, or into one line that says why it can't. A single pass
 * reads each option and checks its value on the spot, so the leftmost fault is the one reported;
 * rules that tie options together (a mesh needs a name, anchors need a structure) wait until the
 * pass is over, when the order on the line no longer matters. Since the output is filled as the
 * pass goes, it may be half set after a failure and is meant for use only after true.
 */
#include "tools/make_breakables/command_line.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace breakables {
namespace {

// Accepts plain decimal digits only: a sign, a space or a point is refused, which strtoull alone
// would let through or stop at. `out` is written even when the number is above `limit`, so callers
// must look at the result first.
bool whole_number(const std::string& text, uint64_t limit, uint64_t& out) {
  // The largest 19-digit number, 9999999999999999999, still fits in 64 bits, so the conversion
  // below can't overflow and needs no errno check.
  if (text.empty() || text.size() > 19 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  out = std::strtoull(text.c_str(), nullptr, 10);
  return out <= limit;
}

// Reads the list into `cells`, level 1 first, replacing what was there, defaults included.
// `structure` must already be final, as it decides the limit for the first number.
bool parse_cells(const std::string& text, bool structure, std::vector<int>& cells,
                 std::string& error) {
  const std::string want = "--cells \"" + text +
                           "\": expected one to three whole numbers from 2 to " +
                           std::to_string(kMaxCells) + ", separated by commas (as in 8,4,3)";
  // The limit for the number about to be stored, where `level` is how many are stored already: the
  // first may reach 256 in a structure, later ones 64.
  auto most = [&](size_t level) {
    return level == 0 && structure ? kMaxStructureCells : kMaxCells;
  };
  cells.clear();
  size_t at = 0;
  while (true) {
    const size_t comma = text.find(',', at);
    const std::string item =
        text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    uint64_t n = 0;
    // The limit of 1000000 is only a cap for reading: 65 passes here and gets the more exact
    // message below, while 2000000 gets the general one. A fourth number is refused here too.
    if (!whole_number(item, 1000000, n) || cells.size() == 3) {
      error = want;
      return false;
    }
    if (n < 2 || n > static_cast<uint64_t>(most(cells.size()))) {
      error = "--cells \"" + text + "\": " +
              (n < 2 ? "a piece must break into 2 cells or more, not " + item
                     : item + " is more than the " + std::to_string(most(cells.size())) +
                           " cells a piece may break into" +
                           (cells.empty() && !structure
                                ? " (a --structure may have up to " +
                                      std::to_string(kMaxStructureCells) + " large pieces)"
                                : ""));
      return false;
    }
    cells.push_back(static_cast<int>(n));
    if (comma == std::string::npos) break;
    // After a trailing comma, `at` equals the text's length, which substr allows; the item is then
    // empty and whole_number refuses it, so "8," is a fault and not one level.
    at = comma + 1;
  }
  // Counts the whole and the pieces of every level, as each level multiplies the one before. 8,4,3
  // gives 1 + 8 + 32 + 96 = 137; 64,64 gives 1 + 64 + 4096 = 4161 and is refused although each
  // number is allowed. The limits above keep the products small enough for a 32-bit long.
  long pieces = 1;
  long level = 1;
  for (int n : cells) {
    level *= n;
    pieces += level;
  }
  if (pieces > kMaxPieces) {
    error = "--cells \"" + text + "\": " + std::to_string(pieces) +
            " pieces in all, more than the " + std::to_string(kMaxPieces) + " a prop may have";
    return false;
  }
  return true;
}

// The name becomes a file, a folder and part of the mesh names, so dots, slashes and spaces can't
// be let in. The explicit ranges keep the answer the same in every locale, unlike isalpha.
bool valid_name(const std::string& name) {
  if (name.empty() || name.size() > 40 || name[0] < 'a' || name[0] > 'z') return false;
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

}  // namespace

// Starts from fresh defaults, so nothing set earlier in `out` survives. When an option is repeated
// the last value wins, except for --anchor-to, which adds to its list.
bool parse_options(const std::vector<std::string>& args,
                   const std::filesystem::path& default_content, Options& out, std::string& error) {
  out = Options{};
  out.content = default_content;
  bool named = false;
  // The options given that make sense only with a mesh, in line order, so that the message after
  // the loop can name the first of them.
  std::vector<std::string> mesh_only;
  // A structure changes what --cells allows, wherever it stands on the line.
  for (const std::string& arg : args) out.structure = out.structure || arg == "--structure";
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Help ends the reading at once and skips the checks after the loop, so "--seed 3 --help"
    // succeeds without a mesh. A fault further left still comes first.
    if (arg == "--help" || arg == "-h") {
      out.help = true;
      return true;
    }
    if (arg == "--structure") {
      mesh_only.push_back(arg);
      continue;
    }
    static const char* kTakeValue[] = {"--content",
                                       "--mesh",
                                       "--name",
                                       "--seed",
                                       "--cells",
                                       "--mass",
                                       "--outside-material",
                                       "--inside-material",
                                       "--anchor-to"};
    bool known = false;
    for (const char* k : kTakeValue) known = known || arg == k;
    if (!known) {
      error = "unknown option \"" + arg + "\" (see make_breakables --help)";
      return false;
    }
    // A value that starts with "--" counts as missing, so "--name --seed 3" is reported at --name
    // and doesn't take "--seed" as the name. A single dash passes: "--mass -5" gets as far as the
    // check for a number above 0.
    if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].rfind("--", 0) == 0) {
      error = arg + " needs a value (see make_breakables --help)";
      return false;
    }
    const std::string& value = args[++i];
    if (arg != "--content" && arg != "--mesh") mesh_only.push_back(arg);
    if (arg == "--content") {
      out.content = value;
    } else if (arg == "--mesh") {
      out.mesh = std::filesystem::path(value);
    } else if (arg == "--name") {
      if (!valid_name(value)) {
        error = "--name \"" + value +
                "\": expected lower-case letters, digits and _, starting with a letter, at most "
                "40 (it names the prop's files)";
        return false;
      }
      // A prop's name is also its file name, so any of these would collide with what the tool
      // generates itself. A new built-in family needs its folder name added here.
      for (const char* taken :
           {"barrel", "cube", "egg", "wall", "tower", "break_dust", "explosionsphere"}) {
        if (value == taken) {
          error =
              "--name \"" + value + "\" is taken by the tool's own " +
              (value == "break_dust" || value == "explosionsphere" ? "shared template" : "family") +
              "; choose another";
          return false;
        }
      }
      out.name = value;
      named = true;
    } else if (arg == "--seed") {
      uint64_t seed = 0;
      if (!whole_number(value, 4294967295u, seed)) {
        error = "--seed \"" + value + "\": expected a whole number from 0 to 4294967295";
        return false;
      }
      out.seed = static_cast<uint32_t>(seed);
    } else if (arg == "--cells") {
      if (!parse_cells(value, out.structure, out.cells, error)) return false;
    } else if (arg == "--anchor-to") {
      out.anchor_to.emplace_back(value);
    } else if (arg == "--mass") {
      char* end = nullptr;
      errno = 0;
      const double mass = std::strtod(value.c_str(), &end);
      // The end check refuses trailing text such as "12kg", and errno refuses numbers too large or
      // too small for a double. strtod also reads "inf" and "nan", and since nan <= 0.0 is false,
      // only isfinite stops that one.
      if (end != value.c_str() + value.size() || errno != 0 || !std::isfinite(mass) ||
          mass <= 0.0) {
        error = "--mass \"" + value + "\": expected kilograms, a number above 0";
        return false;
      }
      out.mass = mass;
    } else if (arg == "--outside-material") {
      out.outside_material = value;
    } else if (arg == "--inside-material") {
      out.inside_material = value;
    }
  }
  // This check comes before the other two so that the missing mesh is named first: "--anchor-to
  // a.obj" alone asks for --mesh, and for --structure only once a mesh is there.
  if (!out.mesh && !mesh_only.empty()) {
    error = mesh_only.front() + " is for cutting a mesh: give --mesh FILE too";
    return false;
  }
  if (!out.anchor_to.empty() && !out.structure) {
    error = "--anchor-to is for a structure: give --structure too";
    return false;
  }
  if (out.mesh && !named) {
    error = "--mesh needs --name NAME, which names the prop's files";
    return false;
  }
  return true;
}

// The defaults and limits are written out here as plain text (8,4,3, 64, 256, 500 kg, the
// materials), so a change to Options or the constants must be repeated in it by hand.
std::string usage_text() {
  return R"(usage: make_breakables [--content DIR]
       make_breakables --mesh FILE --name NAME [--seed N] [--cells A,B,C] [--mass KG]
                       [--outside-material M] [--inside-material M]
                       [--structure [--anchor-to FILE]...] [--content DIR]

Without --mesh: writes the barrel, the cube, the egg, the wall and the tower
(templates/destruction/barrel.json and the rest, their folders, and their meshes in
meshes.json) into the content folder.

With --mesh: cuts the mesh into a prop that the game loads as templates/destruction/NAME.json.
  --mesh FILE     an OBJ, glTF, PLY or other mesh file, in metres with y up. The prop stands
                  where the mesh stands in its file, so put its base at y = 0.
  --name NAME     lower-case letters, digits and _, starting with a letter. The prop's files are
                  templates/destruction/NAME.json and NAME/, its meshes destruction/NAME/...;
                  running again with the same name replaces them.
  --seed N        0 to 4294967295 (default 0). The same mesh, seed and cells give the same pieces.
  --cells A,B,C   the whole breaks into A pieces, each of them into B, each of those into C; one
                  to three numbers from 2 to 64 (default 8,4,3), fewer numbers for fewer levels.
                  The pieces are compact Voronoi cells of even volume.
  --mass KG       the whole prop's mass (default 500 kg for each cubic metre of the mesh); each
                  piece gets an equal share of its parent's.
  --outside-material M   (default destruction_barrel_wood) and
  --inside-material M    (default destruction_barrel_split): materials of materials.json, for the
                  mesh's own surface and for the faces that the cuts make.
  --structure     the prop stands as a structure: its large pieces are bonded where they share
                  a face and anchored where they rest on the ground (y = 0). When it breaks, only
                  what the hit reaches comes loose, and any part left without an anchor falls
                  as one body. Its first level may have up to 256 pieces.
  --anchor-to FILE   (with --structure, again for each) a static object in the same frame as
                  the mesh, closed and convex or of convex parts: pieces resting on it are
                  anchored too. The object is not part of the prop; place it in the scene.
  --content DIR   the content folder (default: the one next to the sources).

The mesh must be closed and convex, or made of separate closed convex parts that at most touch
(a table as a top and four legs). A convex mesh is cut exactly. A mesh of several parts is cut
part by part: the first level's pieces are shared out among the parts by volume, at least one
each, so no piece spans two parts, and the whole prop collides as its parts. A part that is
open, not convex, or passes into another is refused with one line naming the part and why:
split it into convex parts in your modelling tool.
)";
}

}  // namespace breakables
