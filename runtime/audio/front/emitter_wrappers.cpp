// Wrappers on listeners and emitters.
#include "runtime/audio/front/audio_wrappers.h"
#include "runtime/audio/front/wrapper_call.h"
#include "runtime/data/ds_event_maps.h"

// ---- listeners ----

float Audio_ListenerGetGain(int32_t listener) {
  // The fallback of 0 reads the same as a silenced listener, so a caller cannot tell the two apart
  // from the value.
  return Audio_Query<float>("Audio_ListenerGetGain", 0.0f,
                            [&](float* v) { return QkAL_ListenerGetGain(listener, v); });
}
void Audio_ListenerSetGain(int32_t listener, float gain) {
  Audio_Command("Audio_ListenerSetGain", [&] { return QkAL_ListenerSetGain(listener, gain); });
}
void Audio_ListenerSetPosition(int32_t listener, double x, double y, double z) {
  Audio_Command("Audio_ListenerSetPosition", [&] { return QkAL_ListenerSetPosition(listener, x, y, z); });
}
void Audio_ListenerSetVelocity(int32_t listener, double x, double y, double z) {
  Audio_Command("Audio_ListenerSetVelocity", [&] { return QkAL_ListenerSetVelocity(listener, x, y, z); });
}
void Audio_ListenerSetOrientation(int32_t listener, double atX, double atY, double atZ, double upX, double upY,
                                  double upZ) {
  Audio_Command("Audio_ListenerSetOrientation",
                [&] { return QkAL_ListenerSetOrientation(listener, atX, atY, atZ, upX, upY, upZ); });
}

// The map is created only after the library has filled `data`, so the paths returning -1 leave no
// map behind. On success a new map is made on each call, and it falls to the caller to destroy it.
int32_t Audio_ListenerGetData(int32_t listener) {
  if (!Audio_Guard("Audio_ListenerGetData")) return -1;
  QkAL_ListenerData data{};
  if (Audio_ReportResult(QkAL_ListenerGetData(listener, &data)) != Ok) return -1;
  // The keys run in the same order as `vectors` below, three to a vector: position, velocity,
  // look-at, up. Reordering one list without the other would file values under the wrong names.
  static const char* const kKeys[12] = {"x",        "y",        "z",        "vx",   "vy",   "vz",
                                        "lookat_x", "lookat_y", "lookat_z", "up_x", "up_y", "up_z"};
  const float* vectors[4] = {data.position, data.velocity, data.at, data.up};
  int32_t map = CreateDsMap();
  // Dividing by 3 picks the vector and the remainder picks its component. For i = 7 that is
  // vectors[2][1], the y of data.at, stored as "lookat_y".
  for (int i = 0; i < 12; ++i) DsMap_AddReal(map, kKeys[i], double(vectors[i / 3][i % 3]));
  return map;
}

uint32_t Audio_ListenerGetGlobalMask() {
  return Audio_Query<uint32_t>("Audio_ListenerGetGlobalMask", 0,
                               [](uint32_t* v) { return QkAL_ListenerGetGlobalMask(v); });
}
void Audio_ListenerSetGlobalMask(uint32_t mask) {
  Audio_Command("Audio_ListenerSetGlobalMask", [&] { return QkAL_ListenerSetGlobalMask(mask); });
}

int32_t Audio_ListenerGetInfo(int32_t listener) {
  if (!Audio_Guard("Audio_ListenerGetInfo")) return -1;
  QkAL_ListenerInfo info{};
  if (Audio_ReportResult(QkAL_ListenerGetInfo(listener, &info)) != Ok) return -1;
  // The leading 3 counts the entries, and each takes three arguments: key, number, string. Text
  // entries put 0.0 in the number place and numeric ones put nullptr in the string place, so a new
  // entry needs all three and a higher count. The mask is converted to double, which holds every
  // 32-bit value exactly. A missing name is stored as empty text.
  return CreateDsMap(3, "name", 0.0, info.name != nullptr ? info.name : "", "mask", double(info.mask), nullptr,
                     "index", double(info.index), nullptr);
}

int32_t Audio_ListenerGetCount() {
  return Audio_Query<int32_t>("Audio_ListenerGetCount", 0, [](int32_t* v) { return QkAL_ListenerGetCount(v); });
}

// ---- emitters ----

int32_t Audio_EmitterCreate() {
  // The fallback is -1 rather than 0, so that a refused call does not look like an emitter with id
  // 0.
  return Audio_Query<int32_t>("Audio_EmitterCreate", -1, [](int32_t* v) { return QkAL_EmitterCreate(v); });
}
void Audio_EmitterFree(int32_t emitter) {
  Audio_Command("Audio_EmitterFree", [&] { return QkAL_EmitterFree(emitter); });
}
// AudioPlayParams_FromStruct asks this before it reads an emitter's listener mask, so a request
// naming an unknown emitter keeps the default mask.
bool Audio_EmitterExists(int32_t emitter) {
  return Audio_QueryFlag("Audio_EmitterExists", [&](uint8_t* v) { return QkAL_EmitterExists(emitter, v); });
}
QkAL_EmitterVector Audio_EmitterGetPosition(int32_t emitter) {
  // The fallback is the origin, which is also a valid place for an emitter; Audio_EmitterExists is
  // the way to tell a missing emitter from one at 0, 0, 0.
  return Audio_Query<QkAL_EmitterVector>("Audio_EmitterGetPosition", {0, 0, 0},
                                         [&](QkAL_EmitterVector* v) { return QkAL_EmitterGetPosition(emitter, v); });
}
void Audio_EmitterSetPosition(int32_t emitter, double x, double y, double z) {
  Audio_Command("Audio_EmitterSetPosition", [&] { return QkAL_EmitterSetPosition(emitter, x, y, z); });
}
QkAL_EmitterVector Audio_EmitterGetVelocity(int32_t emitter) {
  return Audio_Query<QkAL_EmitterVector>("Audio_EmitterGetVelocity", {0, 0, 0},
                                         [&](QkAL_EmitterVector* v) { return QkAL_EmitterGetVelocity(emitter, v); });
}
void Audio_EmitterSetVelocity(int32_t emitter, double x, double y, double z) {
  Audio_Command("Audio_EmitterSetVelocity", [&] { return QkAL_EmitterSetVelocity(emitter, x, y, z); });
}
void Audio_EmitterSetFalloff(int32_t emitter, double reference, double maximum, double factor) {
  Audio_Command("Audio_EmitterSetFalloff", [&] { return QkAL_EmitterSetFalloff(emitter, reference, maximum, factor); });
}
float Audio_EmitterGetGain(int32_t emitter) {
  return Audio_Query<float>("Audio_EmitterGetGain", 0.0f, [&](float* v) { return QkAL_EmitterGetGain(emitter, v); });
}
void Audio_EmitterSetGain(int32_t emitter, int32_t fadeMilliseconds, double gain) {
  Audio_Command("Audio_EmitterSetGain", [&] { return QkAL_EmitterSetGain(emitter, fadeMilliseconds, gain); });
}
float Audio_EmitterGetPitch(int32_t emitter) {
  // The fallback is 1, the pitch that changes nothing, unlike the gain's fallback of 0.
  return Audio_Query<float>("Audio_EmitterGetPitch", 1.0f, [&](float* v) { return QkAL_EmitterGetPitch(emitter, v); });
}
void Audio_EmitterSetPitch(int32_t emitter, double pitch) {
  Audio_Command("Audio_EmitterSetPitch", [&] { return QkAL_EmitterSetPitch(emitter, pitch); });
}
uint32_t Audio_EmitterGetListenerMask(int32_t emitter) {
  // The fallback of 1 has just the lowest bit set, so code that copies the mask into a play
  // request still gets a mask that is not empty.
  return Audio_Query<uint32_t>("Audio_EmitterGetListenerMask", 1,
                               [&](uint32_t* v) { return QkAL_EmitterGetListenerMask(emitter, v); });
}
void Audio_EmitterSetListenerMask(int32_t emitter, uint32_t mask) {
  Audio_Command("Audio_EmitterSetListenerMask", [&] { return QkAL_EmitterSetListenerMask(emitter, mask); });
}
int32_t Audio_EmitterGetBusHandle(int32_t emitter) {
  // Starts as 4294967295, which the cast at the end turns back into -1. A library call that fails
  // without writing a handle therefore gives the same answer as a refused guard, and it cannot be
  // mistaken for 0, the main bus.
  uint32_t bus = uint32_t(-1);
  if (!Audio_Guard("Audio_EmitterGetBus")) return -1;
  Audio_ReportResult(QkAL_EmitterGetBus(emitter, &bus));
  return int32_t(bus);
}
void Audio_EmitterSetBusHandle(int32_t emitter, uint32_t bus) {
  Audio_Command("Audio_EmitterSetBus", [&] { return QkAL_EmitterSetBus(emitter, bus); });
}
