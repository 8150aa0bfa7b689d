#include "engine/audio/audio_source.h"

#include <cmath>
#include <string>

#include "engine/audio/audio_service.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace engine {
namespace {
// Frame times are floats; a clip whose length is a whole number of frames must end on that frame.
constexpr float kEndSlack = 1e-4f;
}  // namespace

void AudioSource::describe(TypeBuilder<AudioSource>& t) {
  t.field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .range(0, 1)
      .field("loop", &AudioSource::loop)
      .field("play_on_enable", &AudioSource::play_on_enable)
      .op("play", &AudioSource::play)
      .op("stop", &AudioSource::stop);
}

// The service is made here, at load, rather than by the first play in the middle of play.
void AudioSource::OnLoad() {
  service_ = &world().service<AudioService>();
}

void AudioSource::OnEnable() {
  if (play_on_enable) play();
}

void AudioSource::OnFrame() {
  if (!playing_) return;
  if (!clip) {  // the clip was taken away while it played
    stop();
    return;
  }
  time_ += world().time().frame_time;
  if (time_ + kEndSlack < clip->length) return;
  if (!loop) {
    stop();
  } else if (clip->length > 0.0f) {
    time_ = std::fmod(time_, clip->length);
    if (time_ + kEndSlack >= clip->length) time_ = 0.0f;
  } else {
    time_ = 0.0f;
  }
}

void AudioSource::OnDisable() {
  stop();
}

void AudioSource::play() {
  if (!may_play(clip, "play")) return;
  if (playing_) service().source_stopped(*this);
  playing_ = true;
  time_ = 0.0f;
  service().source_started(*this);
}

void AudioSource::stop() {
  const bool was_playing = playing_;
  playing_ = false;
  time_ = 0.0f;
  if (was_playing) service().source_stopped(*this);
}

void AudioSource::play_one_shot(const Sound* sound, float volume_scale) {
  if (!may_play(sound, "play_one_shot")) return;
  service().play_clip_at(sound, object().position(), effective_volume() * volume_scale);
}

bool AudioSource::may_play(const Sound* sound, std::string_view what) {
  const char* why = !is_active_and_enabled() ? "it is not active in the scene"
                    : !sound                 ? "it has no clip"
                                             : nullptr;
  if (!why) return true;
  if (!refusal_logged_) {
    log_line("AudioSource on \"" + object().name() + "\": " + std::string(what) +
             " plays nothing: " + why);
    refusal_logged_ = true;
  }
  return false;
}

AudioService& AudioSource::service() {
  if (!service_) service_ = &world().service<AudioService>();
  return *service_;
}

}  // namespace engine
