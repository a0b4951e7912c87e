/*
 * The output is written front to back into one Writer, with zero words standing in for lengths and
 * offsets that are not yet known and patched once the data behind them is in place. Both loops go
 * through the tables in code index order, so the number given to a code row matches its slot in
 * the offset table. Rows outside the range, or with no lines, get no entry.
 */
#include "tools/builder/debug_side_file.h"

#include "runtime/platform/gamedata/layout.h"
#include "tools/builder/writer.h"

namespace orvbuild {

std::vector<uint8_t> WriteDebugSideFile(const std::map<int, Assembly>& assembled, int codeCount) {
  std::vector<const Assembly*> byIndex(size_t(codeCount > 0 ? codeCount : 0), nullptr);
  uint32_t entries = 0;
  for (const auto& [index, code] : assembled) {
    if (index < 0 || index >= codeCount || code.lines.empty()) continue;
    byIndex[size_t(index)] = &code;
    ++entries;
  }
  if (entries == 0) return {};
  Writer w;
  w.u32(gamedata::TAG_FORM);
  w.u32(0);
  w.u32(gamedata::MakeTag('D', 'B', 'G', 'I'));
  const uint32_t chunkLength = w.pos();
  w.u32(0);
  const uint32_t chunkStart = w.pos();
  w.u32(uint32_t(byIndex.size()));
  uint32_t next = 0;
  // With line tables at indexes 0 and 2 of 3, the words are 0, 0xFFFFFFFF and 1.
  for (const Assembly* code : byIndex) w.u32(code != nullptr ? next++ : 0xFFFFFFFFu);
  w.u32(entries);
  const uint32_t offsetsAt = w.pos();
  for (uint32_t k = 0; k < entries; ++k) w.u32(0);
  uint32_t entry = 0;
  for (const Assembly* code : byIndex) {
    if (code == nullptr) continue;
    w.patch_u32(offsetsAt + 4 * entry++, w.pos());
    w.u32(uint32_t(code->lines.size() * 2));
    for (const auto& [offset, line] : code->lines) {
      w.u32(offset);
      w.u32(uint32_t(line));
    }
  }
  w.patch_u32(chunkLength, w.pos() - chunkStart);
  w.patch_u32(4, w.pos() - gamedata::FORM_HEADER_SIZE);
  return std::move(w.buf);
}

}  // namespace orvbuild
