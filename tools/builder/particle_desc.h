// Particle-system assets a data file carries: emitter assets (each with its
// own particle type) and systems that list them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvbuild {

struct ParticleEmitterAsset {
  int index = -1;
  std::string name;
  bool enabled = true;
  int mode = 0;  // 0 stream, 1 burst
  float number = 1;
  bool relative = false;
  float delay_min = 0, delay_max = 0;
  int delay_unit = 1;  // 0 seconds, 1 frames
  float interval_min = 0, interval_max = 0;
  int interval_unit = 1;
  int distribution = 0;  // 0 linear, 1 gaussian, 2 inverse gaussian
  int region_shape = 0;  // 0 rectangle, 1 ellipse, 2 diamond, 3 line
  float x = 0, y = 0, width = 0, height = 0;  // the region: centre and size
  // The particle type.
  int sprite = -1;
  int shape = 1;  // built-in shape when there is no sprite
  float frame = 0;
  bool animate = false, stretch = false, random_frame = false;
  uint32_t colours[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};  // 0xAABBGGRR: start, middle, end
  bool additive = false;
  float life_min = 100, life_max = 100;
  float scale_x = 1, scale_y = 1;
  float size[4] = {1, 1, 1, 1};         // min x, max x, min y, max y
  float size_change[4] = {0, 0, 0, 0};  // increase x, y, wiggle x, y
  float speed[4] = {0, 0, 0, 0};        // min, max, increase, wiggle
  float gravity_amount = 0, gravity_direction = 270;
  float direction[4] = {0, 0, 0, 0};
  float orientation[4] = {0, 0, 0, 0};
  bool orientation_relative = false;
  int death_type = 0, death_number = 0;
  int step_type = 0, step_number = 0;
};

struct ParticleSystemAssetDesc {
  int index = -1;
  std::string name;
  int origin_x = 0, origin_y = 0;
  int draw_order = 0;  // 0 old particles first
  bool global_space = false;
  std::vector<int> emitters;  // emitter-asset indices
};

}  // namespace orvbuild
