// WAV tones and WAV checks.
#include "tools/builder/audio.h"

#include <algorithm>
#include <cmath>

namespace orvbuild {

namespace {

void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void PutTag(std::vector<uint8_t>& v, const char* tag) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(tag[i]));
}
uint32_t Get32(const std::vector<uint8_t>& v, size_t at) {
  return uint32_t(v[at]) | uint32_t(v[at + 1]) << 8 | uint32_t(v[at + 2]) << 16 | uint32_t(v[at + 3]) << 24;
}
uint16_t Get16(const std::vector<uint8_t>& v, size_t at) { return uint16_t(v[at] | v[at + 1] << 8); }

}  // namespace

std::vector<uint8_t> MakeToneWav(double frequency, double seconds, double volume, int sample_rate) {
  uint32_t samples = uint32_t(std::max(1.0, std::round(seconds * sample_rate)));
  volume = std::clamp(volume, 0.0, 1.0);
  std::vector<uint8_t> w;
  w.reserve(44 + samples * 2);
  PutTag(w, "RIFF");
  Put32(w, 36 + samples * 2);
  PutTag(w, "WAVE");
  PutTag(w, "fmt ");
  Put32(w, 16);
  Put16(w, 1);  // PCM
  Put16(w, 1);  // mono
  Put32(w, uint32_t(sample_rate));
  Put32(w, uint32_t(sample_rate) * 2);
  Put16(w, 2);
  Put16(w, 16);
  PutTag(w, "data");
  Put32(w, samples * 2);
  uint32_t fade = std::min<uint32_t>(samples / 4, uint32_t(sample_rate / 200));  // 5 ms
  for (uint32_t i = 0; i < samples; ++i) {
    double env = 1.0;
    if (fade && i < fade) env = double(i) / fade;
    if (fade && samples - 1 - i < fade) env = std::min(env, double(samples - 1 - i) / fade);
    // Phase from the integer sample number keeps the output identical run to run.
    double s = std::sin(2.0 * M_PI * frequency * double(i) / sample_rate) * volume * env;
    Put16(w, uint16_t(int16_t(std::lrint(s * 32767.0))));
  }
  return w;
}

std::vector<uint8_t> MakePhraseWav(double base, double note_seconds, double volume, uint32_t seed, int sample_rate) {
  constexpr int kNotes = 16;
  static const double kScale[] = {1.0, 9.0 / 8, 5.0 / 4, 3.0 / 2, 5.0 / 3, 2.0, 9.0 / 4, 5.0 / 2};
  const uint32_t per_note = uint32_t(std::max(1.0, std::round(note_seconds * sample_rate)));
  const uint32_t samples = per_note * kNotes;
  volume = std::clamp(volume, 0.0, 1.0);
  std::vector<uint8_t> w;
  w.reserve(44 + samples * 2);
  PutTag(w, "RIFF");
  Put32(w, 36 + samples * 2);
  PutTag(w, "WAVE");
  PutTag(w, "fmt ");
  Put32(w, 16);
  Put16(w, 1);  // PCM
  Put16(w, 1);  // mono
  Put32(w, uint32_t(sample_rate));
  Put32(w, uint32_t(sample_rate) * 2);
  Put16(w, 2);
  Put16(w, 16);
  PutTag(w, "data");
  Put32(w, samples * 2);
  // The melody: a walk over the scale from a small generator of the seed, one
  // or two steps at a time and never standing still, kept inside the scale
  // (a walk held at a bound keeps repeating that note), from the root and,
  // near the end, heading home so the loop joins on it.
  int melody[kNotes] = {};
  uint32_t state = seed * 2654435761u + 12345u;
  melody[0] = 0;
  for (int n = 1; n < kNotes; ++n) {
    state = state * 1103515245u + 12345u;
    const int left = kNotes - 1 - n, from = melody[n - 1];
    // The moves in the order the seed prefers; the first one that stays in
    // the scale and can still reach the root in the notes left is taken.
    const int first = 1 + int((state >> 16) % 2), sign = (state >> 20) % 2 != 0 ? 1 : -1;
    const int moves[] = {sign * first, -sign * first, sign * (3 - first), -sign * (3 - first)};
    for (int move : moves) {
      const int to = from + move;
      const bool home = left == 0 ? to == 0 : to <= 2 * left && (left != 1 || to != 0);
      if (to >= 0 && to <= 7 && home) {
        melody[n] = to;
        break;
      }
    }
  }
  for (uint32_t i = 0; i < samples; ++i) {
    const uint32_t n = i / per_note, at = i % per_note;
    // Each note swells in and decays, so the loop joins without a click.
    const double t = double(at) / per_note;
    const double env = std::min(1.0, t * 40) * (1.0 - t) * (1.0 - t);
    const double f = base * kScale[melody[n]];
    const double bass = base / 3 * (n / 4 % 2 ? 4.0 / 3 : 1.0);
    const double time = double(i) / sample_rate;
    double s = 0.6 * env * std::sin(2.0 * M_PI * f * time) + 0.3 * std::sin(2.0 * M_PI * bass * time) *
                                                                   std::min(1.0, std::min(t, 1.0 - t) * 200);
    s *= volume;
    Put16(w, uint16_t(int16_t(std::lrint(std::clamp(s, -1.0, 1.0) * 32767.0))));
  }
  return w;
}

bool CheckWav(const std::vector<uint8_t>& wav, double& seconds, std::string& error) {
  if (wav.size() < 12 || Get32(wav, 0) != 0x46464952u || Get32(wav, 8) != 0x45564157u) {
    error = "not a RIFF/WAVE sound";
    return false;
  }
  size_t pos = 12;
  bool have_fmt = false;
  uint16_t channels = 0, bits = 0;
  uint32_t rate = 0;
  while (pos + 8 <= wav.size()) {
    uint32_t id = Get32(wav, pos), len = Get32(wav, pos + 4);
    size_t body = pos + 8;
    if (len > wav.size() - body) {
      error = "WAV chunk runs past the end of the sound";
      return false;
    }
    if (id == 0x20746D66u) {  // "fmt "
      if (len < 16) {
        error = "WAV format chunk too short";
        return false;
      }
      if (Get16(wav, body) != 1) {
        error = "WAV is not PCM";
        return false;
      }
      channels = Get16(wav, body + 2);
      rate = Get32(wav, body + 4);
      bits = Get16(wav, body + 14);
      if (channels < 1 || channels > 2 || (bits != 8 && bits != 16) || rate == 0) {
        error = "WAV must be 8 or 16 bits, 1 or 2 channels";
        return false;
      }
      have_fmt = true;
    } else if (id == 0x61746164u) {  // "data"
      if (!have_fmt) {
        error = "WAV data comes before its format chunk";
        return false;
      }
      seconds = double(len) / (double(channels) * (bits / 8) * rate);
      return true;
    }
    pos = body + len + (len & 1);
  }
  error = "WAV has no data chunk";
  return false;
}

}  // namespace orvbuild
