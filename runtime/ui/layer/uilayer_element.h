// UI layers: the leaves of a layer's tree. Each element describes one runtime
// object (instance, sequence, sprite or text) on its UI layer's room layer: it
// keeps that object's settings, creates it, sizes it for the layout and places it
// in the box the layout gives its container.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/ui/layer/uilayer_types.h"

struct CLayer;
class QkObjectBase;

namespace kw::uilayer {

class UilrSource;

struct InstanceElementData {
  int32_t elementOrder = 0;
  int32_t objectIndex = -1;
  int32_t instanceId = -1;  // below 0: a fresh id at every creation
  int32_t preCreateCode = -1, creationCode = -1;  // code-table positions
  QkObjectBase* variables = nullptr;  // applied after Pre-Create; rooted while the element holds it
  float offsetX = 0, offsetY = 0;
  float scaleX = 1, scaleY = 1;
  float imageSpeed = 1, imageIndex = 0;
  uint32_t colour = 0xFFFFFFFF;
  float angle = 0;
  ElementFlexProperties flex;
};

// Shared by sequences and sprites.
struct GraphicElementData {
  int32_t elementOrder = 0;
  std::string name;  // empty: none
  bool named = false;
  int32_t assetIndex = -1;
  float offsetX = 0, offsetY = 0, scaleX = 1, scaleY = 1;
  uint32_t colour = 0xFFFFFFFF;
  float imageSpeed = 1;
  int32_t speedType = 0;
  float frameValue = 0;  // head position or image index
  float angle = 0;
  ElementFlexProperties flex;
};

struct TextElementData {
  int32_t elementOrder = 0;
  std::string name;
  bool named = false;
  float offsetX = 0, offsetY = 0;
  int32_t fontIndex = -1;
  float scaleX = 1, scaleY = 1, angle = 0;
  uint32_t colour = 0xFFFFFFFF;
  float originX = 0, originY = 0;
  int32_t origin = 0;
  std::string text;
  int32_t alignment = 0;
  float characterSpacing = 0, lineSpacing = 0, paragraphSpacing = 0;
  float frameWidth = -1, frameHeight = -1;
  bool wrap = false, wrapMode = false;
  ElementFlexProperties flex;
};

enum class ElementKind : int32_t { Instance = 3, Sequence = 4, Sprite = 5, Text = 6 };

class UILayerElement {
 public:
  explicit UILayerElement(int32_t order) : order(order) {}
  virtual ~UILayerElement();
  UILayerElement(const UILayerElement&) = delete;
  UILayerElement& operator=(const UILayerElement&) = delete;

  virtual ElementKind kind() const = 0;
  // Creates the runtime object on layer, or moves the existing one there.
  virtual void create_element(CLayer* layer, bool runEvents) = 0;
  virtual flex::Size measure(const flex::Node* node, float availableWidth, float availableHeight) = 0;
  virtual void position(const Rect& box, const Rect& clip, bool setClip) = 0;
  virtual const ElementFlexProperties& flex_properties() const = 0;
  virtual int32_t data_order() const = 0;
  // The element as a "layerElements" entry (a new struct); null after a script
  // error was swallowed.
  virtual QkObjectBase* to_struct() const { return nullptr; }

  int32_t order;            // order key of the runtime object; may be shifted
  int32_t elementId = -1;   // its room layer element, -1 until created

 protected:
  // True until the element is destroyed: create_element keeps a share while
  // the instance's events run, in which its panel, and it, may be deleted.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class UILayerInstance final : public UILayerElement {
 public:
  explicit UILayerInstance(InstanceElementData d) : UILayerElement(d.elementOrder), data(d) {}
  ~UILayerInstance() override;
  ElementKind kind() const override { return ElementKind::Instance; }
  QkObjectBase* to_struct() const override;
  void create_element(CLayer* layer, bool runEvents) override;
  flex::Size measure(const flex::Node* node, float availableWidth, float availableHeight) override;
  void position(const Rect& box, const Rect& clip, bool setClip) override;
  const ElementFlexProperties& flex_properties() const override { return data.flex; }
  int32_t data_order() const override { return data.elementOrder; }

  InstanceElementData data;
  int32_t runtimeInstanceId = -1;
  uint32_t record = 0;  // its UILR record in the game data; 0 when made from element data
};

class UILayerGraphic : public UILayerElement {
 public:
  explicit UILayerGraphic(GraphicElementData d) : UILayerElement(d.elementOrder), data(std::move(d)) {}
  const ElementFlexProperties& flex_properties() const override { return data.flex; }
  int32_t data_order() const override { return data.elementOrder; }

  GraphicElementData data;
};

class UILayerSequenceGraphic final : public UILayerGraphic {
 public:
  using UILayerGraphic::UILayerGraphic;
  ElementKind kind() const override { return ElementKind::Sequence; }
  QkObjectBase* to_struct() const override;
  void create_element(CLayer* layer, bool runEvents) override;
  flex::Size measure(const flex::Node* node, float availableWidth, float availableHeight) override;
  void position(const Rect& box, const Rect& clip, bool setClip) override;
};

class UILayerSpriteGraphic final : public UILayerGraphic {
 public:
  using UILayerGraphic::UILayerGraphic;
  ElementKind kind() const override { return ElementKind::Sprite; }
  QkObjectBase* to_struct() const override;
  void create_element(CLayer* layer, bool runEvents) override;
  flex::Size measure(const flex::Node* node, float availableWidth, float availableHeight) override;
  void position(const Rect& box, const Rect& clip, bool setClip) override;
};

class UILayerTextItem final : public UILayerElement {
 public:
  explicit UILayerTextItem(TextElementData d) : UILayerElement(d.elementOrder), data(std::move(d)) {}
  ElementKind kind() const override { return ElementKind::Text; }
  QkObjectBase* to_struct() const override;
  void create_element(CLayer* layer, bool runEvents) override;
  flex::Size measure(const flex::Node* node, float availableWidth, float availableHeight) override;
  void position(const Rect& box, const Rect& clip, bool setClip) override;
  const ElementFlexProperties& flex_properties() const override { return data.flex; }
  int32_t data_order() const override { return data.elementOrder; }
  const char* text() const { return data.text.c_str(); }

  TextElementData data;
};

// Builds a leaf from its UILR record (type 3 to 6) with the given creation order;
// null with a console message when the record does not fit the block or lacks a
// required string.
// Builds a leaf from one "layerElements" entry. Script errors (missing or bad
// keys, unknown type) are raised; null when no element could be built. Unknown
// keys are reported after the element is built: *element holds it then.
void Element_FromStruct(QkObjectBase* entry, std::unique_ptr<UILayerElement>* element);

// Names of the anchor codes, in code order.
const char* Origin_Name(int32_t anchor);

std::unique_ptr<UILayerElement> Element_FromRecord(UilrSource& src, uint32_t record, uint32_t type, int32_t order);

}  // namespace kw::uilayer
