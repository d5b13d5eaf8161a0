#pragma once
#include "core/memory/qzfunction.h"
#include "core/strings/qzstring_u8.h"
#include "menu/menu_screen.h"
#include "menu/qzpaint_style.h"

class module_config;
class paint_iconbutton;

// The About screen: in a framed panel the program's and the maker's logos, the version line, the rights notice,
// the credits and the notices of the libraries rcsim uses; in two framed boxes on the right an invitation to the
// information page and one to the support page, each with an icon that opens the page in the web browser with the
// pilot's language as "?lang=". Made by the "menu_support" factory, deleted when left; render thread.
class menu_support : public menu_screen
{
public:
    // What the icons hand the address to; true when a browser was started.
    using page_opener = qzfunction<bool(const qzstring_u8& address)>;

    // The right-hand boxes, in menu units, from H.
    struct layout
    {
        explicit layout(float height);

        float margin = 0.0f;       // e
        float box_left = 0.0f;     // x_b
        float box_width = 0.0f;    // w_b
        float box_height = 0.0f;   // h_b
        float lower_bottom = 0.0f; // y_l
        float upper_bottom = 0.0f; // y_u
    };

    static constexpr int32_t kCreditCount = 21;

    // height: H; settings: the shell's, for the language (null: no suffix); the two pages as the settings hold
    // them (an empty one turns its icon off); opener: empty means the desktop's browser.
    menu_support(float height, module_config* settings, const qzstring_u8& infoAddress,
                 const qzstring_u8& supportAddress, page_opener opener = page_opener());

    // Both logos, the texts, the frames and the controls over the background and title.
    void Frame(const qzprogrammodule_frame& frame) override;
    // The icons' action: the address to the browser. Always handled, a failure being logged by the opener.
    bool OpenPage(const qzstring_u8& address);

    // address plus "?lang=" and the language when that is two ASCII letters; else the address as it is.
    static qzstring_u8 WithLanguage(const qzstring_u8& address, const qzstring_u8& language);
    // The line under the logos: program, version and build date.
    static qzstring MakeVersionLine();

    const qzstring_u8& GetInfoPage() const { return m_InfoPage; }

    const qzstring_u8& GetSupportPage() const { return m_SupportPage; }

    paint_iconbutton* GetWebIcon() const { return m_WebIcon; }

    paint_iconbutton* GetHelpIcon() const { return m_HelpIcon; }

private:
    paint_iconbutton* AddIcon(float y, const char* texture, const qzstring_u8& page, const char* what);
    // The logo's texture stretched over its rectangle.
    void DrawLogo(qzpaint_style& style, float x, float y, float width, float height);

    qzstring_u8 m_InfoPage;    // with the language suffix
    qzstring_u8 m_SupportPage; // likewise
    qzpaint_style m_ProgramLogo;
    qzpaint_style m_MakerLogo;
    layout m_Layout;
    page_opener m_Opener;
    paint_iconbutton* m_WebIcon = nullptr;  // owned by the tree
    paint_iconbutton* m_HelpIcon = nullptr; // owned by the tree
};
