/*
 * Builds a skinned cell and, for kind 1 alone, an arrow inside a holder with its own natural size;
 * other kinds leave the arrow null.
 */
#include "gui/widgets/qzguiflat.h"

#include "gui/base/qzguiskin.h"
#include "gui/widgets/qzguiarrow.h"

qzguiflat::qzguiflat(int kind)
{
    if (kind == 1)
    {
        m_Arrow = new qzguiarrow(0);
        m_Arrow->SetSizing(0, 0);
        auto* holder = new qzguiframe;
        holder->SetSizing(0, 0);
        holder->SetNaturalSize(12, 12);
        holder->AddChild(m_Arrow, 5, {}, 1);
        AddChild(holder, 5, {}, 1);
        m_Arrow->Close();
    }
    SetHitMode(3);
    ApplySkin();
    SetSizing(0, 0);
}

const qzguiskin& qzguiflat::GetSkin() const
{
    return qzguiskin_Flat();
}
