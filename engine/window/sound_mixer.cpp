#include "engine/window/sound_mixer.h"

#include <algorithm>
#include <cmath>

namespace engine::window {
namespace {
static_assert((SoundMixer::kQueueCapacity & (SoundMixer::kQueueCapacity - 1)) == 0);

// Many loud sounds at once (an explosion among breaking barrels) are bent smoothly under full
// scale above the knee instead of clipping hard; everything below it passes untouched.
constexpr float kKnee = 0.75f;
float soft_limit(float s) {
  const float a = std::fabs(s);
  if (std::isnan(s)) return 0.0f;  // one bad sample must not poison the device
  if (a <= kKnee) return s;
  const float bent = kKnee + (1.0f - kKnee) * std::tanh((a - kKnee) / (1.0f - kKnee));
  return s < 0.0f ? -bent : bent;
}

uint32_t frames_of(const ClipSamples& clip) {
  return static_cast<uint32_t>(std::min<size_t>(clip.samples.size(), UINT32_MAX));
}
}  // namespace

bool SoundMixer::push(const Command& c) {
  const size_t head = head_.load(std::memory_order_relaxed);
  if (head - tail_.load(std::memory_order_acquire) == kQueueCapacity) {
    ++dropped_;
    return false;
  }
  ring_[head & (kQueueCapacity - 1)] = c;
  head_.store(head + 1, std::memory_order_release);
  return true;
}

bool SoundMixer::play_one_shot(const ClipSamples& clip, StereoGain gain) {
  if (clip.samples.empty()) return true;  // nothing to hear, nothing to queue
  Command c;
  c.kind = CommandKind::OneShot;
  c.samples = clip.samples.data();
  c.frame_count = frames_of(clip);
  c.gain = gain;
  return push(c);
}

bool SoundMixer::start_source(int slot, const ClipSamples& clip, bool loop, StereoGain gain) {
  if (slot < 0 || slot >= kSourceVoices) return false;
  Command c;
  c.kind = CommandKind::StartSource;
  c.slot = slot;
  c.flag = loop;
  c.samples = clip.samples.data();
  c.frame_count = frames_of(clip);
  c.gain = gain;
  return push(c);
}

bool SoundMixer::set_source_gain(int slot, StereoGain gain) {
  if (slot < 0 || slot >= kSourceVoices) return false;
  Command c;
  c.kind = CommandKind::SourceGain;
  c.slot = slot;
  c.gain = gain;
  return push(c);
}

bool SoundMixer::stop_source(int slot) {
  if (slot < 0 || slot >= kSourceVoices) return false;
  Command c;
  c.kind = CommandKind::StopSource;
  c.slot = slot;
  return push(c);
}

bool SoundMixer::pause_sources(bool paused) {
  Command c;
  c.kind = CommandKind::Pause;
  c.flag = paused;
  return push(c);
}

void SoundMixer::apply(const Command& c) {
  switch (c.kind) {
    case CommandKind::OneShot: {
      // A free voice, or else the one that has played longest: a new sound matters more than
      // the tail of an old one.
      Voice* chosen = &one_shots_[0];
      for (Voice& v : one_shots_) {
        if (!v.active) {
          chosen = &v;
          break;
        }
        if (v.position > chosen->position) chosen = &v;
      }
      *chosen = Voice{c.samples, c.frame_count, 0, c.frame_count > 0, false, c.gain, c.gain};
      break;
    }
    case CommandKind::StartSource:
      sources_[c.slot] =
          Voice{c.samples, c.frame_count, 0, c.frame_count > 0, c.flag, c.gain, c.gain};
      break;
    case CommandKind::SourceGain:
      sources_[c.slot].target = c.gain;
      break;
    case CommandKind::StopSource:
      sources_[c.slot].active = false;
      break;
    case CommandKind::Pause:
      sources_paused_ = c.flag;
      break;
  }
}

void SoundMixer::mix_voice(Voice& v, float* stereo, int frames) {
  const bool silent = v.current.left == 0.0f && v.current.right == 0.0f && v.target.left == 0.0f &&
                      v.target.right == 0.0f;
  if (silent) {
    // A muted voice still runs on, so that turning it up later resumes where it would be.
    const uint64_t next = static_cast<uint64_t>(v.position) + static_cast<uint64_t>(frames);
    if (next < v.frame_count) {
      v.position = static_cast<uint32_t>(next);
    } else if (v.loop) {
      v.position = static_cast<uint32_t>(next % v.frame_count);
    } else {
      v.active = false;
    }
    return;
  }
  // The gain glides to its target over the block, so that a volume switched from 0 to 1 does
  // not click.
  const float step_l = (v.target.left - v.current.left) / frames;
  const float step_r = (v.target.right - v.current.right) / frames;
  float gl = v.current.left;
  float gr = v.current.right;
  for (int i = 0; i < frames; ++i) {
    gl += step_l;
    gr += step_r;
    const float s = v.samples[v.position];
    stereo[2 * i] += s * gl;
    stereo[2 * i + 1] += s * gr;
    if (++v.position >= v.frame_count) {
      if (!v.loop) {
        v.active = false;
        break;
      }
      v.position = 0;
    }
  }
  v.current = v.target;
}

void SoundMixer::mix(float* stereo, int frames) {
  if (frames <= 0) return;
  std::fill(stereo, stereo + 2 * static_cast<size_t>(frames), 0.0f);

  size_t tail = tail_.load(std::memory_order_relaxed);
  const size_t head = head_.load(std::memory_order_acquire);
  for (; tail != head; ++tail) apply(ring_[tail & (kQueueCapacity - 1)]);
  tail_.store(tail, std::memory_order_release);

  int playing = 0;
  for (Voice& v : one_shots_) {
    if (!v.active) continue;
    mix_voice(v, stereo, frames);
    ++playing;
  }
  for (Voice& v : sources_) {
    if (!v.active) continue;
    ++playing;
    if (!sources_paused_) mix_voice(v, stereo, frames);
  }

  float peak = 0.0f;
  for (size_t i = 0; i < 2 * static_cast<size_t>(frames); ++i) {
    const float s = soft_limit(stereo[i]);
    stereo[i] = s;
    peak = std::max(peak, std::fabs(s));
  }
  if (peak > peak_.load(std::memory_order_relaxed)) peak_.store(peak, std::memory_order_relaxed);
  voices_playing_.store(playing, std::memory_order_relaxed);
  frames_mixed_.fetch_add(static_cast<uint64_t>(frames), std::memory_order_relaxed);
}

}  // namespace engine::window
