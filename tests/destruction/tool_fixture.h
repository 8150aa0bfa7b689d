#pragma once

// Running tools/make_breakables as a user does, on meshes the test writes: shapes as OBJ files,
// a copy of the content folder to write into, and the tool's status and output.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace destruction::test {

namespace tool_fs = std::filesystem;

struct Shape {
  std::vector<glm::dvec3> vertices;
  std::vector<std::vector<int>> faces;  // counting from 0, counter-clockwise seen from outside
};

inline Shape block(const glm::dvec3& lo, const glm::dvec3& hi) {
  Shape s;
  for (int i = 0; i < 8; ++i) {
    s.vertices.emplace_back(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
  }
  s.faces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  return s;
}

// Writes the shapes as the objects of one OBJ file; `drop` leaves out that many faces of the
// last shape (an open mesh).
inline void write_obj(const tool_fs::path& file, const std::vector<Shape>& shapes, int drop = 0) {
  std::ofstream out(file);
  out << std::setprecision(17);
  int base = 1;
  for (size_t k = 0; k < shapes.size(); ++k) {
    out << "o part" << k << "\n";
    for (const glm::dvec3& v : shapes[k].vertices) {
      out << "v " << v.x << " " << v.y << " " << v.z << "\n";
    }
    const size_t faces = shapes[k].faces.size() - (k + 1 == shapes.size() ? drop : 0);
    for (size_t f = 0; f < faces; ++f) {
      out << "f";
      for (int i : shapes[k].faces[f]) out << " " << base + i;
      out << "\n";
    }
    base += static_cast<int>(shapes[k].vertices.size());
  }
}

class TempContent {
 public:
  TempContent() {
    root_ = tool_fs::temp_directory_path() /
            ("mesh_fracture_" + std::to_string(std::random_device{}()));
    tool_fs::create_directories(root_ / "meshes");
    tool_fs::copy(tool_fs::path(RATGAME_SOURCE_DIR) / "content", content(),
                  tool_fs::copy_options::recursive);
  }
  ~TempContent() {
    std::error_code ec;
    tool_fs::remove_all(root_, ec);
  }
  tool_fs::path content() const { return root_ / "content"; }
  tool_fs::path mesh(const std::string& name) const { return root_ / "meshes" / name; }

 private:
  tool_fs::path root_;
};

inline std::string read_text(const tool_fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct ToolRun {
  int status = -1;  // the exit status; -1 when the tool did not exit by itself
  std::string out;
  std::string err;
};

inline ToolRun run_tool(const TempContent& t, const std::string& args) {
  const tool_fs::path out = t.content().parent_path() / "out.txt";
  const tool_fs::path err = t.content().parent_path() / "err.txt";
  const std::string command = std::string("'") + MAKE_BREAKABLES_BINARY + "' " + args + " >'" +
                              out.string() + "' 2>'" + err.string() + "'";
  const int raw = std::system(command.c_str());
  ToolRun r;
  if (raw != -1 && WIFEXITED(raw)) r.status = WEXITSTATUS(raw);
  r.out = read_text(out);
  r.err = read_text(err);
  return r;
}

}  // namespace destruction::test
