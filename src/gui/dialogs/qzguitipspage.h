#pragma once
#include "core/strings/qzstring.h"
#include "gui/base/qzguiframe.h"

// One page of the help window: the title, the picture when the tip names one, and the body, from the top down,
// with the help id that selects it. It keeps the frame's type name. Owned by the help window's pages box; render
// thread.
class qzguitipspage : public qzguiframe
{
public:
    // '#' in text stands for a line break. The picture is folder + picture + ".bmp"; a name that would leave the
    // folder is refused (logged) and shows an empty picture.
    qzguitipspage(const qzstring& topic, const qzstring& picture, const qzstring& text, const qzstring& helpId,
                  const qzstring& folder);

    const qzstring& GetHelpId() const { return m_HelpId; }

    // Whether a picture name from a help file may be joined to the help folder: no separator and no "..".
    static bool IsPlainPictureName(const qzstring& picture);

private:
    qzstring m_HelpId;
};
