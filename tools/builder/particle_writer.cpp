/*
 * Serialises emitter and particle-system assets as slot tables followed by their records. Slots
 * lays out the table and calls back for each filled slot, and the callbacks write the fields in
 * file order, so the order of the calls is the format.
 */
#include "tools/builder/particle_writer.h"

namespace orvbuild {

namespace {

// An empty text is a zero word and adds nothing to the string pool.
void Text(Writer& w, StringPool& s, const std::string& text) {
  if (text.empty()) {
    w.u32(0);
  } else {
    s.ref(w, text);
  }
}

// Labels are made and referenced in the table first, then placed as each record is reached. For
// slots {A, null, B} the output is 1, 3, ref A, 0, ref B, then records A and B; positions stay
// equal to slot numbers.
template <typename T, typename Fn>
void Slots(Writer& w, const std::vector<const T*>& slots, Fn body) {
  w.u32(1);
  w.i32(int32_t(slots.size()));
  std::vector<int> labels;
  for (const T* t : slots) {
    labels.push_back(t != nullptr ? w.label() : -1);
    if (t != nullptr) {
      w.ref(labels.back());
    } else {
      w.u32(0);
    }
  }
  for (size_t i = 0; i < slots.size(); ++i) {
    if (slots[i] == nullptr) continue;
    w.align(4);
    w.place(labels[i]);
    body(*slots[i]);
  }
}

void F4(Writer& w, const float (&v)[4]) {
  for (float f : v) w.f32(f);
}

}  // namespace

void WritePsemBody(Writer& w, StringPool& s, const std::vector<const ParticleEmitterAsset*>& slots) {
  // The record is 59 four-byte words, 59 * 4 = 236 = 0xEC, matching kParticleEmitterRecordBytes;
  // adding or dropping a field changes that size.
  Slots(w, slots, [&](const ParticleEmitterAsset& e) {
    Text(w, s, e.name);
    w.u32(e.enabled ? 1 : 0);
    w.i32(e.mode);
    w.f32(e.number);
    w.u32(e.relative ? 1 : 0);
    w.f32(e.delay_min);
    w.f32(e.delay_max);
    w.i32(e.delay_unit);
    w.f32(e.interval_min);
    w.f32(e.interval_max);
    w.i32(e.interval_unit);
    w.i32(e.distribution);
    w.i32(e.region_shape);
    w.f32(e.x);
    w.f32(e.y);
    w.f32(e.width);
    w.f32(e.height);
    w.u32(0);  // not read
    w.i32(e.sprite);
    w.i32(e.shape);
    w.f32(e.frame);
    w.u32(e.animate ? 1 : 0);
    w.u32(e.stretch ? 1 : 0);
    w.u32(e.random_frame ? 1 : 0);
    for (uint32_t c : e.colours) w.u32(c);
    w.u32(e.additive ? 1 : 0);
    w.f32(e.life_min);
    w.f32(e.life_max);
    w.f32(e.scale_x);
    w.f32(e.scale_y);
    F4(w, e.size);
    F4(w, e.size_change);
    F4(w, e.speed);
    w.f32(e.gravity_amount);
    w.f32(e.gravity_direction);
    F4(w, e.direction);
    F4(w, e.orientation);
    w.u32(e.orientation_relative ? 1 : 0);
    w.i32(e.death_type);
    w.i32(e.death_number);
    w.i32(e.step_type);
    w.i32(e.step_number);
  });
}

void WritePsysBody(Writer& w, StringPool& s, const std::vector<const ParticleSystemAssetDesc*>& slots) {
  Slots(w, slots, [&](const ParticleSystemAssetDesc& p) {
    Text(w, s, p.name);
    w.i32(p.origin_x);
    w.i32(p.origin_y);
    w.i32(p.draw_order);
    w.u32(p.global_space ? 1 : 0);
    // The record's length varies with this count; the emitter indices follow it directly.
    w.i32(int32_t(p.emitters.size()));
    for (int e : p.emitters) w.i32(e);
  });
}

}  // namespace orvbuild
