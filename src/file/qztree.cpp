/*
 * Emits the member code that the header's extern template declaration withholds elsewhere.
 */
#include "file/qztree.h"

template class qztree_of<qzfile_chunk>;
