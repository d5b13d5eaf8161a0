#pragma once
#include "core/memory/qzfunction.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "menu/menu_screen.h"
#include "menu/qzpaint_style.h"

class module_config;
class paint_iconbutton;
class qzlocalizedtext;

// The About screen: in a framed panel the program's and the maker's logos, the version line, the rights notice,
// the credits and the notices of the libraries rcsim uses; in two framed boxes on the right an invitation to the
// information page and one to the support page, each with an icon that opens the page in the web browser with the
// pilot's language as "?lang=". Where the settings name no page, the icon opens the guide that comes with the
// program instead. Made by the "menu_support" factory, deleted when left; render thread.
class menu_support : public menu_screen
{
public:
    // What an icon opens: a web page, or the guide when no address is set; both empty turn the icon off.
    struct page
    {
        qzstring_u8 address; // with the language suffix
        qzstring_path file;  // the guide, used only without an address
    };

    // What the icons hand their page to; true when a browser or viewer was started.
    using page_opener = qzfunction<bool(const page& target)>;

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
    // them; guide: the file an icon opens when its address is empty or can never be reached (empty or missing:
    // such an icon is off); opener: empty means the desktop's browser or file viewer.
    menu_support(float height, module_config* settings, const qzstring_u8& infoAddress,
                 const qzstring_u8& supportAddress, const qzstring_path& guide, page_opener opener = page_opener());

    // Both logos, the texts, the frames and the controls over the background and title.
    void Frame(const qzprogrammodule_frame& frame) override;
    // The icons' action: the page to the browser, or the guide to the file viewer. Always handled, a failure
    // being logged by the opener.
    bool OpenPage(const page& target);

    // address plus "?lang=" and the language when that is two ASCII letters; else the address as it is.
    static qzstring_u8 WithLanguage(const qzstring_u8& address, const qzstring_u8& language);
    // False for an address whose host lies in the reserved top-level domain "invalid", which no name server
    // answers: such an address stands for none.
    static bool CanBeReached(const qzstring_u8& address);
    // The line under the logos: program, version and build date.
    static qzstring MakeVersionLine();

    const page& GetInfoPage() const { return m_InfoPage; }

    const page& GetSupportPage() const { return m_SupportPage; }

    // The boxes' texts: the web page's invitation, or the guide's when the icon opens the guide.
    const qzstring& GetInfoText() const;

    const qzstring& GetSupportText() const;

    paint_iconbutton* GetWebIcon() const { return m_WebIcon; }

    paint_iconbutton* GetHelpIcon() const { return m_HelpIcon; }

private:
    paint_iconbutton* AddIcon(float y, const char* texture, const page& target, const char* what);
    // The page an icon opens: the address with the language, else the guide when it exists, else nothing.
    static page ChoosePage(const qzstring_u8& address, const qzstring_u8& language, const qzstring_path& guide,
                           const char* what);
    // The logo's texture stretched over its rectangle.
    void DrawLogo(qzpaint_style& style, float x, float y, float width, float height);

    page m_InfoPage;
    page m_SupportPage;
    qzpaint_style m_ProgramLogo;
    qzpaint_style m_MakerLogo;
    layout m_Layout;
    page_opener m_Opener;
    paint_iconbutton* m_WebIcon = nullptr;  // owned by the tree
    paint_iconbutton* m_HelpIcon = nullptr; // owned by the tree
};
