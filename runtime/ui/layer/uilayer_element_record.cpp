// Leaf elements built from their UILR records.
#include "runtime/platform/console.h"
#include "runtime/script/code_execute.h"
#include "runtime/ui/layer/uilayer_element.h"
#include "runtime/ui/layer/uilr_source.h"

namespace kw::uilayer {

namespace {

// Builds UI elements from fixed-size binary records, reading fields at set byte offsets from the
// record's start. Element_FromRecord checks that the whole record lies in the data and only then
// hands it to the builder for its type; the builders do no range check on their fixed fields. A
// builder fills a plain data struct first and makes the element last, so a refused name or text
// leaves nothing half built. A null result follows a console message.
constexpr uint32_t kInstanceSize = 88, kGraphicSize = 84, kTextSize = 120;

// The block is seven 32-bit words, 28 bytes, and ends the record in all three layouts: 60 + 28 =
// 88 for an instance, 56 + 28 = 84 for a graphic, 92 + 28 = 120 for a text. A word added here
// changes all three size constants.
ElementFlexProperties FlexBlock(const UilrSource& s, uint32_t at) {
  ElementFlexProperties f;
  f.visible = s.I32(at) != 0;
  f.anchor = s.I32(at + 4);
  f.stretchWidth = s.I32(at + 8) != 0;
  f.stretchHeight = s.I32(at + 12) != 0;
  f.tileHorizontal = s.I32(at + 16) != 0;
  f.tileVertical = s.I32(at + 20) != 0;
  f.keepAspect = s.I32(at + 24) != 0;
  return f;
}

// The name of the element record at r (its offset at r + 12): an offset that
// is set must reach a string, else the record is refused, said on the console.
bool ReadName(const UilrSource& s, uint32_t r, std::string* name, bool* named) {
  // An offset of 0 stands for no name and counts as success; named is left alone, which keeps an
  // unnamed element apart from one whose name is empty.
  const uint32_t offset = s.U32(r + 12);
  if (offset == 0) return true;
  const char* text = s.String(offset);
  if (!text) {
    g_Console->Output("UILR chunk: element name at record %u lies outside the game data\n", r);
    return false;
  }
  *name = text;
  *named = true;
  return true;
}

std::unique_ptr<UILayerElement> Instance(const UilrSource& s, uint32_t r, int32_t order) {
  InstanceElementData d;
  d.elementOrder = order;
  d.offsetX = float(s.I32(r + 12));
  d.offsetY = float(s.I32(r + 16));
  d.objectIndex = s.I32(r + 20);
  d.instanceId = s.I32(r + 24);
  const int32_t creation = s.I32(r + 28);
  d.scaleX = s.F32(r + 32);
  d.scaleY = s.F32(r + 36);
  d.imageSpeed = s.F32(r + 40);
  d.imageIndex = float(s.I32(r + 44));
  d.colour = s.U32(r + 48);
  d.angle = s.F32(r + 52);
  const int32_t preCreation = s.I32(r + 56);
  d.flex = FlexBlock(s, r + 60);
  // Creation code first, then pre-creation code.
  d.creationCode = Code_Add(creation, 0);
  d.preCreateCode = Code_Add(preCreation, 0);
  auto e = std::make_unique<UILayerInstance>(d);
  e->record = r;
  return e;
}

std::unique_ptr<UILayerElement> Graphic(const UilrSource& s, uint32_t r, uint32_t type, int32_t order) {
  GraphicElementData d;
  d.elementOrder = order;
  if (!ReadName(s, r, &d.name, &d.named)) return nullptr;
  d.assetIndex = s.I32(r + 16);
  d.offsetX = float(s.I32(r + 20));
  d.offsetY = float(s.I32(r + 24));
  d.scaleX = s.F32(r + 28);
  d.scaleY = s.F32(r + 32);
  d.colour = s.U32(r + 36);
  d.imageSpeed = s.F32(r + 40);
  d.speedType = s.I32(r + 44);
  d.frameValue = s.F32(r + 48);
  d.angle = s.F32(r + 52);
  d.flex = FlexBlock(s, r + 56);
  // Types 4 and 5 share one record layout and differ just in the class made from it.
  if (type == 4) return std::make_unique<UILayerSequenceGraphic>(std::move(d));
  return std::make_unique<UILayerSpriteGraphic>(std::move(d));
}

std::unique_ptr<UILayerElement> Text(const UilrSource& s, uint32_t r, int32_t order) {
  TextElementData d;
  d.elementOrder = order;
  if (!ReadName(s, r, &d.name, &d.named)) return nullptr;
  // The text is required, unlike the name: an offset that reaches no string refuses the record.
  const char* text = s.String(s.U32(r + 52));
  if (!text) {
    g_Console->Output("UILR chunk: text record %u has no text; skipped\n", r);
    return nullptr;
  }
  d.text = text;
  d.offsetX = float(s.I32(r + 16));
  d.offsetY = float(s.I32(r + 20));
  d.fontIndex = s.I32(r + 24);
  d.scaleX = s.F32(r + 28);
  d.scaleY = s.F32(r + 32);
  d.angle = s.F32(r + 36);
  d.colour = s.U32(r + 40);
  d.originX = s.F32(r + 44);
  d.originY = s.F32(r + 48);
  d.alignment = s.I32(r + 56);
  d.characterSpacing = s.F32(r + 60);
  d.lineSpacing = s.F32(r + 64);
  d.paragraphSpacing = s.F32(r + 68);
  d.frameWidth = s.F32(r + 72);
  d.frameHeight = s.F32(r + 76);
  d.wrap = s.I32(r + 80) != 0;
  d.wrapMode = s.I32(r + 84) != 0;
  d.origin = s.I32(r + 88);
  d.flex = FlexBlock(s, r + 92);
  return std::make_unique<UILayerTextItem>(std::move(d));
}

}  // namespace

std::unique_ptr<UILayerElement> Element_FromRecord(UilrSource& src, uint32_t record, uint32_t type, int32_t order) {
  // The size depends on the type, so it is chosen before the check: an instance record at 1000
  // needs the bytes up to 1087.
  const uint32_t size = type == 3 ? kInstanceSize : type == 6 ? kTextSize : kGraphicSize;
  if (!src.Has(record, size)) {
    g_Console->Output("UILR chunk: element record %u runs past the end of the game data\n", record);
    return nullptr;
  }
  switch (type) {
    case 3: return Instance(src, record, order);
    case 4:
    case 5: return Graphic(src, record, type, order);
    default: return Text(src, record, order);
  }
}

}  // namespace kw::uilayer
