#include "engine/window/sound_output.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/render/camera.h"

namespace engine::window {
namespace {

// How far to one side a sound fully on that side sits: never all in one ear.
constexpr float kPanWidth = 0.7f;
// Gains closer than this are not worth a command.
constexpr float kGainEpsilon = 1e-3f;
// Over the last stretch before kSilentDistance the fall-off fades to nothing instead of
// stopping at a step.
constexpr float kFadeStretch = 10.0f;

float clamp01(float v) {
  return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f;  // NaN lands on 0
}

bool near(StereoGain a, StereoGain b) {
  return std::fabs(a.left - b.left) < kGainEpsilon && std::fabs(a.right - b.right) < kGainEpsilon;
}

}  // namespace

SdlSoundOutput::SdlSoundOutput(World& world) : world_(world) {}

std::unique_ptr<SdlSoundOutput> SdlSoundOutput::open(World& world, std::string& error) {
  return open(world, SoundOutputOptions{}, error);
}

std::unique_ptr<SdlSoundOutput> SdlSoundOutput::open(World& world,
                                                     const SoundOutputOptions& options,
                                                     std::string& error) {
  std::unique_ptr<SdlSoundOutput> out(new SdlSoundOutput(world));
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("no sound: SDL audio does not start (") + SDL_GetError() + ")";
    return nullptr;
  }
  out->audio_started_ = true;

  SDL_AudioSpec want{};
  want.freq = options.rate > 0 ? options.rate : 44100;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = static_cast<Uint16>(std::clamp(options.block_frames, 64, 8192));
  want.callback = &SdlSoundOutput::fill;
  want.userdata = out.get();
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware wants, and the mixer always
  // writes 32-bit float stereo at the rate its clips were made for.
  out->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (out->device_ == 0) {
    error = std::string("no sound: no audio device opens (") + SDL_GetError() + ")";
    return nullptr;
  }
  out->rate_ = have.freq;
  out->load_clips();
  world.add_subsystem(out.get());
  if (options.start_device) {
    SDL_PauseAudioDevice(out->device_, 0);
    out->device_running_ = true;
  }
  return out;
}

SdlSoundOutput::~SdlSoundOutput() {
  if (device_ != 0) {
    // Closing waits for a callback in progress; none runs after it.
    SDL_CloseAudioDevice(device_);
    world_.remove_subsystem(this);
    if (AudioService* audio = world_.find_service<AudioService>(); audio && audio->output() == this)
      audio->set_output(nullptr);
  }
  if (audio_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

const char* SdlSoundOutput::driver() const {
  const char* name = SDL_GetCurrentAudioDriver();
  return name ? name : "";
}

void SDLCALL SdlSoundOutput::fill(void* self, Uint8* stream, int bytes) {
  auto* out = static_cast<SdlSoundOutput*>(self);
  out->mixer_.mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

bool SdlSoundOutput::render(float* stereo, int frames) {
  if (device_running_) return false;
  mixer_.mix(stereo, frames);
  return true;
}

// --- clips --------------------------------------------------------------------------------

void SdlSoundOutput::load_clips() {
  world_.assets().for_each_sound([&](const Sound& sound) { samples_for(&sound); });
}

const ClipSamples* SdlSoundOutput::clip_of(const Sound* sound) const {
  if (!sound) return nullptr;
  for (const ClipEntry& e : clips_) {
    if (e.sound == sound && e.name == sound->name) return e.samples.get();
  }
  return nullptr;
}

const ClipSamples* SdlSoundOutput::samples_for(const Sound* sound) {
  if (!sound) return nullptr;
  for (const ClipEntry& e : clips_) {
    if (e.sound == sound && e.name == sound->name) return e.samples.get();
  }
  // Not seen at load (added later): decoded now, once, and kept, failed or not.
  ClipEntry entry;
  entry.sound = sound;
  entry.name = sound->name;
  auto samples = std::make_unique<ClipSamples>();
  std::string error;
  if (load_sound_samples(world_.assets(), *sound, rate_, *samples, error)) {
    entry.samples = std::move(samples);
  } else {
    log_line(error);
    clip_errors_.push_back(error);
  }
  clips_.push_back(std::move(entry));
  return clips_.back().samples.get();
}

// --- where the listener is ----------------------------------------------------------------

void SdlSoundOutput::see_listener() {
  const uint64_t frame = world_.time().frame_count;
  if (frame == listener_frame_) return;
  listener_frame_ = frame;
  const Camera* camera = live_camera(world_);
  has_listener_ = camera != nullptr;
  if (!camera) return;
  listener_position_ = camera->object().position();
  listener_right_ = camera->object().right();
}

StereoGain SdlSoundOutput::gain_at(const Vec3& position, float volume) {
  see_listener();
  float gain = clamp01(volume);
  float pan = 0.0f;
  if (has_listener_ && gain > 0.0f) {
    const Vec3 offset = position - listener_position_;
    const float distance =
        std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
    if (distance >= kSilentDistance) return {};
    if (distance > kFullVolumeDistance) gain *= kFullVolumeDistance / distance;
    const float fade_from = kSilentDistance - kFadeStretch;
    if (distance > fade_from) gain *= (kSilentDistance - distance) / kFadeStretch;
    if (distance > 1e-3f) {
      const float side = (offset.x * listener_right_.x + offset.y * listener_right_.y +
                          offset.z * listener_right_.z) /
                         distance;
      pan = std::clamp(side, -1.0f, 1.0f) * kPanWidth;
    }
  }
  if (gain <= 0.0f) return {};
  // Equal power: a sound in front is as loud as one to the side, and straight ahead each ear
  // gets the whole gain.
  const float angle = (pan + 1.0f) * std::numbers::pi_v<float> / 4.0f;
  return {gain * std::numbers::sqrt2_v<float> * std::cos(angle),
          gain * std::numbers::sqrt2_v<float> * std::sin(angle)};
}

// --- plays --------------------------------------------------------------------------------

void SdlSoundOutput::play_at(const SoundPlay& play) {
  const ClipSamples* samples = samples_for(play.sound);
  if (!samples) return;
  const StereoGain gain = gain_at(play.position, play.volume);
  if (gain == StereoGain{}) return;  // muted or out of earshot: nothing to hear
  mixer_.play_one_shot(*samples, gain);
}

int SdlSoundOutput::slot_of(const AudioSource& source) const {
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].source == &source) return static_cast<int>(i);
  }
  return -1;
}

bool SdlSoundOutput::playing_source(const AudioSource& source) const {
  return slot_of(source) >= 0;
}

void SdlSoundOutput::source_started(const AudioSource& source) {
  const ClipSamples* samples = samples_for(source.clip);
  if (!samples) return;
  int slot = slot_of(source);
  if (slot < 0) {
    for (size_t i = 0; i < slots_.size() && slot < 0; ++i) {
      if (!slots_[i].source) slot = static_cast<int>(i);
    }
  }
  if (slot < 0) {
    if (!slots_full_logged_) {
      log_line("sound output: more than " + std::to_string(SoundMixer::kSourceVoices) +
               " audio sources play at once; \"" + source.object().name() + "\" is not heard");
      slots_full_logged_ = true;
    }
    return;
  }
  const StereoGain gain = gain_at(source.object().position(), source.effective_volume());
  if (mixer_.start_source(slot, *samples, source.loop, gain)) slots_[slot] = {&source, gain};
}

void SdlSoundOutput::release_slot(int slot) {
  mixer_.stop_source(slot);
  slots_[slot] = {};
}

void SdlSoundOutput::source_stopped(const AudioSource& source) {
  if (const int slot = slot_of(source); slot >= 0) release_slot(slot);
}

void SdlSoundOutput::component_destroyed(Component& component) {
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].source && static_cast<const Component*>(slots_[i].source) == &component)
      release_slot(static_cast<int>(i));
  }
}

void SdlSoundOutput::end_frame() {
  const bool paused = world_.time().time_scale == 0.0f;
  if (paused != sources_paused_ && mixer_.pause_sources(paused)) sources_paused_ = paused;
  for (SourceSlot& slot : slots_) {
    if (!slot.source) continue;
    // Game code switches a looping source on and off by its volume, and sources move with
    // their objects: both are followed here, once a frame.
    const StereoGain gain =
        gain_at(slot.source->object().position(), slot.source->effective_volume());
    if (near(gain, slot.sent)) continue;
    if (mixer_.set_source_gain(static_cast<int>(&slot - slots_.data()), gain)) slot.sent = gain;
  }
  if (mixer_.dropped_commands() != dropped_seen_) {
    if (dropped_seen_ == 0) {
      log_line("sound output: too many sound commands in one frame; some were dropped");
    }
    dropped_seen_ = mixer_.dropped_commands();
  }
}

}  // namespace engine::window
