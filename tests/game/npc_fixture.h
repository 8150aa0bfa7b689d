#pragma once

// The house's characters as the levels have them, built in code on the level fixture: an animal
// with its body, clips, mouth, controller and patrol, the man with his clips, controller, patrol
// and indicators, and the rat's attack.

#include <string>

#include "engine/patrol/patrol.h"
#include "engine/physics/rigid_body.h"
#include "game/level/progress_keys.h"
#include "game/npc/animal_attack.h"
#include "game/npc/man_interaction.h"
#include "game/player/player_attack.h"
#include "level_fixture.h"

namespace game::test {

struct AnimalObjects {
  engine::Object* animal = nullptr;
  Animal_attack* attack = nullptr;
  engine::Animation* clips = nullptr;
  engine::Patrol* patrol = nullptr;
  engine::RigidBody* body = nullptr;
  engine::CharacterController* walker = nullptr;
  engine::Object* mouth = nullptr;
};

struct ManObjects {
  engine::Object* man = nullptr;
  man_interaction* interaction = nullptr;
  engine::Animation* clips = nullptr;
  engine::Patrol* patrol = nullptr;
  engine::CharacterController* walker = nullptr;
  engine::Object* hit_alert = nullptr;
  engine::Object* hit_particle = nullptr;
  engine::AudioSource* hit_sound = nullptr;
};

class NpcTest : public LevelTest {
 protected:
  const engine::AnimationClip* clip(const std::string& name, float length, engine::WrapMode wrap) {
    if (const engine::AnimationClip* c = world.assets().clip(name)) return c;
    return &world.assets().add_clip(engine::AnimationClip{name, length, wrap});
  }

  // The rat and the level in play, as the levels start.
  void start_level(int build_index, bool sound = true) {
    store->set_int(progress::kMainSound, sound ? 1 : 0);
    start_scene(build_index);
    rat = build_rat();
    level = build_level(rat.rat);
    frame();
    level.controller->close_first_task();
    frame();
  }

  // A spider facing +z at `at`, its mouth inside its body so that its own colliders never stop
  // the bite ray, patrolling two points beside it.
  AnimalObjects build_animal(const std::string& name, engine::Vec3 at, bool walker = true) {
    AnimalObjects a;
    a.animal = &object(name);
    a.animal->set_tag("Enemy");
    a.animal->set_position(at);
    a.clips = a.animal->add_component<engine::Animation>();
    a.clips->clips = {clip("spider_move", 1.0f, engine::WrapMode::Once),
                      clip("spider_attack", 0.5f, engine::WrapMode::Once),
                      clip("spider_idle", 1.0f, engine::WrapMode::Loop),
                      clip("spider_run", 0.5f, engine::WrapMode::Once),
                      clip("spider_death", 0.5f, engine::WrapMode::Loop)};
    a.body = a.animal->add_component<engine::RigidBody>();
    a.body->is_kinematic = true;
    a.body->use_gravity = false;
    a.animal->add_component<engine::BoxCollider>()->size = engine::Vec3(0.5f);
    auto* volume = a.animal->add_component<engine::SphereCollider>();
    volume->is_trigger = true;
    volume->radius = 1.5f;
    // It walks through a controller, as the levels' animals do; with no floor under the
    // fixture, without gravity.
    if (walker) {
      a.walker = a.animal->add_component<engine::CharacterController>();
      a.walker->radius = 0.2f;
      a.walker->height = 0.4f;
      a.walker->gravity = 0.0f;
    }
    a.mouth = &object(name + "Mouth", a.animal);
    a.mouth->set_local_position({0, 0, 0.15f});

    a.attack = a.animal->add_component<Animal_attack>();
    Animal_attack& s = *a.attack;
    s.attackDist = 1.0f;
    s.ActivationDistance = 5.0f;
    s.moveAnim = clip("spider_move", 1, engine::WrapMode::Once);
    s.attackAnim = clip("spider_attack", 1, engine::WrapMode::Once);
    s.idleAnim = clip("spider_idle", 1, engine::WrapMode::Once);
    s.run = clip("spider_run", 1, engine::WrapMode::Once);
    s.death = clip("spider_death", 1, engine::WrapMode::Once);
    s.animal = a.animal;
    s.RayCast.push_back(a.mouth);
    // After the animal's own component, as the levels have it: it switches the patrol off
    // before the patrol would take a step. Standing still, so that tests can tell where the
    // animal's own steps put it.
    a.patrol = a.animal->add_component<engine::Patrol>();
    a.patrol->speed = 0.0f;
    for (int i = 0; i < 2; ++i) {
      engine::Object& p = object(name + "Point" + std::to_string(i));
      p.set_position(at + engine::Vec3(i == 0 ? 3.0f : -3.0f, 0, 0));
      a.patrol->points.push_back(&p);
    }
    return a;
  }

  // The man at `at`, with the clips, patrol, indicators and sound of his room.
  ManObjects build_man(engine::Vec3 at) {
    ManObjects m;
    m.man = &object("Man");
    m.man->set_position(at);
    engine::Object& model = object("Model", m.man);
    m.clips = model.add_component<engine::Animation>();
    m.clips->clips = {clip("walking", 1.0f, engine::WrapMode::Loop),
                      clip("hit", 1.0f, engine::WrapMode::Loop)};
    m.hit_alert = &object("ManHitAlert");
    m.hit_particle = &object("ManHitParticle");
    m.hit_sound = object("ManHitSound").add_component<engine::AudioSource>();
    m.hit_sound->volume = 1.0f;
    m.walker = m.man->add_component<engine::CharacterController>();
    m.walker->radius = 0.3f;
    m.walker->height = 1.8f;
    m.walker->gravity = 0.0f;
    m.interaction = m.man->add_component<man_interaction>();
    man_interaction& i = *m.interaction;
    i.player = rat.rat;
    i.hit_alert = m.hit_alert;
    i.hit_particle = m.hit_particle;
    i.man_hit_sound = m.hit_sound;
    // Standing still, so that tests can tell where his own steps put him.
    m.patrol = m.man->add_component<engine::Patrol>();
    m.patrol->speed = 0.0f;
    engine::Object& p = object("ManPoint");
    p.set_position(at + engine::Vec3(0, 0, 4));
    m.patrol->points.push_back(&p);
    return m;
  }

  // A tagged volume that code hands to the stay and exit steps.
  engine::Collider& volume(const std::string& name, const char* tag, engine::Vec3 at = {0, 0, 0}) {
    engine::Object& o = object(name);
    o.set_tag(tag);
    o.set_position(at);
    auto* c = o.add_component<engine::BoxCollider>();
    c->is_trigger = true;
    return *c;
  }

  float health() const { return rat.health->fill(); }
  engine::Object& object_named(const std::string& name) {
    engine::Object* o = world.find_object(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }

  // A solid wall across the z axis at `z`, two high, with a doorway from x = -0.7 to 0.7 when
  // asked; the door leaf that shuts it is returned (null without a doorway).
  engine::Object* wall_across(float z, bool doorway = false) {
    auto part = [&](const std::string& name, float x, float width) -> engine::Object& {
      engine::Object& o = object(name);
      o.set_position({x, 1, z});
      o.add_component<engine::BoxCollider>()->size = {width, 2, 0.1f};
      return o;
    };
    if (!doorway) {
      part("Wall", 0, 20);
      return nullptr;
    }
    part("WallWest", -5.35f, 9.3f);
    part("WallEast", 5.35f, 9.3f);
    return &part("DoorLeaf", 0, 1.4f);
  }

  RatObjects rat;
  LevelObjects level;
};

}  // namespace game::test
