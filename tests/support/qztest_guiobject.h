#pragma once
#include "gui/base/qzguiobject.h"

#include <vector>

// A GUI object for the toolkit's tests and benchmarks: shown or hidden and focused or not as the test says (a
// plain object is neither), and it keeps every opacity it is given.
class qztest_guiobject : public qzguiobject
{
public:
    explicit qztest_guiobject(bool shown = true)
        : m_Shown(shown)
    {
    }

    bool IsShown() const override { return m_Shown; }

    int HasFocus() const override { return m_Focus ? 1 : 0; }

    void SetAlpha(float alpha) override { alphas.push_back(alpha); }

    void SetShown(bool shown) { m_Shown = shown; }

    void SetFocused(bool focused) { m_Focus = focused; }

    std::vector<float> alphas; // every SetAlpha, in order

private:
    bool m_Shown = true;
    bool m_Focus = false;
};
