/*
 * Serialises the UI layer trees. WriteUilrBody writes a table of references to the layers, and
 * Node writes each node and then recurses into its children, so a subtree lies together in the
 * file. Labels link parents to children that are written later.
 */
#include "tools/builder/uilr_writer.h"

namespace orvbuild {

namespace {

void Value(Writer& w, const UilrValue& v) {
  w.f32(v.value);
  w.i32(v.unit);
}

void Container(Writer& w, const UilrContainer& c) {
  w.i32(c.alignItems);
  w.i32(c.flexDirection);
  w.i32(c.flexWrap);
  w.i32(c.alignContent);
  w.f32(c.rowGap);
  w.f32(c.columnGap);
  for (const UilrValue& v : c.padding) Value(w, v);
  w.i32(c.justifyContent);
  w.i32(c.direction);
}

void NameRef(Writer& w, StringPool& s, const std::string& name) {
  if (name.empty())
    w.u32(0);
  else
    s.ref(w, name);
}

// The list's order is the file's order; seven words close each leaf record.
void Flex(Writer& w, const UilrElementFlex& f) {
  for (int32_t v : {f.visible, f.anchor, f.stretchWidth, f.stretchHeight, f.tileHorizontal, f.tileVertical, f.keepAspect})
    w.i32(v);
}

// The caller makes the self label and has already referenced it; this call places it. Layers and
// panels write type, data reference, child count and child references, then their data: with two
// children that is five words before the data. Other types have two zero words after the type, and
// any fields follow at once.
void Node(Writer& w, StringPool& s, const UilrNode& n, int self) {
  w.align(4);
  w.place(self);
  w.u32(n.type);
  const bool container = n.type == 0 || n.type == 1;
  const int data = w.label();
  std::vector<int> kids;
  if (container) {
    w.ref(data);
    w.u32(uint32_t(n.children.size()));
    for (size_t i = 0; i < n.children.size(); ++i) {
      kids.push_back(w.label());
      w.ref(kids.back());
    }
  } else {
    w.u32(0);
    w.u32(0);
  }
  switch (n.type) {
    case 0:
      w.place(data);
      NameRef(w, s, n.name);
      w.i32(n.uiType);
      w.i32(n.visible);
      Container(w, n.container);
      break;
    case 1:
      w.place(data);
      NameRef(w, s, n.name);
      for (int i = 0; i < 10; ++i) Value(w, n.style.sizes[i]);
      w.i32(n.style.clipContent);
      w.i32(n.style.positionType);
      w.i32(n.style.alignSelf);
      for (const UilrValue& v : n.style.margin) Value(w, v);
      w.f32(n.style.flexGrow);
      w.f32(n.style.flexShrink);
      Container(w, n.container);
      break;
    case 3:
      w.i32(n.offsetX);
      w.i32(n.offsetY);
      w.i32(n.asset);
      w.i32(n.instanceId);
      w.i32(n.creationCode);
      w.f32(n.scaleX);
      w.f32(n.scaleY);
      w.f32(n.imageSpeed);
      // Instances store the frame as an integer, so 2.7 becomes 2; sequences and sprites keep it
      // as a float.
      w.i32(int32_t(n.frame));
      w.u32(n.colour);
      w.f32(n.angle);
      w.i32(n.preCreationCode);
      Flex(w, n.flex);
      break;
    case 4:
    case 5:
      NameRef(w, s, n.name);
      w.i32(n.asset);
      w.i32(n.offsetX);
      w.i32(n.offsetY);
      w.f32(n.scaleX);
      w.f32(n.scaleY);
      w.u32(n.colour);
      w.f32(n.imageSpeed);
      // A fixed zero that holds its place between the speed and the frame.
      w.i32(0);
      w.f32(n.frame);
      w.f32(n.angle);
      Flex(w, n.flex);
      break;
    case 6:
      NameRef(w, s, n.name);
      w.i32(n.offsetX);
      w.i32(n.offsetY);
      // Texts store the asset after the offsets, the reverse of sequences and sprites.
      w.i32(n.asset);
      w.f32(n.scaleX);
      w.f32(n.scaleY);
      w.f32(n.angle);
      w.u32(n.colour);
      w.f32(0);
      w.f32(0);
      NameRef(w, s, n.text);
      w.i32(0);
      w.f32(0);
      w.f32(0);
      w.f32(0);
      w.f32(n.frameWidth);
      w.f32(n.frameHeight);
      w.i32(n.wrap);
      w.i32(0);
      w.i32(0);
      Flex(w, n.flex);
      break;
    default:
      break;
  }
  // Children of a leaf are skipped: kids is empty there, so indexing it would run out of range.
  for (size_t i = 0; i < n.children.size() && container; ++i) Node(w, s, n.children[i], kids[i]);
}

}  // namespace

// Unlike the slot tables of other chunks, this has no leading word and no empty entries.
void WriteUilrBody(Writer& w, StringPool& s, const std::vector<UilrNode>& layers) {
  w.u32(uint32_t(layers.size()));
  std::vector<int> labels;
  for (size_t i = 0; i < layers.size(); ++i) {
    labels.push_back(w.label());
    w.ref(labels.back());
  }
  for (size_t i = 0; i < layers.size(); ++i) Node(w, s, layers[i], labels[i]);
}

}  // namespace orvbuild
