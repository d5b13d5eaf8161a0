/*
 * Turns the scenery_info blocks of a parsed scenery file into description records, one per block,
 * appended to the caller's list.
 */
#include "world/qzsim_sceneryinfo.h"

#include "file/qzfile.h"
#include "world/qzscenery_chunktypes.h"
#include "world/scenery_info.h"

namespace qzsim
{
void ReadSceneryInfo(const qzfile_chunkref& root, scenery_info& info)
{
    if (root.node == nullptr || root.file == nullptr)
    {
        return;
    }
    qzfile& file = *root.file;
    const uint64_t string8 = qzscenery_chunktypes::Get().string8;
    for (qztree_node* node = file.FindChild(root.node, qzscenery_Key("scenery_info")); node != nullptr;
         node = file.FindNextSibling(node))
    {
        description record;
        // The block's own value is its language; the type id is checked first because the cast
        // from the untyped pointer relies on it.
        if (node->data != nullptr && node->data->m_TypeId == string8 && node->data->m_Value != nullptr)
        {
            record.language = *static_cast<const qzstring*>(node->data->m_Value);
        }
        // A block with no language, an empty one or a value of another type counts as English.
        if (record.language.IsEmpty())
        {
            record.language = qzstring("en");
        }
        file.GetValue(node, qzscenery_Key("info_displayname"), string8, record.name);
        file.GetValue(node, qzscenery_Key("info_country"), string8, record.country);
        file.GetValue(node, qzscenery_Key("info_region"), string8, record.region);
        file.GetValue(node, qzscenery_Key("info_description"), string8, record.text);
        // The record is made anew for each block, so moving it out leaves nothing behind for the
        // next one.
        info.descriptions_ml.PushBack(std::move(record));
    }
}
} // namespace qzsim
