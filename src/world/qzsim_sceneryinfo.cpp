#include "world/qzsim_sceneryinfo.h"

#include "core/qzstring_view.h"
#include "file/qzfile.h"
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
    const uint64_t string8 = qzfile::GetTypeId(qzstring("string8"));
    for (qztree_node* node = file.FindChild(root.node, qzstring_view("scenery_info").hash.value); node != nullptr;
         node = file.FindNextSibling(node))
    {
        description record;
        if (node->data != nullptr && node->data->m_TypeId == string8 && node->data->m_Value != nullptr)
        {
            record.language = *static_cast<const qzstring*>(node->data->m_Value);
        }
        if (record.language.IsEmpty())
        {
            record.language = qzstring("en");
        }
        file.GetValue(node, qzstring_view("info_displayname").hash.value, string8, record.name);
        file.GetValue(node, qzstring_view("info_country").hash.value, string8, record.country);
        file.GetValue(node, qzstring_view("info_region").hash.value, string8, record.region);
        file.GetValue(node, qzstring_view("info_description").hash.value, string8, record.text);
        info.descriptions_ml.PushBack(std::move(record));
    }
}
} // namespace qzsim
