// Acceptance: the levels with animals and the man, played by their scripts through the program
// itself (app::run, headless, a fresh data folder per run).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/run.h"
#include "engine/core/log.h"
#include "engine/store/key_value_store.h"
#include "tests/game/program_fixture.h"

namespace {
namespace fs = std::filesystem;

const fs::path kContent = fs::path(RATGAME_SOURCE_DIR) / "content";
const fs::path kScripts = kContent / "scripts" / "levels";

// One row per script: the level it is played on and whether the run should end with that level
// cleared. A row that does not clear must still exit with status 0.
struct Playthrough {
  const char* script;
  int level;
  bool clears;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Playthrough; without it a failure would print the row as raw bytes.
void PrintTo(const Playthrough& c, std::ostream* os) {
  *os << c.script << (c.clears ? " clears level " : " plays without clearing level ") << c.level;
}

class NpcLevels : public game::test::ProgramTest,
                  public ::testing::WithParamInterface<Playthrough> {};

TEST_P(NpcLevels, TheScriptPlaysThrough) {
  const Playthrough& p = GetParam();
  std::string err;
  const int status = run_program(p.level, kScripts / p.script, &err);
  // A failed run stops here with its error text, before the stored values are compared.
  ASSERT_EQ(status, 0) << err;
  // The key carries the level number, so level 4 is read from "Lock4".
  EXPECT_EQ(stored("Lock" + std::to_string(p.level)), p.clears ? 1 : 0);
  EXPECT_EQ(stored("GameScore"), p.clears ? 200 : 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, NpcLevels,
                         ::testing::Values(Playthrough{"level4.txt", 4, true},
                                           Playthrough{"level9.txt", 9, true},
                                           Playthrough{"level12.txt", 12, true},
                                           Playthrough{"level6_man.txt", 6, false}),
                         [](const ::testing::TestParamInfo<Playthrough>& info) {
                           // Test names allow only letters, digits and underscores, so the
                           // extension is cut: "level6_man.txt" gives "level6_man". Names must
                           // also be unique, so a script can have only one row.
                           std::string name = info.param.script;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
