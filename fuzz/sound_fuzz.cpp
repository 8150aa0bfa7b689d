// The sound reader: any bytes as a WAV file, through the program's own header check and, when it
// passes, SDL's decoder and the conversion to the mixer's format. Nothing may crash, run out of
// memory or read outside the bytes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/audio/wav_check.h"
#include "engine/window/sound_clip.h"
#include "fuzz/fuzz_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::WavFacts facts;
  std::string error;
  const bool checked = engine::check_wav(data, size, facts, error);
  engine::window::ClipSamples clip;
  const bool decoded =
      engine::window::decode_wav_memory(data, size, "fuzz.wav", 44100, clip, error);
  // The decoder reads nothing the check refused.
  if (decoded && !checked) abort();
  if (decoded && clip.samples.empty()) abort();
  return 0;
}
