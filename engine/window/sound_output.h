#pragma once

#include <SDL.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_service.h"
#include "engine/core/world.h"
#include "engine/window/sound_clip.h"
#include "engine/window/sound_mixer.h"

namespace engine::window {

struct SoundOutputOptions {
  int rate = 44100;
  int block_frames = 512;  // about 12 ms at 44.1 kHz
  // False leaves the device paused, and the stream is pulled with render() instead: how a test
  // reads exactly what the device would have been given.
  bool start_device = true;
};

// The world's sound through an SDL audio device. Every sound asset is decoded (WAV files) or
// synthesised (recipes) when the output opens; the audio callback then only mixes. One-shot
// plays are placed by the live camera: full volume up to kFullVolumeDistance, falling off with
// distance beyond it, silent past kSilentDistance, and panned by which side of the camera they
// are on. Sources' own clips follow their object and their volume every frame, loop when the
// source loops, stop when it stops and hold while the game is paused (time scale 0).
//
// Install with world.service<AudioService>().set_output(output.get()). Destroy it before the
// world; it takes itself out of the world's audio service and frame when it goes.
class SdlSoundOutput final : public SoundOutput, public Subsystem {
 public:
  static constexpr float kFullVolumeDistance = 6.0f;
  static constexpr float kSilentDistance = 60.0f;

  // Null, with one line in `error`, when SDL's audio cannot start or no device opens; the
  // program then goes on without sound. A clip that cannot be loaded is logged (one line naming
  // it) and plays silence; the output still opens.
  static std::unique_ptr<SdlSoundOutput> open(World& world, std::string& error);
  static std::unique_ptr<SdlSoundOutput> open(World& world, const SoundOutputOptions& options,
                                              std::string& error);
  ~SdlSoundOutput() override;
  SdlSoundOutput(const SdlSoundOutput&) = delete;
  SdlSoundOutput& operator=(const SdlSoundOutput&) = delete;

  // SoundOutput
  void play_at(const SoundPlay& play) override;
  void source_started(const AudioSource& source) override;
  void source_stopped(const AudioSource& source) override;
  // Subsystem
  void component_destroyed(Component& component) override;
  void end_frame() override;

  // Decodes the world's sounds that are not decoded yet (open does it once; call again when
  // new content has been added).
  void load_clips();
  // The decoded samples of `sound`, or null when it has none (not loaded, or failed).
  const ClipSamples* clip_of(const Sound* sound) const;
  // The lines logged for clips that could not be loaded.
  const std::vector<std::string>& clip_errors() const { return clip_errors_; }

  int rate() const { return rate_; }
  const char* driver() const;
  SoundMixer& mixer() { return mixer_; }
  // Gains for a sound at `position` with `volume`, from where the live camera was last seen.
  StereoGain gain_at(const Vec3& position, float volume);
  // `frames` stereo frames straight from the mixer; false (nothing written) when the device
  // itself is running, since its thread is the mixer's only reader then.
  bool render(float* stereo, int frames);
  bool playing_source(const AudioSource& source) const;

 private:
  struct ClipEntry {
    const Sound* sound = nullptr;
    std::string name;  // a replaced asset may reuse the address: the name must match too
    std::unique_ptr<ClipSamples> samples;  // null when it failed to load
  };
  struct SourceSlot {
    const AudioSource* source = nullptr;
    StereoGain sent;
  };

  explicit SdlSoundOutput(World& world);
  static void SDLCALL fill(void* self, Uint8* stream, int bytes);
  // Decodes on first sight a sound added after open; null when it cannot be played.
  const ClipSamples* samples_for(const Sound* sound);
  int slot_of(const AudioSource& source) const;
  void release_slot(int slot);
  void see_listener();

  World& world_;
  bool audio_started_ = false;
  SDL_AudioDeviceID device_ = 0;
  bool device_running_ = false;
  int rate_ = 0;
  SoundMixer mixer_;
  std::vector<ClipEntry> clips_;
  std::vector<std::string> clip_errors_;
  std::array<SourceSlot, SoundMixer::kSourceVoices> slots_{};
  bool sources_paused_ = false;
  bool slots_full_logged_ = false;
  uint64_t dropped_seen_ = 0;

  uint64_t listener_frame_ = UINT64_MAX;
  bool has_listener_ = false;
  Vec3 listener_position_{0.0f};
  Vec3 listener_right_{1.0f, 0.0f, 0.0f};
};

}  // namespace engine::window
