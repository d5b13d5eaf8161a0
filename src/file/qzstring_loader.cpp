#include "file/qzstring_loader.h"

#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qztype.h"
#include "file/qz2file.h"
#include "file/qzstring_multilanguage_list.h"

namespace
{
// Room for a full language file without regrowth.
constexpr uint64_t kReservedRecords = 2048;

// A backslash followed by a lower-case n is a line feed; every other unit stays, other backslashes too.
qzstring Unescape(const qzstring& text)
{
    qzstring result;
    result.Reserve(text.GetLength());
    const uint64_t length = text.GetLength();
    for (uint64_t i = 0; i < length; ++i)
    {
        if (text[i] == u'\\' && i + 1 < length && text[i + 1] == u'n')
        {
            result.AppendChar(u'\n');
            ++i;
        }
        else
        {
            result.AppendChar(text[i]);
        }
    }
    return result;
}

bool EqualUnits(const char16_t* a, const char16_t* b, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
    {
        if (a[i] != b[i])
        {
            return false;
        }
    }
    return true;
}

// classText equals context, ":" and key, compared in place: the scan runs per record and candidate.
bool IsContextAndKey(const qzstring& classText, const qzstring& context, const qzstring& key)
{
    const uint64_t contextLength = context.GetLength();
    if (classText.GetLength() != contextLength + 1 + key.GetLength())
    {
        return false;
    }
    return EqualUnits(classText.GetData(), context.GetData(), contextLength) && classText[contextLength] == u':' &&
           EqualUnits(classText.GetData() + contextLength + 1, key.GetData(), key.GetLength());
}

bool Matches(const qzlocalizedtext& entry, const qzstring_multilanguage& record, const qzstring& original)
{
    return entry.GetSourceFile() == record.m_File &&
           IsContextAndKey(record.m_Class, entry.GetContext(), entry.GetKey()) && entry.GetDefaultText() == original;
}
} // namespace

bool qzstring_loader(const qzstring& path)
{
    qzstring_multilanguage_list file;
    file.m_Records.Reserve(kReservedRecords);
    qz2file loader;
    if (!loader.LoadFile(qzstring_path::ConstructFromString(path),
                         {&qztype::Get<qzstring_multilanguage_list>(), &file}))
    {
        qzsysdebug::Debug(true, "qzstring_loader", "(error loading language file '%s')\n", path);
        return false;
    }
    // A copy, so that a matched entry leaves the candidates and no later record changes it again.
    qzlocalizedtext::list_type candidates(qzlocalizedtext::GetList());
    for (const qzstring_multilanguage& record : file.m_Records)
    {
        if (record.m_Translat.IsEmpty())
        {
            continue;
        }
        const qzstring original = Unescape(record.m_Original);
        for (uint64_t i = 0; i < candidates.count; ++i)
        {
            if (Matches(*candidates.data[i], record, original))
            {
                candidates.data[i]->SetText(Unescape(record.m_Translat));
                candidates.RemoveAt(i);
                break;
            }
        }
    }
    return true;
}
