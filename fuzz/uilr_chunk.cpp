// The UILR chunk comes from the game data file: any bytes, read as a chunk that
// is also the whole file, must stay inside the block, build trees that can be
// laid out and walked, list their instance code for the debugger, and free
// everything they made.
#include <cstdint>
#include <vector>

#include "runtime/ui/flexpanel_nodes.h"
#include "runtime/ui/layer/uilayer_registry.h"
#include "runtime/ui/layer/uilr_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> block(data, data + size);
  UILR_Load(block.data(), uint32_t(block.size()), block.data(), block.size());
  for (auto& layer : kw::uilayer::UILayer_Registry()) {
    layer->apply_layout({0, 0, 639, 479}, 4);
    layer->offset_creation_order(5);
    layer->get_max_element_order();
  }
  std::vector<uint8_t> listing;
  UILR_WriteDebugCodeInfo(&listing, 0, nullptr);
  if (listing.size() < 4) __builtin_trap();
  kw::uilayer::UILayer_DestroyAll();
  UILR_Forget();
  FlexPanel_Shutdown();
  return 0;
}
