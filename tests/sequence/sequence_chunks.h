// Test helper: builds a game data file from the builder's description and hands
// its ACRV and SEQN chunks to their readers, keeping the file alive.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/platform/gamedata/layout.h"
#include "runtime/sequence/anim_curve_reader.h"
#include "runtime/sequence/seqn_reader.h"
#include "tools/builder/builder.h"

struct SequenceChunks {
  std::vector<uint8_t> file;
  uint32_t seqnAt = 0, seqnLength = 0;

  explicit SequenceChunks(const orvbuild::GameFileBuilder& b) {
    orvbuild::BuildOutput out = b.build_all();
    file = std::move(out.data);
    for (const orvbuild::ChunkInfo& c : out.chunks) {
      if (c.tag == gamedata::TAG_ACRV) ACRV_Load(file.data() + c.offset + 8, c.length, file.data(), file.size());
      if (c.tag == gamedata::TAG_SEQN) {
        seqnAt = c.offset + 8;
        seqnLength = c.length;
      }
    }
    if (seqnLength != 0) LoadSeqn();
  }
  void LoadSeqn() { SEQN_Load(file.data() + seqnAt, seqnLength, file.data(), file.size()); }
};
