// Test helper: a game data image holding one UILR chunk written by the builder,
// with its strings after it, and the UI layers it loads into.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/ui/flexpanel_nodes.h"
#include "runtime/ui/layer/uilayer_registry.h"
#include "runtime/ui/layer/uilr_reader.h"
#include "tools/builder/uilr_writer.h"

struct UilrImage {
  std::vector<uint8_t> bytes;
  uint32_t body = 0;    // first byte of the chunk body
  uint32_t length = 0;  // body length

  const uint8_t* Chunk() const { return bytes.data() + body; }
  bool Load() const { return UILR_Load(Chunk(), length, bytes.data(), bytes.size()); }
};

inline UilrImage BuildUilr(const std::vector<orvbuild::UilrNode>& layers) {
  orvbuild::Writer w;
  orvbuild::StringPool s;
  w.bytes("FORM", 4);
  w.u32(0);
  w.bytes("UILR", 4);
  const size_t lengthAt = w.buf.size();
  w.u32(0);
  UilrImage image;
  image.body = w.pos();
  orvbuild::WriteUilrBody(w, s, layers);
  for (const std::string& text : s.order()) {
    w.align(4);
    w.place(s.entry(w, text));
    w.u32(uint32_t(text.size()));
    w.bytes(text.data(), text.size());
    w.u8(0);
  }
  image.length = w.pos() - image.body;
  w.patch_u32(lengthAt, image.length);
  w.resolve();
  image.bytes = std::move(w.buf);
  return image;
}

// Empties the layer registry, the loaded layers and the node table.
inline void ForgetUiLayers() {
  kw::uilayer::UILayer_DestroyAll();
  UILR_Forget();
  FlexPanel_Shutdown();
}

// Leaves every test with an empty registry and node table.
struct UilrReset {
  ~UilrReset() { ForgetUiLayers(); }
};

inline orvbuild::UilrNode Leaf(uint32_t type, int32_t asset = 0) {
  orvbuild::UilrNode n;
  n.type = type;
  n.asset = asset;
  if (type == 6) n.text = "hello";
  return n;
}

inline orvbuild::UilrNode Panel(std::vector<orvbuild::UilrNode> children, const char* name = "") {
  orvbuild::UilrNode n;
  n.type = 1;
  n.name = name;
  n.children = std::move(children);
  return n;
}

inline orvbuild::UilrNode Layer(const char* name, std::vector<orvbuild::UilrNode> children) {
  orvbuild::UilrNode n;
  n.type = 0;
  n.name = name;
  n.children = std::move(children);
  return n;
}
