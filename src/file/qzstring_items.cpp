/*
 * Adds one string to the list for each token the tokenizer reports, keeping what the list already
 * held.
 */
#include "file/qzstring_items.h"

#include "core/strings/qztokens.h"

void qzstring_SplitItems(const qzstring& text, qzlist<qzstring>& items)
{
    qztokens::ForEachToken(text.GetData(), text.GetLength(),
                           [&items](const char16_t* units, uint64_t count)
                           {
                               qzstring* item = items.EmplaceBack();
                               // An empty token keeps its new, empty string.
                               if (count > 0)
                               {
                                   item->AppendRaw(units, count);
                               }
                           });
}
