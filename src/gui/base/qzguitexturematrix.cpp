/*
 * Finds the atlas cells that make up named sprites in their seven states, and answers alpha
 * queries on them. ResolveRegions matches region table rows against the element names, hands hits
 * to FillRegion, then fills absent states, adds up the sprite size and measures its transparent
 * border. Regions lie flat, at element * kStates + state. Alpha comes from a plane copied out of
 * the atlas, shared through weak references and pinned by the keep functions. An atlas must be in
 * the texture cache before its rows resolve, and Unresolve is what clears the result of an earlier
 * resolve.
 */
#include "gui/base/qzguitexturematrix.h"

#include "core/sys/qzsysdebug.h"
#include "gui/base/qzgui_texturecache.h"
#include "renderer/qzrenderer.h"
#include "xgl/textures/qztexture.h"

#include <algorithm>
#include <map>
#include <vector>

// One byte per texel, row after row from the start of the pixel data, so that alpha lookups need
// no access to the renderer's pixels.
struct qzguialphaplane
{
    qztexture_ref texture; // keeps the atlas, and so its address as the key, while the plane lives
    std::vector<uint8_t> alpha;
};

namespace
{
qzlist<qzguitexturematrix*>& Registry()
{
    // Built on first use, so a matrix with static storage can register from its constructor and
    // still find the list alive in its destructor. The pointers are not owned.
    static qzlist<qzguitexturematrix*> registry;
    return registry;
}

// Index = item state: normal, disabled, pointer over, pressed, pressed with the pointer over, inactive, focused.
const char* const kStateSuffixes[qzguitexturematrix::kStates] = {"",       "_disabled", "_over", "_down",
                                                                 "_click", "_inactive", "_focus"};

// A state's region when the atlas has none of its own; -1: none (a focus glow is never made up).
constexpr int kFallbackState[qzguitexturematrix::kStates] = {-1, 0, 0, 2, 3, 0, -1};

// Whether the first three characters agree, a name shorter than three then agreeing in length too.
bool SharePrefix(const qzstring& a, const qzstring& b)
{
    for (uint64_t i = 0; i < 3; ++i)
    {
        // Reading 0 past the end makes a short name differ from a longer one instead of indexing
        // out of range.
        const char16_t ca = i < a.GetLength() ? a[i] : 0;
        const char16_t cb = i < b.GetLength() ? b[i] : 0;
        if (ca != cb)
        {
            return false;
        }
        if (ca == 0)
        {
            return true;
        }
    }
    return true;
}

bool IsNameWithSuffix(const qzstring& name, const char* suffix, const qzstring& candidate)
{
    // The exact length test comes first because the suffix loop indexes the candidate up to that
    // length: "button" with "_over" needs 6 + 5 = 11 characters.
    const uint64_t length = name.GetLength();
    uint64_t suffixLength = 0;
    while (suffix[suffixLength] != '\0')
    {
        ++suffixLength;
    }
    if (candidate.GetLength() != length + suffixLength || name.CompareN(candidate, length) != 0)
    {
        return false;
    }
    for (uint64_t i = 0; i < suffixLength; ++i)
    {
        if (candidate[length + i] != static_cast<char16_t>(suffix[i]))
        {
            return false;
        }
    }
    return true;
}

qztexture_ref FindAtlasOfRow(const qzstring& textureFile)
{
    // The first match in cache order wins, and an empty reference tells the caller that no cached
    // atlas fits.
    for (const qztexture_ref& texture : qzgui_GetTextureCache())
    {
        if (texture && qzgui_NamesAgreeBeforeLast(texture->name, textureFile, 4))
        {
            return texture;
        }
    }
    return {};
}

// The alpha of an atlas's top level, copied once and shared by every matrix on it; formats other than one and
// four components have none.
std::shared_ptr<const qzguialphaplane> SharedAlphaPlane(const qztexture_ref& texture)
{
    static std::map<const qztexture*, std::weak_ptr<const qzguialphaplane>> planes;
    // The map holds weak references, so a plane dies with its last holder. The lookup itself
    // inserts an empty entry for an unknown atlas, which is why the unsupported-format path below
    // erases it.
    if (std::shared_ptr<const qzguialphaplane> shared = planes[texture.Get()].lock())
    {
        return shared;
    }
    const int32_t format = texture->type;
    if (format != qztexture::kTypeR && format != qztexture::kTypeRgba)
    {
        planes.erase(texture.Get());
        return nullptr;
    }
    const int32_t components = qztexture_GetComponentCount(format);
    const uint64_t texels =
        static_cast<uint64_t>(std::max(texture->width, 0)) * static_cast<uint64_t>(std::max(texture->height, 0));
    qzlist<uint8_t> copy;
    qzrenderer::CopyPixels(texture->pixel_data, texels * static_cast<uint64_t>(components), copy);
    auto plane = std::make_shared<qzguialphaplane>();
    plane->texture = texture;
    // Cut to the whole texels the copy really holds: 10 bytes of four components give 2 texels.
    // PixelAlpha checks against this size again.
    plane->alpha.resize(std::min<uint64_t>(texels, copy.count / static_cast<uint64_t>(components)));
    for (uint64_t i = 0; i < plane->alpha.size(); ++i)
    {
        // The last component of the texel is taken: texel 2 reads byte 11 with four components,
        // byte 2 with one.
        plane->alpha[i] = copy[i * static_cast<uint64_t>(components) + static_cast<uint64_t>(components - 1)];
    }
    // Drop the entries of atlases nobody holds any more, so the map stays as small as the live planes.
    std::erase_if(planes, [](const auto& entry) { return entry.second.expired(); });
    // The sweep above also removed this atlas's own empty entry, so it is entered anew here.
    planes[texture.Get()] = plane;
    return plane;
}
} // namespace

const qzlist<qzguitexturematrix*>& qzguitexturematrix_Registry()
{
    return Registry();
}

namespace
{
// Strong references, unlike the map in SharedAlphaPlane: an entry with a plane keeps that plane
// and its atlas alive until the planes are forgotten.
std::map<const qztexture*, std::shared_ptr<const qzguialphaplane>>& KeptAlphaPlanes()
{
    static std::map<const qztexture*, std::shared_ptr<const qzguialphaplane>> kept;
    return kept;
}
} // namespace

void qzguitexturematrix_KeepAlphaPlane(const qztexture_ref& texture)
{
    if (texture)
    {
        KeptAlphaPlanes()[texture.Get()] = SharedAlphaPlane(texture);
    }
}

void qzguitexturematrix_ForgetAlphaPlanes()
{
    // Drops only these references; a plane that a matrix still holds lives on.
    KeptAlphaPlanes().clear();
}

uint64_t qzguitexturematrix_GetKeptAlphaBytes()
{
    uint64_t bytes = 0;
    for (const auto& [texture, plane] : KeptAlphaPlanes())
    {
        // The plane is null for an atlas whose format has no alpha to copy.
        bytes += plane ? plane->alpha.size() : 0u;
    }
    return bytes;
}

// Names are taken up to the first empty one or kMaxElements, and a name's position becomes its
// element index. The threshold is kept as a pointer and read whenever the border is computed, so
// it must outlive the matrix.
qzguitexturematrix::qzguitexturematrix(const qzstring* names, uint64_t count, const int32_t* alphaThreshold)
    : m_AlphaThreshold(alphaThreshold)
    , m_Registered(true)
{
    for (uint64_t i = 0; i < count && i < kMaxElements && !names[i].IsEmpty(); ++i)
    {
        m_ElementNames.PushBack(names[i]);
    }
    Registry().PushBack(this);
}

// Makes a one-element matrix that stays out of the registry, so code walking the registry does not
// reach it.
qzguitexturematrix::qzguitexturematrix(const qzstring& name)
{
    if (!name.IsEmpty())
    {
        m_ElementNames.PushBack(name);
    }
}

qzguitexturematrix::~qzguitexturematrix()
{
    if (!m_Registered)
    {
        return;
    }
    qzlist<qzguitexturematrix*>& registry = Registry();
    for (uint64_t i = 0; i < registry.count; ++i)
    {
        if (registry[i] == this)
        {
            // Without this the registry would keep a pointer to a destroyed matrix. The
            // constructor adds it once, so the search can stop here.
            registry.RemoveAt(i);
            break;
        }
    }
}

void qzguitexturematrix::ResolveRegions(const qzstring& textureName)
{
    m_EmptyReported = false;
    const qzlist<qzguitextureinfo>& table = qzgui_GetRegionTable();
    for (const qzguitextureinfo& row : table)
    {
        if (row.region_name.IsEmpty() || !(row.texture_file == textureName))
        {
            continue;
        }
        for (uint64_t k = 0; k < m_ElementNames.count; ++k)
        {
            const qzstring& name = m_ElementNames[k];
            // A cheap test that spares most unrelated rows the seven suffix comparisons.
            if (!SharePrefix(name, row.region_name))
            {
                continue;
            }
            for (int j = 0; j < kStates; ++j)
            {
                if (!IsNameWithSuffix(name, kStateSuffixes[j], row.region_name))
                {
                    continue;
                }
                if (qztexture_ref atlas = FindAtlasOfRow(row.texture_file))
                {
                    FillRegion(atlas, static_cast<int32_t>(k), j, row);
                }
                else
                {
                    qzsysdebug::Debug(true, "qzguibase", "Texture File %s missing for Texture Info %s !",
                                      row.texture_file, row.region_name);
                    qzsysdebug::Debug(false, "qzguibase", "\n");
                }
                // The suffixes differ from one another, so a row can stand for only one state of a
                // name.
                break;
            }
        }
    }
    // The sizes and the border are taken from element 0 in its normal state. Without that region
    // the matrix stays unresolved, even if other regions were filled.
    if (m_Regions[0].valid == 0)
    {
        return;
    }
    // Runs after the whole table has been read, since a state's own row may come later than the
    // row of its fallback.
    FillMissingStates();
    const qzguiregion& first = m_Regions[0];
    m_TotalWidth = 0;
    m_TotalHeight = 0;
    for (int32_t c = 0; c < m_ColumnCount; ++c)
    {
        // Column widths of 8, 48 and 8 give a total of 64.
        m_TotalWidth += first.width[c];
    }
    for (int32_t r = 0; r < m_RowCount; ++r)
    {
        m_TotalHeight += first.height[r];
    }
    // Needs the totals just computed, as they bound its scan.
    ComputeOpaqueBorder();
    m_Resolved = 1;
}

// Returns to the state before resolving but keeps the element names and the registry entry, so
// ResolveRegions can run again. Letting go of the alpha plane frees it unless another holder
// remains.
void qzguitexturematrix::Unresolve()
{
    m_Texture = {};
    m_Alpha.reset();
    m_PixelWidth = 0;
    m_PixelHeight = 0;
    for (qzguiregion& region : m_Regions)
    {
        region = {};
    }
    for (int32_t i = 0; i < 4; ++i)
    {
        m_RowValues[i] = 0;
        m_ColumnValues[i] = 0;
    }
    m_ColumnCount = 0;
    m_RowCount = 0;
    m_BorderLeft = 0;
    m_BorderRight = 0;
    m_BorderTop = 0;
    m_BorderBottom = 0;
    m_TotalWidth = 0;
    m_TotalHeight = 0;
    m_Resolved = 0;
}

void qzguitexturematrix::FillRegion(const qztexture_ref& texture, int32_t element, int32_t state,
                                    const qzguitextureinfo& row)
{
    const int32_t c = row.column;
    const int32_t r = row.row;
    if (c < 0 || c > 3 || r < 0 || r > 3)
    {
        return;
    }
    // Size and alpha are fetched only when the atlas changes, not for each cell of the same
    // sprite.
    if (!(m_Texture == texture))
    {
        m_Texture = texture;
        m_PixelWidth = texture->width;
        m_PixelHeight = texture->height;
        m_Alpha = SharedAlphaPlane(texture);
    }
    // A size of zero would divide by zero below, so 1 stands in for it.
    const float w = m_PixelWidth > 0 ? static_cast<float>(m_PixelWidth) : 1.0f;
    const float h = m_PixelHeight > 0 ? static_cast<float>(m_PixelHeight) : 1.0f;
    qzguiregion& region = m_Regions[element * kStates + state];
    region.width[c] = row.width;
    region.height[r] = row.height;
    region.x[c] = row.x;
    // Neighbouring cells share an edge, so four columns need five entries. A cell at x 100 with
    // width 8 in an atlas 256 wide writes edges 100 and 108, u 0.390625 and 0.421875; if the next
    // column is filled later, it overwrites the shared edge with its own x.
    region.x[c + 1] = row.x + row.width;
    region.y[r] = row.y;
    region.y[r + 1] = row.y + row.height;
    region.u[c] = static_cast<float>(row.x) / w;
    region.u[c + 1] = static_cast<float>(row.x + row.width) / w;
    region.v[r] = static_cast<float>(row.y) / h;
    region.v[r + 1] = static_cast<float>(row.y + row.height) / h;
    region.valid = 1;
    // Tiling flags belong to the matrix, not to the region: the last row filled for a column or
    // row sets them for all elements and states.
    m_ColumnValues[c] = row.column_value;
    m_RowValues[r] = row.row_value;
    m_ColumnCount = std::max(m_ColumnCount, c + 1);
    m_RowCount = std::max(m_RowCount, r + 1);
}

void qzguitexturematrix::FillMissingStates()
{
    if (!m_Texture)
    {
        return;
    }
    // In state order, so that a sprite with only its plain state shows it in every state but the focus glow.
    for (int s = 1; s < kStates; ++s)
    {
        if (kFallbackState[s] < 0)
        {
            continue;
        }
        for (uint64_t e = 0; e < m_ElementNames.count; ++e)
        {
            qzguiregion& region = m_Regions[e * kStates + s];
            if (region.valid == 0)
            {
                // Fallbacks have lower indices, so they are already settled. With normal and
                // "_over" present, "_down" copies "_over" and "_click" then copies "_down". If the
                // fallback is missing too, the copy stays invalid.
                region = m_Regions[e * kStates + kFallbackState[s]];
            }
        }
    }
}

void qzguitexturematrix::ComputeOpaqueBorder()
{
    // Without a threshold the limit is 0, which any alpha meets, so the borders come out as 0.
    const int32_t threshold = m_AlphaThreshold != nullptr ? *m_AlphaThreshold : 0;
    const int32_t w = m_TotalWidth;
    const int32_t h = m_TotalHeight;
    const auto rowOpaque = [&](int32_t y)
    {
        // Takes at most eight samples per line: a width of 64 steps by 9, from 0 to 63. The + 1
        // keeps the step above zero for widths below 8.
        for (int32_t x = 0; x < w; x += w / 8 + 1)
        {
            if (AlphaAt(x, y) >= threshold)
            {
                return true;
            }
        }
        return false;
    };
    const auto columnOpaque = [&](int32_t x)
    {
        for (int32_t y = 0; y < h; y += h / 8 + 1)
        {
            if (AlphaAt(x, y) >= threshold)
            {
                return true;
            }
        }
        return false;
    };
    // These zeros stand when no sample reaches the threshold.
    m_BorderTop = 0;
    m_BorderBottom = 0;
    m_BorderLeft = 0;
    m_BorderRight = 0;
    for (int32_t y = 0; y < h; ++y)
    {
        if (rowOpaque(y))
        {
            m_BorderTop = y;
            break;
        }
    }
    for (int32_t y = h - 1; y >= 0; --y)
    {
        if (rowOpaque(y))
        {
            // Counts the rows below the lowest opaque one: height 32 with row 29 opaque gives 2.
            m_BorderBottom = h - 1 - y;
            break;
        }
    }
    for (int32_t x = 0; x < w; ++x)
    {
        if (columnOpaque(x))
        {
            m_BorderLeft = x;
            break;
        }
    }
    for (int32_t x = w - 1; x >= 0; --x)
    {
        if (columnOpaque(x))
        {
            m_BorderRight = w - 1 - x;
            break;
        }
    }
}

uint8_t qzguitexturematrix::AlphaAt(int32_t x, int32_t y) const
{
    // Coordinates start at the top left of element 0's normal region, and the sprite is read as
    // one unbroken block of the atlas. Widening before the addition prevents 32-bit overflow.
    return PixelAlpha(static_cast<int64_t>(m_Regions[0].x[0]) + x, static_cast<int64_t>(m_Regions[0].y[0]) + y);
}

uint8_t qzguitexturematrix::PixelAlpha(int64_t x, int64_t y) const
{
    if (!m_Texture || !m_Alpha)
    {
        return 0;
    }
    // As unsigned, a negative coordinate becomes huge, so one comparison covers both ends of the
    // range.
    if (static_cast<uint64_t>(x) >= static_cast<uint64_t>(m_PixelWidth) ||
        static_cast<uint64_t>(y) >= static_cast<uint64_t>(m_PixelHeight))
    {
        return 0;
    }
    // Row-major index: (10, 2) in an atlas 256 wide is texel 522.
    const uint64_t texel = static_cast<uint64_t>(y) * static_cast<uint64_t>(m_PixelWidth) + static_cast<uint64_t>(x);
    return texel < m_Alpha->alpha.size() ? m_Alpha->alpha[texel] : 0;
}
