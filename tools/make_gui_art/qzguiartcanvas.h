#pragma once
#include <cstdint>
#include <vector>

// A floating-point RGBA picture that the GUI art generator paints its sprites into: antialiased shapes from
// signed distances (one pixel of soft edge), blended over what is there, limited to a clip rectangle so that no
// sprite bleeds into its neighbour. Coordinates in pixels, y down, pixel centres at i + 0.5. One thread.
class qzguiartcanvas
{
public:
    struct Colour
    {
        float r = 0.0f; // 0-1
        float g = 0.0f;
        float b = 0.0f;
        float a = 1.0f;
    };

    struct Point
    {
        double x;
        double y;
    };

    qzguiartcanvas(int32_t width, int32_t height);

    int32_t GetWidth() const { return m_Width; }

    int32_t GetHeight() const { return m_Height; }

    // Painting stays inside [x0, x1) × [y0, y1) until the next call; the whole picture at first.
    void SetClip(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // The clip as x0, y0, x1, y1, to restore after a narrower one.
    void GetClip(int32_t (&clip)[4]) const;

    void FillRect(double x0, double y0, double x1, double y1, Colour colour);
    // Corner radii in the order top-left, top-right, bottom-right, bottom-left.
    void FillRoundRect(double x0, double y0, double x1, double y1, const double (&radii)[4], Colour colour);
    void FillRoundRect(double x0, double y0, double x1, double y1, double radius, Colour colour);
    // Top colour to bottom colour over the rectangle's height.
    void FillRoundRectGradient(double x0, double y0, double x1, double y1, const double (&radii)[4], Colour top,
                               Colour bottom);
    void FillCircle(double cx, double cy, double radius, Colour colour);
    void Ring(double cx, double cy, double radius, double width, Colour colour);
    // A stroke with round ends.
    void Line(double x0, double y0, double x1, double y1, double width, Colour colour);
    // Even-odd filled, 4 × 4 samples a pixel.
    void FillPolygon(const std::vector<Point>& points, Colour colour);
    // Sets one pixel outright (inside the clip).
    void SetPixel(int32_t x, int32_t y, Colour colour);
    // Takes the rounded rectangle out of what is there (alpha times one less its coverage).
    void CutRoundRect(double x0, double y0, double x1, double y1, double radius);

    // The picture as 8-bit R, G, B, A, top row first; fully transparent pixels are black.
    std::vector<uint8_t> ToRgba8() const;

private:
    template <typename Coverage>
    void Paint(double x0, double y0, double x1, double y1, const Coverage& coverage, Colour colour);
    void Blend(int32_t x, int32_t y, float coverage, Colour colour);

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Clip[4] = {};      // x0, y0, x1, y1
    std::vector<float> m_Pixels; // straight R, G, B, A, rows from the top
};
