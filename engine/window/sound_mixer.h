#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/window/sound_clip.h"

namespace engine::window {

struct StereoGain {
  float left = 0.0f;
  float right = 0.0f;

  bool operator==(const StereoGain&) const = default;
};

// Mixes mono clips into a stereo float stream, bent smoothly under full scale when loud. The game's
// thread sends commands through a fixed ring that the audio thread drains at the start of each
// block, so neither side ever waits for the other and the audio thread neither allocates nor locks.
// Clips are only read: the samples a command names must stay alive while the mixer may play them.
//
// Voices come in two kinds. One-shot voices play a clip to its end and free themselves; when
// all are busy the one that has played longest makes room. Source voices are numbered slots
// the game's side hands out itself, so that it can change their gains and stop them.
class SoundMixer {
 public:
  static constexpr int kSourceVoices = 32;
  static constexpr int kOneShotVoices = 48;
  static constexpr size_t kQueueCapacity = 1024;  // a power of two

  // --- the game's thread. False when the ring is full (the command is dropped and counted).
  bool play_one_shot(const ClipSamples& clip, StereoGain gain);
  bool start_source(int slot, const ClipSamples& clip, bool loop, StereoGain gain);
  bool set_source_gain(int slot, StereoGain gain);
  bool stop_source(int slot);
  // Paused sources keep their place; one-shots (interface clicks, say) go on.
  bool pause_sources(bool paused);
  uint64_t dropped_commands() const { return dropped_; }

  // --- the audio thread: `frames` interleaved left/right frames, written, not added to.
  void mix(float* stereo, int frames);

  // --- readable from either thread, for meters and tests.
  int voices_playing() const { return voices_playing_.load(std::memory_order_relaxed); }
  uint64_t frames_mixed() const { return frames_mixed_.load(std::memory_order_relaxed); }
  // The largest absolute sample written since the last take_peak().
  float take_peak() { return peak_.exchange(0.0f, std::memory_order_relaxed); }

 private:
  enum class CommandKind : uint8_t { OneShot, StartSource, SourceGain, StopSource, Pause };
  struct Command {
    CommandKind kind = CommandKind::OneShot;
    bool flag = false;  // loop for StartSource, paused for Pause
    int slot = 0;
    const float* samples = nullptr;
    uint32_t frame_count = 0;
    StereoGain gain;
  };
  struct Voice {
    const float* samples = nullptr;
    uint32_t frame_count = 0;
    uint32_t position = 0;
    bool active = false;
    bool loop = false;
    StereoGain current;
    StereoGain target;
  };

  bool push(const Command& c);
  void apply(const Command& c);
  void mix_voice(Voice& v, float* stereo, int frames);

  std::array<Command, kQueueCapacity> ring_{};
  std::atomic<size_t> head_{0};  // written by the game's thread
  std::atomic<size_t> tail_{0};  // written by the audio thread
  uint64_t dropped_ = 0;

  // Only the audio thread touches the voices.
  std::array<Voice, kSourceVoices> sources_{};
  std::array<Voice, kOneShotVoices> one_shots_{};
  bool sources_paused_ = false;

  std::atomic<int> voices_playing_{0};
  std::atomic<uint64_t> frames_mixed_{0};
  std::atomic<float> peak_{0.0f};
};

}  // namespace engine::window
