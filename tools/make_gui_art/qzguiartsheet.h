#pragma once
#include "qzguiart.h"
#include "qzguiartcanvas.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Lays out the regions of one atlas and paints them: regions at fixed places first, the others packed in table
// order on shelves left to right with a gap between regions, then each painted clipped to its own rectangle.
// The atlas is as large as its regions need. One thread.
class qzguiartsheet
{
public:
    struct Box
    {
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
    };

    using Painter = std::function<void(qzguiartcanvas& canvas, const Box& box)>;

    struct Options
    {
        int32_t x = -1; // fixed place when both are set
        int32_t y = -1;
        uint32_t repeat_rows = 0;                         // bit r: row r repeats
        std::vector<std::pair<int32_t, int32_t>> missing; // (column, row) cells without a row
        int32_t first_column = 0;                         // grid index of the first column
        int32_t first_row = 0;
    };

    qzguiartsheet(std::string name, int32_t packWidth, int32_t gap);

    // A region of these column widths and row heights.
    void Add(const std::string& region, std::vector<int32_t> columns, std::vector<int32_t> rows, Painter painter,
             const Options& options);

    void Add(const std::string& region, std::vector<int32_t> columns, std::vector<int32_t> rows, Painter painter)
    {
        Add(region, std::move(columns), std::move(rows), std::move(painter), Options());
    }

    // A one-cell region over the whole area of an earlier one, which paints it.
    void AddOver(const std::string& region, const std::string& under);

    qzguiart::Atlas Finish();

private:
    struct Entry
    {
        std::string region;
        std::vector<int32_t> columns;
        std::vector<int32_t> rows;
        Painter painter;
        Options options;
        std::string over; // the region whose area this one shares
        Box box;
        bool placed = false;
    };

    void Pack();

    std::string m_Name;
    int32_t m_PackWidth = 0;
    int32_t m_Gap = 0;
    std::vector<Entry> m_Entries;
};
