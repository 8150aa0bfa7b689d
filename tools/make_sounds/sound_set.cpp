#include "tools/make_sounds/sound_set.h"

#include <array>
#include <cmath>
#include <numbers>

#include "tools/make_sounds/synth.h"

namespace make_sounds {
namespace {

GeneratedSound finished(std::string name, Track& t, float peak) {
  t.finish(peak);
  return {name, "sounds/" + name + ".wav", t.loop(), t.samples()};
}

// Fired ceramic: a bright crack, a few inharmonic rings, then shards landing.
GeneratedSound ceramic(std::string name, uint32_t seed, float base_hz, float seconds) {
  Track t(seconds, kRate, false);
  Noise n(seed);
  add_noise(t, n, 0.0f, 0.04f, 0.9f, 0.012f, 1000.0f, 8000.0f);
  const std::array<float, 4> ratios = {1.0f, 1.58f, 2.38f, 3.31f};
  const std::array<float, 4> decays = {0.12f, 0.09f, 0.07f, 0.05f};
  for (size_t i = 0; i < ratios.size(); ++i) {
    add_mode(t, 0.0f, base_hz * ratios[i], 0.35f - 0.05f * i, decays[i]);
  }
  for (int shard = 0; shard < 8; ++shard) {
    // Early shards come close together, later ones spread out and quieten.
    const float k = n.unit();
    const float when = 0.04f + 0.42f * k * k;
    const float amp = n.between(0.25f, 0.6f) * (1.0f - 0.6f * k);
    add_noise(t, n, when, 0.02f, amp, 0.006f, 2000.0f, 9000.0f);
    add_mode(t, when, n.between(3000.0f, 7000.0f), 0.3f * amp, 0.03f);
  }
  return finished(std::move(name), t, 0.85f);
}

GeneratedSound glass_clink() {
  Track t(0.6f, kRate, false);
  Noise n(11);
  // Two glasses touch twice: a clear strike and a lighter one just after.
  const std::array<float, 4> hz = {2637.0f, 4173.0f, 6290.0f, 8011.0f};
  const std::array<float, 4> decays = {0.35f, 0.25f, 0.18f, 0.12f};
  const std::array<float, 2> strikes = {0.0f, 0.09f};
  for (size_t s = 0; s < strikes.size(); ++s) {
    const float level = s == 0 ? 1.0f : 0.4f;
    add_noise(t, n, strikes[s], 0.006f, 0.4f * level, 0.002f, 4000.0f, 10000.0f);
    for (size_t i = 0; i < hz.size(); ++i) {
      add_mode(t, strikes[s], hz[i], level * (0.5f - 0.1f * i), decays[i]);
    }
  }
  return finished("glass_clink", t, 0.8f);
}

// Loops while the rat drinks: three gulps a second over a little slosh.
GeneratedSound water_drink() {
  Track t(1.0f, kRate, true);
  Noise n(23);
  const std::array<float, 3> gulps = {0.0f, 0.34f, 0.67f};
  for (float g : gulps) {
    const float lift = n.between(0.9f, 1.15f);
    add_sweep(t, g, 0.08f, 320.0f * lift, 900.0f * lift, 0.5f, 0.05f);
    add_sweep(t, g + 0.05f, 0.06f, 500.0f * lift, 1200.0f * lift, 0.2f, 0.03f);
    add_noise(t, n, g, 0.2f, 0.25f, 0.07f, 80.0f, 700.0f);
  }
  return finished("water_drink", t, 0.7f);
}

// Fibres giving way one after another: a hiss with a crackle of tiny bursts in it.
GeneratedSound cloth_tear() {
  Track t(0.7f, kRate, false);
  Noise n(37);
  add_noise(t, n, 0.0f, 0.65f, 0.12f, 0.45f, 1500.0f, 6000.0f);
  for (int grain = 0; grain < 110; ++grain) {
    const float k = n.unit();
    const float when = 0.6f * std::sqrt(k);  // the tear speeds up
    add_noise(t, n, when, n.between(0.006f, 0.02f), n.between(0.2f, 0.5f), 0.005f, 1200.0f,
              7000.0f);
  }
  return finished("cloth_tear", t, 0.8f);
}

// Loops while the rat is being hit (switched by its volume): one squeak each loop.
GeneratedSound rat_hit() {
  Track t(0.6f, kRate, true);
  Noise n(41);
  add_sweep(t, 0.0f, 0.12f, 2400.0f, 3300.0f, 0.5f, 0.5f);
  add_sweep(t, 0.12f, 0.14f, 3300.0f, 2700.0f, 0.5f, 0.1f);
  add_sweep(t, 0.0f, 0.12f, 4800.0f, 6600.0f, 0.12f, 0.3f);
  add_noise(t, n, 0.0f, 0.03f, 0.15f, 0.01f, 2000.0f, 8000.0f);
  return finished("rat_hit", t, 0.6f);
}

GeneratedSound attack_hit() {
  Track t(0.25f, kRate, false);
  Noise n(53);
  add_sweep(t, 0.0f, 0.15f, 180.0f, 60.0f, 0.9f, 0.06f);
  add_noise(t, n, 0.0f, 0.03f, 0.5f, 0.01f, 200.0f, 3000.0f);
  return finished("attack_hit", t, 0.9f);
}

// A heavy body blow and a grunt.
GeneratedSound man_hit() {
  Track t(0.45f, kRate, false);
  Noise n(59);
  add_sweep(t, 0.0f, 0.3f, 120.0f, 45.0f, 1.0f, 0.12f);
  add_noise(t, n, 0.0f, 0.06f, 0.4f, 0.03f, 100.0f, 1500.0f);
  add_buzz(t, 0.03f, 0.3f, 118.0f, 92.0f, 0.35f, 700.0f);
  return finished("man_hit", t, 0.9f);
}

GeneratedSound footstep(std::string name, uint32_t seed, float tone) {
  Track t(0.15f, kRate, false);
  Noise n(seed);
  add_noise(t, n, 0.0f, 0.08f, 0.8f, 0.02f, 80.0f * tone, 1200.0f * tone);
  add_sweep(t, 0.0f, 0.06f, 90.0f * tone, 60.0f * tone, 0.4f, 0.03f);
  return finished(std::move(name), t, 0.6f);
}

// Wood splitting: a crack, the knock of the body and splinters.
GeneratedSound wood_break(std::string name, uint32_t seed, std::array<float, 3> knock,
                          float seconds) {
  Track t(seconds, kRate, false);
  Noise n(seed);
  add_noise(t, n, 0.0f, 0.04f, 1.0f, 0.01f, 300.0f, 4000.0f);
  add_mode(t, 0.0f, knock[0], 0.5f, 0.08f);
  add_mode(t, 0.0f, knock[1], 0.35f, 0.06f);
  add_mode(t, 0.0f, knock[2], 0.25f, 0.04f);
  for (int splinter = 0; splinter < 12; ++splinter) {
    const float k = n.unit();
    add_noise(t, n, 0.02f + 0.3f * k * k, 0.015f, n.between(0.2f, 0.5f) * (1.0f - 0.5f * k), 0.005f,
              1000.0f, 5000.0f);
  }
  return finished(std::move(name), t, 0.9f);
}

// An egg shell: many tiny dry cracks close together.
GeneratedSound shell_break() {
  Track t(0.3f, kRate, false);
  Noise n(71);
  for (int crack = 0; crack < 25; ++crack) {
    const float k = n.unit();
    add_noise(t, n, 0.15f * k * k, 0.01f, n.between(0.3f, 0.8f), 0.003f, 2000.0f, 9000.0f);
  }
  add_mode(t, 0.0f, 3200.0f, 0.2f, 0.02f);
  return finished("destruction_break_shell", t, 0.75f);
}

GeneratedSound explosion() {
  Track t(1.2f, kRate, false);
  Noise n(83);
  add_sweep(t, 0.0f, 0.7f, 90.0f, 28.0f, 1.0f, 0.35f);
  add_noise(t, n, 0.0f, 1.2f, 0.8f, 0.4f, 40.0f, 900.0f);
  add_noise(t, n, 0.0f, 0.1f, 0.5f, 0.03f, 500.0f, 6000.0f);
  for (int bit = 0; bit < 20; ++bit) {
    const float k = n.unit();
    add_noise(t, n, 0.05f + 0.8f * k, 0.02f, n.between(0.05f, 0.2f) * (1.0f - k), 0.006f, 1500.0f,
              7000.0f);
  }
  return finished("destruction_explosion", t, 0.95f);
}

GeneratedSound menu_click() {
  Track t(0.06f, kRate, false);
  Noise n(97);
  add_mode(t, 0.0f, 1900.0f, 0.6f, 0.008f);
  add_noise(t, n, 0.0f, 0.004f, 0.3f, 0.0015f, 3000.0f, 9000.0f);
  return finished("menu_click", t, 0.6f);
}

// Four bars at 120 beats a minute over C, A minor, F and G: a plucked bass on each beat and a
// pentatonic line in eighths. The strings ring on past the end into the start of the loop.
GeneratedSound music_loop() {
  constexpr float kBeat = 0.5f;
  Track t(16 * kBeat, kRate, true);
  Noise n(101);
  auto hz = [](int semitones_from_a4) {
    return 440.0f * std::pow(2.0f, static_cast<float>(semitones_from_a4) / 12.0f);
  };
  // Roots, in semitones from A4: C3, A2, F2, G2.
  const std::array<int, 4> roots = {-21, -24, -28, -26};
  // Chord tones over each root (root, third, fifth, octave, in semitones).
  const std::array<std::array<int, 4>, 4> chords = {
      {{0, 4, 7, 12}, {0, 3, 7, 12}, {0, 4, 7, 12}, {0, 4, 7, 12}}};
  const std::array<int, 8> pattern = {0, 2, 1, 3, 2, 1, 3, 2};
  for (int bar = 0; bar < 4; ++bar) {
    for (int beat = 0; beat < 4; ++beat) {
      const float when = (bar * 4 + beat) * kBeat;
      add_pluck(t, n, when, hz(roots[bar] - 12), beat == 0 ? 0.55f : 0.35f, 1.2f);
    }
    for (int eighth = 0; eighth < 8; ++eighth) {
      const float when = (bar * 4) * kBeat + eighth * kBeat * 0.5f;
      const int note = roots[bar] + 24 + chords[bar][pattern[eighth]];
      add_pluck(t, n, when, hz(note), eighth % 2 == 0 ? 0.3f : 0.2f, 0.9f);
    }
  }
  return finished("music_loop", t, 0.5f);
}

}  // namespace

std::vector<GeneratedSound> make_sound_set() {
  std::vector<GeneratedSound> set;
  set.push_back(ceramic("plate_break", 7, 1850.0f, 0.7f));
  set.push_back(glass_clink());
  set.push_back(water_drink());
  set.push_back(cloth_tear());
  set.push_back(rat_hit());
  set.push_back(attack_hit());
  set.push_back(man_hit());
  set.push_back(footstep("footstep_1", 61, 1.0f));
  set.push_back(footstep("footstep_2", 67, 1.15f));
  set.push_back(wood_break("destruction_break_wood", 73, {180.0f, 410.0f, 730.0f}, 0.5f));
  set.push_back(wood_break("destruction_break_wood_2", 79, {220.0f, 520.0f, 880.0f}, 0.45f));
  set.push_back(shell_break());
  set.push_back(ceramic("destruction_break_ceramic", 89, 1250.0f, 0.6f));
  set.push_back(explosion());
  set.push_back(menu_click());
  set.push_back(music_loop());
  return set;
}

}  // namespace make_sounds
