/*
 * Collects regions in call order and turns them into an atlas in one go at Finish. Pack settles
 * the boxes first, since the cell rows, the atlas size and the painters' clips are all read from
 * them. Painting comes last because the canvas needs the final size. Regions added with AddOver
 * take no space and have no painter; they borrow another region's box.
 */
#include "qzguiartsheet.h"

#include <algorithm>
#include <numeric>

namespace
{
int32_t Sum(const std::vector<int32_t>& values)
{
    return std::accumulate(values.begin(), values.end(), 0);
}

// Boxes exactly gap apart do not count as overlapping: with a 10 wide at x 0 and gap 2, b at x 11
// collides but b at x 12 is free. Both axes must be too close.
bool Overlaps(const qzguiartsheet::Box& a, const qzguiartsheet::Box& b, int32_t gap)
{
    return a.x < b.x + b.width + gap && b.x < a.x + a.width + gap && a.y < b.y + b.height + gap &&
           b.y < a.y + a.height + gap;
}
} // namespace

qzguiartsheet::qzguiartsheet(std::string name, int32_t packWidth, int32_t gap)
    : m_Name(std::move(name))
    , m_PackWidth(packWidth)
    , m_Gap(gap)
{
}

// The box's size is the sum of its columns and rows. A fixed place needs both coordinates at zero
// or more; otherwise Pack chooses one. Fixed boxes are not checked against each other.
void qzguiartsheet::Add(const std::string& region, std::vector<int32_t> columns, std::vector<int32_t> rows,
                        Painter painter, const Options& options)
{
    Entry entry;
    entry.region = region;
    entry.box.width = Sum(columns);
    entry.box.height = Sum(rows);
    entry.columns = std::move(columns);
    entry.rows = std::move(rows);
    entry.painter = std::move(painter);
    entry.options = options;
    if (options.x >= 0 && options.y >= 0)
    {
        entry.box.x = options.x;
        entry.box.y = options.y;
        entry.placed = true;
    }
    m_Entries.push_back(std::move(entry));
}

// The box stays empty until Pack copies the other region's, once that one has its place.
void qzguiartsheet::AddOver(const std::string& region, const std::string& under)
{
    Entry entry;
    entry.region = region;
    entry.over = under;
    m_Entries.push_back(std::move(entry));
}

// Fixed boxes are gathered first so that packed ones can avoid them. With pack width 100 and gap
// 2, regions 60, 30 and 20 wide and 10, 12 and 8 high go to (0, 0), (62, 0) and, as 94 + 20 is
// over 100, (0, 14).
void qzguiartsheet::Pack()
{
    std::vector<Box> taken;
    for (const Entry& entry : m_Entries)
    {
        if (entry.placed)
        {
            taken.push_back(entry.box);
        }
    }
    int32_t x = 0;
    int32_t y = 0;
    int32_t shelf = 0;
    for (Entry& entry : m_Entries)
    {
        if (entry.placed || !entry.over.empty())
        {
            continue;
        }
        for (;;)
        {
            // Without the x > 0 test a region wider than the pack width would wrap for ever; it is
            // tried at the start of a shelf instead.
            if (x > 0 && x + entry.box.width > m_PackWidth)
            {
                x = 0;
                y += shelf + m_Gap;
                shelf = 0;
            }
            entry.box.x = x;
            entry.box.y = y;
            const auto blocker = std::find_if(taken.begin(), taken.end(),
                                              [&](const Box& other) { return Overlaps(entry.box, other, m_Gap); });
            if (blocker == taken.end())
            {
                break;
            }
            // An overlap means the box began left of this point, so x moves right; the new place
            // is then tested again for width and other blockers.
            x = blocker->x + blocker->width + m_Gap;
        }
        entry.placed = true;
        taken.push_back(entry.box);
        x += entry.box.width + m_Gap;
        shelf = std::max(shelf, entry.box.height);
    }
    for (Entry& entry : m_Entries)
    {
        if (!entry.over.empty())
        {
            const auto under = std::find_if(m_Entries.begin(), m_Entries.end(),
                                            [&](const Entry& e) { return e.region == entry.over && e.over.empty(); });
            if (under != m_Entries.end())
            {
                entry.box = under->box;
                entry.placed = true;
            }
        }
    }
}

qzguiart::Atlas qzguiartsheet::Finish()
{
    Pack();
    qzguiart::Atlas atlas;
    atlas.name = m_Name;
    for (const Entry& entry : m_Entries)
    {
        atlas.width = std::max(atlas.width, entry.box.x + entry.box.width);
        atlas.height = std::max(atlas.height, entry.box.y + entry.box.height);
        if (!entry.over.empty())
        {
            qzguiart::Row row;
            row.x = entry.box.x;
            row.y = entry.box.y;
            row.width = entry.box.width;
            row.height = entry.box.height;
            row.region = entry.region;
            atlas.rows.push_back(row);
            continue;
        }
        int32_t top = entry.box.y;
        for (size_t r = 0; r < entry.rows.size(); ++r)
        {
            int32_t left = entry.box.x;
            for (size_t c = 0; c < entry.columns.size(); ++c)
            {
                const std::pair<int32_t, int32_t> cell{int32_t(c), int32_t(r)};
                if (std::find(entry.options.missing.begin(), entry.options.missing.end(), cell) ==
                    entry.options.missing.end())
                {
                    qzguiart::Row row;
                    row.column = entry.options.first_column + int32_t(c);
                    row.row = entry.options.first_row + int32_t(r);
                    // The mask has 32 bits, so r must stay below 32; a mask of 2 marks row 1.
                    row.row_repeat = (entry.options.repeat_rows >> r) & 1u;
                    row.x = left;
                    row.y = top;
                    row.width = entry.columns[c];
                    row.height = entry.rows[r];
                    row.region = entry.region;
                    atlas.rows.push_back(row);
                }
                // A missing cell still takes its width, so the cells after it keep their places:
                // columns 4, 10 and 4 from x 20 start at 20, 24 and 34 whether or not the middle
                // one is listed.
                left += entry.columns[c];
            }
            top += entry.rows[r];
        }
    }
    qzguiartcanvas canvas(atlas.width, atlas.height);
    for (const Entry& entry : m_Entries)
    {
        if (entry.painter)
        {
            canvas.SetClip(entry.box.x, entry.box.y, entry.box.x + entry.box.width, entry.box.y + entry.box.height);
            entry.painter(canvas, entry.box);
        }
    }
    atlas.rgba = canvas.ToRgba8();
    return atlas;
}
