// UI layers: the containers of a layer's tree. A UI layer's root and every flex
// panel below it own one layout node each and the elements that sit directly in
// that node's box. A panel is owned through its node (the node's owner record
// names it, and deleting the node deletes the panel); the tree of panels is read
// from the layout tree, never kept twice.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/ui/layer/uilayer_element.h"
#include "runtime/ui/layer/uilayer_types.h"
#include "runtime/value/rvalue.h"

struct CLayer;

namespace kw::uilayer {

class UilrSource;

// Shared state of one build from the UILR chunk.
struct UilrBuild {
  UilrSource& src;
  int depth = 0;
};

// Nesting deeper than this is refused: layouts and walks recurse per level.
inline constexpr int kMaxTreeDepth = 128;

class UILayerContainer {
 public:
  virtual ~UILayerContainer();
  UILayerContainer(const UILayerContainer&) = delete;
  UILayerContainer& operator=(const UILayerContainer&) = delete;

  virtual bool is_layer() const = 0;

  void create_elements(CLayer* layer, bool runEvents);
  void set_visibility(bool visible);
  void offset_creation_order(int32_t delta);
  int32_t get_max_element_order() const;
  bool get_clip_content() const { return clipContent; }

  // Layout: measure functions before a pass, then the placing walk after it.
  void layout_prepare();
  void position(const Rect& origin, const Rect& clip, bool clipOn);
  static flex::Size measure_elements(flex::Node* node, float width, flex::MeasureMode widthMode, float height,
                                     flex::MeasureMode heightMode);

  // The "layerElements" array of the container's own elements (out: a new array).
  void elements_to_array(RValue* out) const;

  // The container owning a node; null for script nodes.
  static UILayerContainer* OwnerOf(const flex::Node* node);

  std::vector<std::unique_ptr<UILayerElement>> elements;
  flex::Node* node = nullptr;
  bool clipContent = false;

 protected:
  // Over a fresh node owned by this container, linked as parent's last child.
  explicit UILayerContainer(UILayerContainer* parent);
  // Over an existing node, which it then owns.
  explicit UILayerContainer(flex::Node* existing);
  // The UILR factory: builds the children of the record below this container.
  void BuildChildren(UilrBuild& b, uint32_t record, uint32_t childCount);
};

class UILayerFlexPanel final : public UILayerContainer {
 public:
  bool is_layer() const override { return false; }
  // Reads a type-1 record below parent; null (nothing linked) when the record is
  // damaged. The panel is owned by its node from then on.
  static UILayerFlexPanel* FromRecord(UilrBuild& b, UILayerContainer* parent, uint32_t record);

  // Wraps a script node (which it owns from then on) with elements read from a
  // "layerElements" array (null: none); raises the script errors of bad entries.
  static UILayerFlexPanel* Wrap(flex::Node* node, const RValue* elements, bool clip);

  PanelStyle style;

 private:
  explicit UILayerFlexPanel(UILayerContainer* parent) : UILayerContainer(parent) {}
  explicit UILayerFlexPanel(flex::Node* existing) : UILayerContainer(existing) {}
};

class UILayer final : public UILayerContainer, public ContainerFlexProperties {
 public:
  ~UILayer() override;
  bool is_layer() const override { return true; }
  // Reads a type-0 record; null with a console message when it is damaged.
  static std::unique_ptr<UILayer> FromRecord(UilrBuild& b, uint32_t record);

  void apply_layout(const Rect& area, int32_t displayKind);
  // The room layer and the runtime objects (Room start); deleting it again.
  void create_layer(int32_t depth);
  void destroy_layer();
  // The room layer while the running room holds it (GUI and view layers travel
  // from room to room; an ordinary layer is left behind with its room); null
  // otherwise.
  CLayer* live_room_layer() const;

  std::string name;
  int32_t uiType = 0;  // 1 GUI space, 2 view space
  bool visible = true;
  bool laidOut = false;
  CLayer* roomLayer = nullptr;  // read through live_room_layer(): an ordinary one stays with its room
  int32_t roomLayerId = -1;
  Rect lastArea;
  int32_t lastDisplayKind = 0;
  float offsetX = 0, offsetY = 0;

 private:
  UILayer() : UILayerContainer(static_cast<UILayerContainer*>(nullptr)) {}
};

// The element creation-order counter: starts at 10, advances by 10 per element
// built from the chunk, and goes back to 10 after every layer.
int32_t& UILayer_CreationOrder();

}  // namespace kw::uilayer
