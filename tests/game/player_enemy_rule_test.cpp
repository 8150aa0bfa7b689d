// The rat at an animal: the attack control shows while the animal it stands at is still worth
// attacking, and goes with the animal's health or when the rat walks off.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "npc_fixture.h"

namespace game::test {
namespace {

class EnemyRuleTest : public NpcTest {
 protected:
  bool attack_shown() const { return rat.interact->player_attack.get()->active_self(); }
};

TEST_F(EnemyRuleTest, TheAttackControlFollowsTheAnimalsHealth) {
  struct Case {
    float health;
    bool shown;
  };
  const Case cases[] = {
      {100.0f, true}, {0.11f, true}, {0.1f, false}, {0.0f, false}, {-5.0f, false}};
  start_level(4);
  AnimalObjects a = build_animal("Spider", {30, 1, 0});
  engine::Collider& volume = *a.animal->get_component<engine::SphereCollider>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.health);
    // The control starts the other way round, so that every case has to switch it.
    rat.interact->player_attack.get()->set_active(!c.shown);
    a.attack->enemyHealth = c.health;
    rat.interact->stay_in(volume);
    EXPECT_EQ(attack_shown(), c.shown);
  }
}

// In a real world: the rat walks up to a living animal, the control shows; the animal's health
// drops to nothing while the rat stands there, the control goes at the next physics step;
// leaving hides it too.
TEST_F(EnemyRuleTest, StandingAtALivingAnimalOffersTheAttackUntilItIsSpentOrTheRatLeaves) {
  start_level(4);
  AnimalObjects a = build_animal("Spider", {1.2f, 1, 0});
  a.attack->ActivationDistance = 0.0f;  // it stays where it is
  a.attack->attackDist = 0.0f;
  frames(3);
  EXPECT_TRUE(attack_shown());
  a.attack->enemyHealth = 0.05f;
  frame();
  EXPECT_FALSE(attack_shown());

  a.attack->enemyHealth = 50.0f;
  frame();
  ASSERT_TRUE(attack_shown());
  a.animal->set_position({30, 1, 0});
  frames(2);
  EXPECT_FALSE(attack_shown());
}

TEST_F(EnemyRuleTest, AnEnemyWithoutAnimalAttackIsNamedOnceAndLeavesTheControlAlone) {
  start_level(4);
  engine::Collider& stray = volume("Stray", "Enemy", {0, 1, 0});
  rat.interact->player_attack.get()->set_active(true);
  for (int i = 0; i < 5; ++i) rat.interact->stay_in(stray);
  EXPECT_TRUE(attack_shown());
  const auto& lines = engine::Log::lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) {
                            return l.find(
                                       "\"Stray\" is tagged \"Enemy\" but carries no "
                                       "Animal_attack") != std::string::npos;
                          }),
            1);
}

}  // namespace
}  // namespace game::test
