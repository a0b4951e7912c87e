// Data-file builder: a file of 1,000 sprites with 4 frames each. Reports time per
// frame, the peak memory of the process and the pixel bytes placed on texture pages,
// against a baseline measured in the same run: generating the same frames without
// packing, encoding or writing them.
#include <sys/resource.h>

#include <cstdio>

#include "harness.h"
#include "tools/builder/builder.h"

namespace {

constexpr int kSprites = 1000;
constexpr int kFrames = 4;

const orvbuild::Shape kShapes[] = {orvbuild::Shape::Rect, orvbuild::Shape::Ellipse, orvbuild::Shape::SlopeUp,
                                   orvbuild::Shape::Diamond, orvbuild::Shape::Outline};

// Sizes from 16 to 64 pixels, varied so the packer sees a realistic mix.
void Dimensions(int i, int& w, int& h) {
  w = 16 + (i * 7) % 49;
  h = 16 + (i * 13) % 49;
}

orvbuild::GameFileBuilder MakeGame() {
  orvbuild::GameFileBuilder b;
  for (int i = 0; i < kSprites; ++i) {
    int w, h;
    Dimensions(i, w, h);
    orvbuild::Placeholder look;
    look.shape = kShapes[i % 5];
    orvbuild::Sprite& s = b.add_sprite(i, "spr_" + std::to_string(i), w, h, kFrames, look);
    if (i % 3 == 0) s.precise();
  }
  return b;
}

long PeakKiB() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

}  // namespace

int main() {
  const long frames = long(kSprites) * kFrames;
  uint64_t generated = 0;
  double base = bench::ns_per_op(
      [&] {
        generated = 0;
        for (int i = 0; i < kSprites; ++i) {
          int w, h;
          Dimensions(i, w, h);
          orvbuild::Placeholder look;
          look.shape = kShapes[i % 5];
          for (int f = 0; f < kFrames; ++f) {
            orvbuild::Image img = orvbuild::MakePlaceholder(w, h, look, "spr_" + std::to_string(i), f, kFrames);
            generated += img.rgba.size();
            bench::keep(img.rgba.data());
          }
        }
      },
      frames, 3);
  long peak_after_baseline = PeakKiB();

  orvbuild::BuildOutput out;
  double build = bench::ns_per_op(
      [&] {
        out = MakeGame().build_all();
        bench::keep(out.data.data());
      },
      frames, 3);
  long peak_after_build = PeakKiB();

  bench::report("build file, 1000 sprites x 4 frames", build, "generate frames only", base);
  std::printf("frames %ld, frame pixels %.1f MiB, page pixels written %.1f MiB on %d pages, file %.1f MiB\n", frames,
              double(generated) / 1048576.0, double(out.pixel_bytes) / 1048576.0, out.page_count,
              double(out.data.size()) / 1048576.0);
  std::printf("whole build %.1f ms, peak memory %.1f MiB (after the baseline alone %.1f MiB)\n",
              build * double(frames) / 1e6, double(peak_after_build) / 1024.0, double(peak_after_baseline) / 1024.0);
  return 0;
}
