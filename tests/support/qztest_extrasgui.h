#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "gui/base/qzgui_root.h"
#include "support/qztest_gui.h"
#include "xgl/textures/qzrenderer_font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

// The GUI as the contest and trainer windows' tests need it: started in the data folder (skins) with the GUI fonts'
// glyph tables loaded (text sizes for the layout); the working folder is put back when it goes. Tests only.
class qztest_extrasgui
{
public:
    qztest_extrasgui()
        : m_Before(std::filesystem::current_path())
    {
        std::filesystem::current_path(std::filesystem::path(QZ_SOURCE_DIR) / "data");
        m_Gui = std::make_unique<qztest_gui>();
        // Without a GL context a font loads only into a pixel list; its glyph widths are what layout reads.
        qzlist<uint8_t> pixels;
        EXPECT_TRUE(qzgui_Fonts[0]->Load(qzstring_path("texture/font.tff"), 0, &pixels));
        EXPECT_TRUE(qzgui_Fonts[1]->Load(qzstring_path("texture/fontbig.tff"), 0, &pixels));
    }

    ~qztest_extrasgui()
    {
        m_Gui.reset();
        std::filesystem::current_path(m_Before);
    }

    qztest_extrasgui(const qztest_extrasgui&) = delete;
    qztest_extrasgui& operator=(const qztest_extrasgui&) = delete;

    // A text as plain ASCII, for comparing with literals.
    static std::string Text(const qzstring& text)
    {
        std::string out;
        for (uint64_t i = 0; i < text.GetLength(); ++i)
        {
            out.push_back(char(text.GetData()[i]));
        }
        return out;
    }

private:
    std::filesystem::path m_Before;
    std::unique_ptr<qztest_gui> m_Gui;
};
