#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"

class qzstring_path;

// One entry of a translation table: a model's internal name and the text the editor shows for it.
class qzmodeleditortranslation
{
public:
    QZ_DECLARE_TYPE(qzmodeleditortranslation, void, "qzmodeleditortranslation");

    static qztype& GetType() { return qztype::Get<qzmodeleditortranslation>(); }

    qzstring original;   // as the model or the type registry spells it; case counts
    qzstring translated; // shown instead
};

using qzmodeleditortranslation_table = qzlist<qzmodeleditortranslation, 16>;

// The root record of a model-editor translation file: four tables, each in file order. Render thread only.
class qzmodeleditortranslations
{
public:
    QZ_DECLARE_TYPE(qzmodeleditortranslations, void, "qzmodeleditortranslations");

    static qztype& GetType() { return qztype::Get<qzmodeleditortranslations>(); }

    qzmodeleditortranslation_table types;      // component type names
    qzmodeleditortranslation_table properties; // property (member) names
    qzmodeleditortranslation_table objects;    // whole component names
    qzmodeleditortranslation_table partial;    // single words of component names
};

// The editor's tables; empty until a translation file is loaded.
extern qzmodeleditortranslations qzmodeleditor_Translations;

// Reads a translation file (any form the property-file loader accepts) and, when it loads, replaces the four
// tables by the file's. When the loader fails (it logs why) the tables keep what they held. False on failure.
bool qzmodeleditor_LoadTranslations(const qzstring_path& path);

// The translated of the first entry whose original equals text unit for unit; else text itself.
qzstring qzmodeleditor_Translate(const qzmodeleditortranslation_table& table, const qzstring& text);

// A component's display name: the whole name's entry in objects, else the name split into words (a word ends
// before any unit that follows a lower-case ASCII letter and is not one) and each word looked up in partial,
// joined without separators.
qzstring qzmodeleditor_TranslateObjectName(const qzstring& name);
