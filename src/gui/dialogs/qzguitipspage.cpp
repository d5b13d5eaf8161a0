/*
 * Builds a help page as a top-down stack of title, optional picture and body label, and keeps the
 * help id by which the window finds the page. The body is cleaned of its line-break marks first,
 * and a picture name passes IsPlainPictureName before it is joined to the folder.
 */
#include "gui/dialogs/qzguitipspage.h"

#include "core/numerics/qzvector4f.h"
#include "core/sys/qzsysdebug.h"
#include "gui/base/qzguimargin.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguipicture.h"

namespace
{
constexpr int kFontSize = 14;
constexpr int kPlacementTopDown = 12;
const qzguimargin kTextMargin{8, 8, 8, 8}; // pixels on each side of the title and the body
} // namespace

qzguitipspage::qzguitipspage(const qzstring& topic, const qzstring& picture, const qzstring& text,
                             const qzstring& helpId, const qzstring& folder)
{
    SetSizing(4, 4);

    qzstring body(text);
    for (uint64_t i = 0; i < body.GetLength(); ++i)
    {
        if (body[i] == u'#')
        {
            // Replaced one for one in a copy, so the length holds during the loop; a '#' in the
            // topic is left as it is.
            body[i] = u'\n';
        }
    }

    AddChild(new qzguitext(topic, 0, kFontSize, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0), kPlacementTopDown, kTextMargin, 1);

    if (!picture.IsEmpty())
    {
        qzguipicture* image = nullptr;
        if (IsPlainPictureName(picture))
        {
            // Nothing is put between the parts, so folder must end with its own separator: "help/"
            // and "hud" give "help/hud.bmp".
            qzstring path(folder);
            path.Append(picture);
            path.AppendChars(4, ".bmp");
            image = new qzguipicture(path);
        }
        else
        {
            // The name comes from a data file: it must not reach outside the help folder.
            qzsysdebug::Debug(false, "qzguitips",
                              "WARNING: help picture name '%s' leaves the help folder; not loaded\n", picture);
            image = new qzguipicture();
        }
        AddChild(image, kPlacementTopDown, {}, 1);
    }

    qzguitext* label = qzguitext::ConstructLabel(body, 0, qzvector4f{0.0f, 0.0f, 0.0f, 1.0f}, 0);
    AddChild(label, kPlacementTopDown, kTextMargin, 1);

    m_HelpId.Assign(helpId);
}

bool qzguitipspage::IsPlainPictureName(const qzstring& picture)
{
    for (uint64_t i = 0; i < picture.GetLength(); ++i)
    {
        if (picture[i] == u'/' || picture[i] == u'\\')
        {
            return false;
        }
    }
    // Two dots in a row refuse the name wherever they stand: "a..b" fails, "a.b" passes.
    return picture.Find(qzstring("..")) < 0;
}
