// Writes the body of the UILR chunk (after its header): one record per node of
// each UI layer, names and texts in the string table.
#pragma once

#include <vector>

#include "tools/builder/uilr_desc.h"
#include "tools/builder/writer.h"

namespace orvbuild {

void WriteUilrBody(Writer& w, StringPool& s, const std::vector<UilrNode>& layers);

}  // namespace orvbuild
