// Writes the bodies of the SEQN and ACRV chunks (after their headers); records
// lie in the chunk, texts in the string table.
#pragma once

#include <vector>

#include "tools/builder/sequence_desc.h"
#include "tools/builder/writer.h"

namespace orvbuild {

// One sequence record where the writer stands (a sprite's own sequence).
void WriteSequenceRecord(Writer& w, StringPool& s, const SeqSequence& q);
void WriteSeqnBody(Writer& w, StringPool& s, const std::vector<const SeqSequence*>& slots);
void WriteAcrvBody(Writer& w, StringPool& s, const std::vector<const SeqCurve*>& slots);

}  // namespace orvbuild
