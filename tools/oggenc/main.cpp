// orvolith-oggenc: encodes a PCM WAV file as Ogg Vorbis.
//   orvolith-oggenc [--quality Q] [--serial N] in.wav out.ogg
// The data-file builder runs it for every sound it stores as Ogg Vorbis.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/oggenc/ogg_encoder.h"

// libvorbis leaves one block of its multichannel set-up unfreed after a complete
// clean-up; a sanitizer build of this short-lived program must not fail for it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisenc.so\n"; }

namespace {
int Usage() {
  std::fprintf(stderr, "usage: orvolith-oggenc [--quality Q] [--serial N] in.wav out.ogg\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  float quality = 0.4f;
  uint32_t serial = 1;
  std::vector<const char*> paths;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--quality") && i + 1 < argc)
      quality = float(std::atof(argv[++i]));
    else if (!std::strcmp(argv[i], "--serial") && i + 1 < argc)
      serial = uint32_t(std::strtoul(argv[++i], nullptr, 10));
    else if (argv[i][0] != '-')
      paths.push_back(argv[i]);
    else
      return Usage();
  }
  if (paths.size() != 2) return Usage();
  std::ifstream in(paths[0], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "orvolith-oggenc: cannot read %s\n", paths[0]);
    return 1;
  }
  std::vector<uint8_t> wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  orvogg::Pcm pcm;
  std::vector<uint8_t> ogg;
  std::string error;
  if (!orvogg::ReadPcmWav(wav, pcm, error) || !orvogg::EncodeOggVorbis(pcm, quality, serial, ogg, error)) {
    std::fprintf(stderr, "orvolith-oggenc: %s: %s\n", paths[0], error.c_str());
    return 1;
  }
  std::ofstream out(paths[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(ogg.data()), std::streamsize(ogg.size()));
  if (!out) {
    std::fprintf(stderr, "orvolith-oggenc: cannot write %s\n", paths[1]);
    return 1;
  }
  return 0;
}
