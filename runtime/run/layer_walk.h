// The place of a walk over a room's layers and their elements that runs script
// code between its steps (the draw and event passes). Scripts may unlink or
// destroy any layer or element meanwhile: unlinking one moves every walk whose
// next step it is on to its neighbour, and a layer destroyed while a walk stands
// on it keeps its record (unlinked, released) until the walk leaves it, so the
// walk closes what it opened on it and goes on from where it was.
// Main thread only.
#pragma once

struct CLayer;
struct CLayerElementBase;

class LayerWalk {
 public:
  // Layers are walked from the room's tail towards its head (the pass order),
  // elements from a layer's head towards its tail.
  LayerWalk();
  ~LayerWalk();
  LayerWalk(const LayerWalk&) = delete;
  LayerWalk& operator=(const LayerWalk&) = delete;

  // Stands on the layer; the next layer is the one before it.
  void Enter(CLayer* layer);
  // Done with the layer: a layer destroyed meanwhile goes to its pool now.
  void Leave();
  CLayer* NextLayer() const { return m_nextLayer; }
  // The element after this one becomes the next to visit.
  void StepFrom(CLayerElementBase* element);
  CLayerElementBase* NextElement() const { return m_nextElement; }
  // Whether the layer stood on was destroyed by a script since Enter.
  bool CurrentGone() const { return m_currentGone; }

  // Called by the layer code before it unlinks a record.
  static void OnUnlinkLayer(const CLayer* layer);
  static void OnUnlinkElement(const CLayerElementBase* element);
  // Called before a destroyed layer would go to its pool: true when a walk
  // stands on it, which then pools it when it leaves.
  static bool KeepUntilLeft(CLayer* layer);

 private:
  CLayer* m_current = nullptr;
  CLayer* m_nextLayer = nullptr;
  CLayerElementBase* m_nextElement = nullptr;
  bool m_currentGone = false;
  bool m_pools = false;  // the layer stood on was destroyed and is this walk's to pool
  LayerWalk* m_outer = nullptr;
};
