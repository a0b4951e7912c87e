// The host of a filter effect: the script shader it draws with and the handles
// of its effect uniforms and parameters, looked up once. Like an effect
// struct, it answers the engine's calls through members of its own ("step",
// "layer_begin", "layer_end", "room_start", "room_end", "cleanup",
// "@@Dispose@@"): the layer passes call "layer_begin" before and "layer_end"
// after drawing a layer that carries the filter, which run LayerBegin and
// LayerEnd (filter_draw.cpp): a full-screen filter redraws the current target
// through the shader; a single-layer one draws the layer into a pooled surface
// and composites that through the shader. Parameter values are members of the
// host.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/value/qk_object.h"

struct EffectDescription;
struct Shader;

constexpr int32_t kObjectKindFilterHost = 21;

class FilterHost : public QkObjectBase {
 public:
  FilterHost(Shader* shader, const EffectDescription* description);
  ~FilterHost() override;
  void Free(bool keepMap) override;
  void FreeDeferred(bool keepMap, GCDeferredList* list) override;

  // The effect step: the first call starts the clock, later ones measure from it.
  void Step();
  // The draw pass being drawn is (eventType, eventNumber); filters draw in the
  // Draw event (8, 0) only.
  // `scissor` (x, y, width, height, or null): the view being drawn, to which the
  // filtered quad is cut; it stays set afterwards.
  void LayerBegin(int32_t eventType, int32_t eventNumber);
  void LayerEnd(int32_t eventType, int32_t eventNumber, const int32_t* scissor = nullptr);
  // Room end: the temporary surface goes.
  void RoomEnd();
  // "cleanup" and "@@Dispose@@": the temporary surface is forgotten (not freed).
  void ForgetTempSurface() { m_tempSurface = -1; }
  int32_t TempSurface() const { return m_tempSurface; }
  int64_t ElapsedMicroseconds() const { return m_elapsed; }
  void SetElapsedMicroseconds(int64_t elapsed) { m_elapsed = elapsed; }

 private:
  bool SingleLayer();
  // `offset` is the view position of the camera the layer was drawn with.
  void SendUniforms(int32_t width, int32_t height, bool single, const double offset[2]);
  void SendParameter(size_t index, double seconds);

  Shader* m_shader;
  const EffectDescription* m_description;
  int32_t m_tempSurface = -1;
  int64_t m_start = -1;
  int64_t m_elapsed = 0;
  // kw_vTime, kw_pTime, kw_pSurfaceDimensions, kw_pSurfaceTexelSize, kw_pCamOffset, kw_pPreMultiplyAlpha.
  int32_t m_effectUniforms[6];
  // Per parameter: its uniform (a sampler: its stage), and "<name>Dimensions" and "<name>TexelSize".
  std::vector<int32_t> m_handles, m_dimensions, m_texelSizes;
  float m_world[16], m_view[16], m_projection[16];
};

// The host of an effect value's instance when it is a filter, else null.
FilterHost* FilterHost_Of(QkObjectBase* host);
// The class prototype is made afresh by each game.
void FilterHost_ResetClass();

// The view being drawn, to which "layer_end" cuts the filtered quad (x, y,
// width, height); false (no cut) when the room draws no view. Installed by the
// room drawing.
extern bool (*g_FilterViewScissor)(int32_t out[4]);
