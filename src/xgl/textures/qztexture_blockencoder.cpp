/*
 * Compresses RGBA images into BC1 blocks, or BC3 blocks with separate alpha. EncodeImage cuts the
 * image into 4 × 4 tiles and passes each to the block methods. A colour block is built in a fixed
 * order: gather the texels that count, fit two endpoint colours with the method m_Fit selects,
 * pack them to 5:6:5, order them to choose the block's mode, and only then match each texel to the
 * palette a decoder would derive. Matching must come last, because packing and swapping both
 * change what an index means.
 */
#include "xgl/textures/qztexture_blockencoder.h"

#include "core/sys/qzsysdebug.h"
#include "xgl/textures/qztexture.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr int32_t kTexels = 16;
// The index that a three-colour block reserves for transparent texels.
constexpr int32_t kTransparentIndex = 3;

using colour = std::array<double, 3>;
using palette = std::array<std::array<int32_t, 3>, 4>;

int32_t ClampByte(double value)
{
    // The clamp matters for FitPrincipalAxis, whose endpoints lie on a fitted line and can fall
    // outside 0 to 255.
    return int32_t(std::lround(std::clamp(value, 0.0, 255.0)));
}

// The endpoints as the colours' bounding box along its main diagonal; channels that fall while the widest one
// rises run the other way, so colours on an anti-diagonal keep their line.
void FitBoundingBox(const std::array<colour, kTexels>& texels, int32_t count, colour& high, colour& low)
{
    // Needs count of at least 1; EncodeBc1Block returns earlier when no texel is opaque.
    colour lo = texels[0];
    colour hi = texels[0];
    colour mean{};
    for (int32_t i = 0; i < count; ++i)
    {
        for (int32_t c = 0; c < 3; ++c)
        {
            lo[c] = std::min(lo[c], texels[i][c]);
            hi[c] = std::max(hi[c], texels[i][c]);
            mean[c] += texels[i][c] / count;
        }
    }
    int32_t widest = 0;
    for (int32_t c = 1; c < 3; ++c)
    {
        if (hi[c] - lo[c] > hi[widest] - lo[widest])
        {
            widest = c;
        }
    }
    high = hi;
    low = lo;
    for (int32_t c = 0; c < 3; ++c)
    {
        double covariance = 0.0;
        for (int32_t i = 0; i < count; ++i)
        {
            // Only the sign is used, so the sum is not divided by count. For the widest channel it
            // is a sum of squares, so that channel is not swapped.
            covariance += (texels[i][c] - mean[c]) * (texels[i][widest] - mean[widest]);
        }
        if (covariance < 0.0)
        {
            // For pure red and pure green texels, red is the widest channel and green falls as it
            // rises: the swap gives endpoints (255, 0, 0) and (0, 255, 0) instead of yellow and
            // black.
            std::swap(high[c], low[c]);
        }
    }
}

// The endpoints at the extremes of the colours' projection on the principal axis of their covariance, found by
// power iteration from the widest channel's direction.
void FitPrincipalAxis(const std::array<colour, kTexels>& texels, int32_t count, colour& high, colour& low)
{
    colour mean{};
    for (int32_t i = 0; i < count; ++i)
    {
        for (int32_t c = 0; c < 3; ++c)
        {
            mean[c] += texels[i][c] / count;
        }
    }
    // Left as sums rather than averages: a common factor does not change the axis.
    double cov[3][3] = {};
    for (int32_t i = 0; i < count; ++i)
    {
        for (int32_t a = 0; a < 3; ++a)
        {
            for (int32_t b = 0; b < 3; ++b)
            {
                cov[a][b] += (texels[i][a] - mean[a]) * (texels[i][b] - mean[b]);
            }
        }
    }
    colour axis = {cov[0][0], cov[1][1], cov[2][2]};
    const double largest = std::max({axis[0], axis[1], axis[2]});
    // Texels of practically one colour have no axis; both endpoints become the mean, and the
    // iteration is skipped.
    if (largest <= 1e-9)
    {
        high = mean;
        low = mean;
        return;
    }
    // One channel only: a start on two channels of equal spread can lie in the null space of anti-correlated ones.
    const int32_t widest = axis[0] == largest ? 0 : (axis[1] == largest ? 1 : 2);
    axis = {0.0, 0.0, 0.0};
    axis[widest] = 1.0;
    // Each multiplication by the covariance turns the vector further towards the direction of
    // greatest spread; normalising keeps its length from growing or vanishing. A fixed eight
    // rounds bounds the cost per block.
    for (int32_t iteration = 0; iteration < 8; ++iteration)
    {
        colour next{};
        for (int32_t a = 0; a < 3; ++a)
        {
            next[a] = cov[a][0] * axis[0] + cov[a][1] * axis[1] + cov[a][2] * axis[2];
        }
        const double length = std::sqrt(next[0] * next[0] + next[1] * next[1] + next[2] * next[2]);
        // Avoids dividing by a length near 0; the axis of the previous round is kept.
        if (length <= 1e-12)
        {
            break;
        }
        for (int32_t c = 0; c < 3; ++c)
        {
            axis[c] = next[c] / length;
        }
    }
    // Starting at 0 does not widen the range: offsets from the mean sum to zero, so the smallest
    // projection is at most 0 and the largest at least 0.
    double minT = 0.0;
    double maxT = 0.0;
    for (int32_t i = 0; i < count; ++i)
    {
        double t = 0.0;
        for (int32_t c = 0; c < 3; ++c)
        {
            t += (texels[i][c] - mean[c]) * axis[c];
        }
        minT = std::min(minT, t);
        maxT = std::max(maxT, t);
    }
    for (int32_t c = 0; c < 3; ++c)
    {
        high[c] = mean[c] + maxT * axis[c];
        low[c] = mean[c] + minT * axis[c];
    }
}

// The colours a decoder derives from the two endpoints, in 8 bits.
palette MakePalette(uint16_t c0, uint16_t c1, bool fourColours)
{
    // Zeroed, so entry 3 stays black in three-colour mode, where it is not offered to
    // NearestIndex.
    palette p{};
    qztexture_blockencoder::UnpackRgb565(c0, p[0].data());
    qztexture_blockencoder::UnpackRgb565(c1, p[1].data());
    for (int32_t c = 0; c < 3; ++c)
    {
        if (fourColours)
        {
            // Integer thirds: 255 and 0 give 170 and 85. In the other mode the single middle value
            // would be 127.
            p[2][c] = (2 * p[0][c] + p[1][c]) / 3;
            p[3][c] = (p[0][c] + 2 * p[1][c]) / 3;
        }
        else
        {
            p[2][c] = (p[0][c] + p[1][c]) / 2;
        }
    }
    return p;
}

// Squared distance over red, green and blue; alpha plays no part. On a tie the lower index wins.
// The largest possible error, 3 × 255², is 195,075, far inside int32_t.
int32_t NearestIndex(const palette& p, int32_t choices, const uint8_t* texel)
{
    int32_t best = 0;
    int32_t bestError = INT32_MAX;
    for (int32_t i = 0; i < choices; ++i)
    {
        int32_t error = 0;
        for (int32_t c = 0; c < 3; ++c)
        {
            const int32_t d = p[i][c] - int32_t(texel[c]);
            error += d * d;
        }
        if (error < bestError)
        {
            bestError = error;
            best = i;
        }
    }
    return best;
}

// Written byte by byte, low byte first, so the layout does not depend on the host: c0 = 0xF800 is
// stored as 00 F8. Texel 0 has the lowest two bits of block[4].
void PutBlock(uint16_t c0, uint16_t c1, uint32_t indices, uint8_t* block)
{
    block[0] = uint8_t(c0);
    block[1] = uint8_t(c0 >> 8);
    block[2] = uint8_t(c1);
    block[3] = uint8_t(c1 >> 8);
    for (int32_t i = 0; i < 4; ++i)
    {
        block[4 + i] = uint8_t(indices >> (8 * i));
    }
}
} // namespace

uint16_t qztexture_blockencoder::PackRgb565(int32_t r, int32_t g, int32_t b)
{
    r = std::clamp(r, 0, 255);
    g = std::clamp(g, 0, 255);
    b = std::clamp(b, 0, 255);
    // Adding 127 before the division rounds to the nearest step: red 128 gives 4095 / 255 = 16.
    return uint16_t(((r * 31 + 127) / 255) << 11 | ((g * 63 + 127) / 255) << 5 | ((b * 31 + 127) / 255));
}

void qztexture_blockencoder::UnpackRgb565(uint16_t color, int32_t rgb[3])
{
    const int32_t r = (color >> 11) & 31;
    const int32_t g = (color >> 5) & 63;
    const int32_t b = color & 31;
    // The top bits are repeated in the low ones so that the range ends are exact: 31 becomes 248 +
    // 7 = 255, and 16 becomes 128 + 4 = 132.
    rgb[0] = (r << 3) | (r >> 2);
    rgb[1] = (g << 2) | (g >> 4);
    rgb[2] = (b << 3) | (b >> 2);
}

void qztexture_blockencoder::EncodeBc1Block(const uint8_t* texels, bool withTransparency, uint8_t* block) const
{
    std::array<colour, kTexels> opaque{};
    int32_t count = 0;
    for (int32_t i = 0; i < kTexels; ++i)
    {
        const uint8_t* t = texels + 4 * i;
        // Texels below the threshold are left out, so that their unseen colour does not pull the
        // endpoints.
        if (!withTransparency || t[3] >= kAlphaThreshold)
        {
            opaque[count++] = {double(t[0]), double(t[1]), double(t[2])};
        }
    }
    if (count == 0)
    {
        PutBlock(0, 0, 0xFFFFFFFFu, block); // equal endpoints select the three-colour mode: all transparent
        return;
    }
    colour high{};
    colour low{};
    if (m_Fit == Fit::BoundingBox)
    {
        FitBoundingBox(opaque, count, high, low);
    }
    else
    {
        FitPrincipalAxis(opaque, count, high, low);
    }
    uint16_t c0 = PackRgb565(ClampByte(high[0]), ClampByte(high[1]), ClampByte(high[2]));
    uint16_t c1 = PackRgb565(ClampByte(low[0]), ClampByte(low[1]), ClampByte(low[2]));
    // Without withTransparency count is 16, so this stays false, as the colour half of a BC3 block
    // needs.
    const bool threeColours = count < kTexels;
    // The order of the endpoints selects the mode: c0 > c1 four colours, c0 <= c1 three plus transparent.
    if ((threeColours && c0 > c1) || (!threeColours && c0 < c1))
    {
        // The swap keeps the same pair of colours, and it costs nothing because the indices are
        // not yet chosen.
        std::swap(c0, c1);
    }
    uint32_t indices = 0;
    // Endpoints that differ before packing can meet here: reds of 100 and 102 both pack to 12.
    if (!threeColours && c0 == c1)
    {
        PutBlock(c0, c1, 0, block); // one colour: index 0 is exact in either mode
        return;
    }
    const palette p = MakePalette(c0, c1, !threeColours);
    for (int32_t i = 0; i < kTexels; ++i)
    {
        const uint8_t* t = texels + 4 * i;
        int32_t index = kTransparentIndex;
        if (!threeColours || t[3] >= kAlphaThreshold)
        {
            // With three choices an opaque texel cannot get index 3 and turn transparent.
            index = NearestIndex(p, threeColours ? 3 : 4, t);
        }
        // Two bits per texel: texel 5 takes bits 10 and 11.
        indices |= uint32_t(index) << (2 * i);
    }
    PutBlock(c0, c1, indices, block);
}

void qztexture_blockencoder::EncodeAlphaBlock(const uint8_t* texels, uint8_t* block)
{
    // The limits start crossed so that the first texel sets both. a0 ends as the largest alpha and
    // a1 as the smallest.
    int32_t a0 = 0;
    int32_t a1 = 255;
    for (int32_t i = 0; i < kTexels; ++i)
    {
        a0 = std::max(a0, int32_t(texels[4 * i + 3]));
        a1 = std::min(a1, int32_t(texels[4 * i + 3]));
    }
    block[0] = uint8_t(a0);
    block[1] = uint8_t(a1);
    uint64_t indices = 0;
    // With equal alphas the indices stay 0, which selects a0, the exact value.
    if (a0 != a1)
    {
        // a0 > a1: eight levels, the six between interpolated in sevenths.
        std::array<int32_t, 8> levels{a0, a1};
        for (int32_t i = 2; i < 8; ++i)
        {
            // For 255 and 0, level 2 is 6 × 255 / 7 = 218 and level 7 is 255 / 7 = 36.
            levels[i] = ((8 - i) * a0 + (i - 1) * a1) / 7;
        }
        for (int32_t i = 0; i < kTexels; ++i)
        {
            const int32_t a = texels[4 * i + 3];
            int32_t best = 0;
            for (int32_t level = 1; level < 8; ++level)
            {
                if (std::abs(levels[level] - a) < std::abs(levels[best] - a))
                {
                    best = level;
                }
            }
            // Three bits for each of 16 texels make 48 bits, the six bytes written below.
            indices |= uint64_t(best) << (3 * i);
        }
    }
    for (int32_t i = 0; i < 6; ++i)
    {
        block[2 + i] = uint8_t(indices >> (8 * i));
    }
}

void qztexture_blockencoder::EncodeBc3Block(const uint8_t* texels, uint8_t* block) const
{
    EncodeAlphaBlock(texels, block);
    // Alpha takes the first 8 bytes and colour the next 8. Passing false lets all 16 texels shape
    // the colours, whatever their alpha.
    EncodeBc1Block(texels, false, block + 8);
}

bool qztexture_blockencoder::EncodeImage(const uint8_t* texels, int32_t width, int32_t height, int32_t type,
                                         qzlist<uint8_t>& out) const
{
    const bool bc3 = type == qztexture::kTypeRgbaS3tcDxt5;
    if ((type != qztexture::kTypeRgbS3tcDxt1 && type != qztexture::kTypeRgbaS3tcDxt1 && !bc3) || width < 1 ||
        height < 1)
    {
        qzsysdebug::Debug(true, "qztexture_blockencoder", "(cannot encode a %dx%d image of type %d)\n", width, height,
                          type);
        return false;
    }
    const uint32_t blockBytes = bc3 ? kBc3BlockBytes : kBc1BlockBytes;
    const uint64_t start = out.count;
    out.Resize(start + qztexture_GetImageSize64(width, height, type));
    // Taken after Resize, which may move the storage; writing starts behind what out already held,
    // so levels can be appended one after another.
    uint8_t* write = out.data + start;
    uint8_t block[kTexels * 4];
    for (int32_t by = 0; by < height; by += 4)
    {
        for (int32_t bx = 0; bx < width; bx += 4)
        {
            for (int32_t i = 0; i < kTexels; ++i)
            {
                // Tiles reaching past the image repeat its last column and row: at width 5 the
                // second tile reads x = 4 four times. This adds no foreign colours to the fit.
                const int32_t x = std::min(bx + i % 4, width - 1);
                const int32_t y = std::min(by + i / 4, height - 1);
                const uint8_t* from = texels + (uint64_t(y) * uint64_t(width) + uint64_t(x)) * 4;
                std::copy(from, from + 4, block + 4 * i);
            }
            if (bc3)
            {
                EncodeBc3Block(block, write);
            }
            else
            {
                // For the RGB type alpha is ignored and the block comes out opaque.
                EncodeBc1Block(block, type == qztexture::kTypeRgbaS3tcDxt1, write);
            }
            write += blockBytes;
        }
    }
    return true;
}
