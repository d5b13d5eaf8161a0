#include "gui/base/qzguitextureinfo.h"

#include "core/sys/qzsysdebug.h"

namespace
{
qzlist<qzguitextureinfo>& TextureInfoTable()
{
    static qzlist<qzguitextureinfo> table;
    return table;
}
} // namespace

const qzlist<qzguitextureinfo>& qzgui_GetRegionTable()
{
    return TextureInfoTable();
}

const qzlist<qzguitextureinfo>& qzgui_LoadRegionTable(const qzguitextureinfo* rows, uint64_t count)
{
    qzlist<qzguitextureinfo>& table = TextureInfoTable();
    table.Clear();
    table.Reserve(count);
    for (uint64_t i = 0; i < count; ++i)
    {
        const qzguitextureinfo& row = rows[i];
        // A region record has four columns and four rows; a cell beyond them has nowhere to go. The built-in table
        // holds one such row on purpose (a second "mousepointer_standard" cell), so this is a note, not an error.
        if (row.column < 0 || row.column > 3 || row.row < 0 || row.row > 3)
        {
            qzsysdebug::Debug(false, "qzguibase", "region '%s' of '%s': cell %d, %d outside the 4 x 4 grid, skipped\n",
                              row.region_name, row.texture_file, row.column, row.row);
            continue;
        }
        table.PushBack(row);
    }
    return table;
}
