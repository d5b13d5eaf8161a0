/*
 * Loads the model editor's translation tables and looks names up in them. The type declarations
 * tie the record names in the file to the class members, and the loader fills a
 * qzmodeleditortranslations through them. Until a load succeeds the tables are empty, and lookups
 * hand the name back unchanged.
 */
#include "sim/editor/qzmodeleditor_translations.h"

#include "core/strings/qzstring_path.h"
#include "core/types/qzmember_declare.h"
#include "file/qz2file.h"

#include <utility>

void qzmodeleditortranslation::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("original", &qzmodeleditortranslation::original));
    type.AddMember(qzmember_Declare("translated", &qzmodeleditortranslation::translated));
}

void qzmodeleditortranslations::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("types", &qzmodeleditortranslations::types));
    type.AddMember(qzmember_Declare("properties", &qzmodeleditortranslations::properties));
    type.AddMember(qzmember_Declare("objects", &qzmodeleditortranslations::objects));
    type.AddMember(qzmember_Declare("partial", &qzmodeleditortranslations::partial));
}

QZ_REGISTER_TYPE(qzmodeleditortranslation);
QZ_REGISTER_TYPE(qzmodeleditortranslations);

qzmodeleditortranslations qzmodeleditor_Translations;

bool qzmodeleditor_LoadTranslations(const qzstring_path& path)
{
    // Filled apart from the live tables, so a failed load leaves those untouched; after the swaps
    // it holds the old entries and frees them on return.
    qzmodeleditortranslations loaded;
    qz2file file;
    if (!file.LoadFile(path, {&qzmodeleditortranslations::GetType(), &loaded}))
    {
        return false;
    }
    qzmodeleditor_Translations.types.Swap(loaded.types);
    qzmodeleditor_Translations.properties.Swap(loaded.properties);
    qzmodeleditor_Translations.objects.Swap(loaded.objects);
    qzmodeleditor_Translations.partial.Swap(loaded.partial);
    return true;
}

qzstring qzmodeleditor_Translate(const qzmodeleditortranslation_table& table, const qzstring& text)
{
    for (const qzmodeleditortranslation& entry : table)
    {
        if (entry.original.Compare(text) == 0)
        {
            return entry.translated;
        }
    }
    return text;
}

qzstring qzmodeleditor_TranslateObjectName(const qzstring& name)
{
    for (const qzmodeleditortranslation& entry : qzmodeleditor_Translations.objects)
    {
        if (entry.original.Compare(name) == 0)
        {
            return entry.translated;
        }
    }
    const qzmodeleditortranslation_table& partial = qzmodeleditor_Translations.partial;
    qzstring result;
    qzstring word;
    uint64_t start = 0;
    bool lowerSeen = false;
    const uint64_t length = name.GetLength();
    // Traced on "Main2Rotor": the 2 follows a lower-case letter and ends the word "Main"; the R
    // follows no lower-case letter since that split, so "2Rotor" stays one word.
    for (uint64_t i = 0; i < length; ++i)
    {
        const char16_t unit = name.GetData()[i];
        if (unit >= u'a' && unit <= u'z')
        {
            lowerSeen = true;
        }
        else if (lowerSeen)
        {
            // The end index is inclusive, as the next word starts at i. lowerSeen needs an earlier
            // unit, so i is at least 1 and i - 1 can't wrap.
            name.GetSubstring(start, i - 1, word);
            result.Append(qzmodeleditor_Translate(partial, word));
            start = i;
            lowerSeen = false;
        }
    }
    // The last word has no following unit to end it, so it is added here.
    word = name.SubstringFrom(start);
    result.Append(qzmodeleditor_Translate(partial, word));
    return result;
}
