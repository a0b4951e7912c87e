/*
 * Keeps the walks under way as a stack linked through m_outer, so that unlinking a layer or
 * element can correct the saved next step of nested walks too. Walks must end in the reverse order
 * of their construction, since the destructor makes m_outer the innermost again.
 */
#include "runtime/run/layer_walk.h"

#include "runtime/run/layer.h"

namespace {
// The innermost walk under way; each links to the one it runs inside.
LayerWalk* s_innermost = nullptr;
}  // namespace

LayerWalk::LayerWalk() : m_outer(s_innermost) { s_innermost = this; }

LayerWalk::~LayerWalk() {
  Leave();
  s_innermost = m_outer;
}

void LayerWalk::Enter(CLayer* layer) {
  Leave();
  m_current = layer;
  m_currentGone = false;
  // Saved before any script runs, so the walk can go on even when this layer is unlinked
  // meanwhile.
  m_nextLayer = layer != nullptr ? layer->prev : nullptr;
  m_nextElement = layer != nullptr ? layer->elementHead : nullptr;
}

void LayerWalk::Leave() {
  if (m_current != nullptr && m_pools) {
    m_current->ResetToDefaults();
    g_LayerPool.Free(m_current);
  }
  m_current = nullptr;
  m_currentGone = false;
  m_pools = false;
  m_nextElement = nullptr;
}

// Call it while the element is still linked, because its next pointer is read here.
void LayerWalk::StepFrom(CLayerElementBase* element) { m_nextElement = element != nullptr ? element->next : nullptr; }

void LayerWalk::OnUnlinkLayer(const CLayer* layer) {
  for (LayerWalk* w = s_innermost; w != nullptr; w = w->m_outer) {
    if (w->m_nextLayer == layer) w->m_nextLayer = layer->prev;
  }
}

void LayerWalk::OnUnlinkElement(const CLayerElementBase* element) {
  for (LayerWalk* w = s_innermost; w != nullptr; w = w->m_outer) {
    if (w->m_nextElement == element) w->m_nextElement = element->next;
  }
}

bool LayerWalk::KeepUntilLeft(CLayer* layer) {
  LayerWalk* outermost = nullptr;
  for (LayerWalk* w = s_innermost; w != nullptr; w = w->m_outer) {
    if (w->m_current != layer) continue;
    w->m_currentGone = true;
    // The destroyed layer's remaining elements are not visited.
    w->m_nextElement = nullptr;
    outermost = w;
  }
  // Walks nested on the same layer: the outermost, left last, pools it.
  if (outermost != nullptr) outermost->m_pools = true;
  return outermost != nullptr;
}
