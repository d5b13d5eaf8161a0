#pragma once

struct qzfile_chunkref;
class scenery_info;

namespace qzsim
{
// Appends one description per `scenery_info` block of the tree's root to descriptions_ml, in file order and
// without merging languages. The scenery reader and the scenery picker use it.
void ReadSceneryInfo(const qzfile_chunkref& root, scenery_info& info);
} // namespace qzsim
