#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "gui/base/qzgui.h"
#include "gui/base/qzguitextureinfo.h"
#include "xgl/textures/qztexture_ref.h"

#include <cstdint>
#include <memory>
#include <utility>

// One sprite in one state: the sizes and edges of its cells in its atlas.
struct qzguiregion
{
    int32_t valid = 0;
    int32_t width[4] = {};  // pixels, by column
    int32_t height[4] = {}; // pixels, by row from the top
    float u[5] = {};        // column edges over the atlas width
    float v[5] = {};        // row edges over the atlas height, 0 at the top row
    int32_t x[5] = {};      // column edges in pixels
    int32_t y[5] = {};      // row edges in pixels from the top
};

struct qzguialphaplane;

// The sprites of one widget class: each element name in each of the seven item states, resolved from the region
// table against the GUI's atlases, with the atlas's alpha for hit tests (one plane per atlas, shared by the
// matrices on it, since dozens of skins sit on the same few atlases). Owned by the class's skin record; render
// thread.
class qzguitexturematrix : public qzgui
{
public:
    static constexpr int kStates = 7;
    static constexpr int kMaxElements = 16;

    // Registered: resolved by every later atlas load. Names after the first empty one, or beyond 16, are dropped.
    // alphaThreshold belongs to the owner and may be null (threshold 0).
    qzguitexturematrix(const qzstring* names, uint64_t count, const int32_t* alphaThreshold);
    // One element, no threshold, not registered: its owner resolves it.
    explicit qzguitexturematrix(const qzstring& name);
    ~qzguitexturematrix() override;

    std::string_view GetTypeName() const override { return "qzguitexturematrix"; }

    // Fills the regions of the table rows of that atlas, then the missing states, the totals and the border.
    void ResolveRegions(const qzstring& textureName);

    // Drops every look and the atlas, as before the first load. The class skins live for the whole program, so GUI
    // shutdown, and the GUI's tests when their atlas goes, call this to leave no looks or atlases behind.
    void Unresolve();

    // Alpha of the atlas at a pixel offset from the first region's upper-left corner (y down); 0 outside the atlas,
    // without pixels and for formats other than one and four components.
    uint8_t AlphaAt(int32_t x, int32_t y) const;

    const qzguiregion& GetRegion(int32_t element, int32_t state) const { return m_Regions[element * kStates + state]; }

    const qztexture_ref& GetTexture() const { return m_Texture; }

    const qzlist<qzstring>& GetElementNames() const { return m_ElementNames; }

    int32_t GetColumnValue(int32_t column) const { return m_ColumnValues[column]; }

    int32_t GetRowValue(int32_t row) const { return m_RowValues[row]; }

    int32_t GetColumnCount() const { return m_ColumnCount; }

    int32_t GetRowCount() const { return m_RowCount; }

    int32_t GetBorderLeft() const { return m_BorderLeft; }

    int32_t GetBorderRight() const { return m_BorderRight; }

    int32_t GetBorderTop() const { return m_BorderTop; }

    int32_t GetBorderBottom() const { return m_BorderBottom; }

    int32_t GetTotalWidth() const { return m_TotalWidth; }

    int32_t GetTotalHeight() const { return m_TotalHeight; }

    bool IsResolved() const { return m_Resolved != 0; }

    // True once a resolve: a matrix without a cell is reported for the first block built from it, not for each of
    // the thousands of widgets that share it.
    bool TakeEmptyReport() { return !std::exchange(m_EmptyReported, true); }

    // Alpha of the pixel at (x, y) of the atlas copy, y from the top; 0 as AlphaAt says.
    uint8_t PixelAlpha(int64_t x, int64_t y) const;

private:
    void FillRegion(const qztexture_ref& texture, int32_t element, int32_t state, const qzguitextureinfo& row);
    void FillMissingStates();
    void ComputeOpaqueBorder();

    qztexture_ref m_Texture;                        // atlas of the last filled region
    std::shared_ptr<const qzguialphaplane> m_Alpha; // its top level's alpha, rows from the top; may be null
    int32_t m_PixelWidth = 0;
    int32_t m_PixelHeight = 0;
    qzlist<qzstring> m_ElementNames;
    qzguiregion m_Regions[kMaxElements * kStates];
    int32_t m_RowValues[4] = {};
    int32_t m_ColumnValues[4] = {};
    const int32_t* m_AlphaThreshold = nullptr; // owner's; null means 0
    int32_t m_ColumnCount = 0;
    int32_t m_RowCount = 0;
    int32_t m_BorderLeft = 0; // fully transparent pixel columns or rows around the first region's opaque part
    int32_t m_BorderRight = 0;
    int32_t m_BorderTop = 0;
    int32_t m_BorderBottom = 0;
    int32_t m_TotalWidth = 0; // pixels of the first region
    int32_t m_TotalHeight = 0;
    int32_t m_Resolved = 0;
    bool m_Registered = false;
    bool m_EmptyReported = false;
};

// The registered matrices, in registration order.
const qzlist<qzguitexturematrix*>& qzguitexturematrix_Registry();

// The GUI's texture cache keeps the alpha of each atlas it loads, so that the atlas's pixels need not stay in
// memory once the renderer holds the texture: every matrix on the atlas, made then or later, tests this plane.
// Forget lets the kept planes (and the textures they hold) go, with the cache.
void qzguitexturematrix_KeepAlphaPlane(const qztexture_ref& texture);
void qzguitexturematrix_ForgetAlphaPlanes();
// Bytes of the planes kept, for the memory report.
uint64_t qzguitexturematrix_GetKeptAlphaBytes();
