#include "engine/audio/audio_service.h"

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"

namespace engine {

AudioService::AudioService(World& world) : world_(world) {
  plays_.reserve(kKeptPlays);
}

void AudioService::play_clip_at(const Sound* sound, const Vec3& position, float volume) {
  if (!sound) {
    if (!null_sound_logged_) log_line("audio: a sound was played without a clip; nothing plays");
    null_sound_logged_ = true;
    return;
  }
  if (plays_.size() == kKeptPlays) {
    // Dropping the older half at once keeps the cost of a play constant on average.
    plays_.erase(plays_.begin(), plays_.begin() + kKeptPlays / 2);
  }
  // Written so that NaN lands on 0.
  const float v = volume >= 0.0f ? std::min(volume, 1.0f) : 0.0f;
  plays_.push_back({sound, position, v, world_.time().game_time});
  ++total_plays_;
  if (output_) output_->play_at(plays_.back());
}

void AudioService::clear_record() {
  plays_.clear();
  total_plays_ = 0;
  source_plays_ = 0;
}

void AudioService::source_started(const AudioSource& source) {
  ++source_plays_;
  if (output_) output_->source_started(source);
}

void AudioService::source_stopped(const AudioSource& source) {
  if (output_) output_->source_stopped(source);
}

}  // namespace engine
