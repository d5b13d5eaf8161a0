#include "shell/qzsyswin_windowmath.h"

#include <algorithm>

int32_t qzsyswin_windowmath::ButtonCode(int32_t button, bool down, int32_t clicks)
{
    int32_t base = 0;
    switch (button)
    {
    case 1:
        base = 1;
        break;
    case 3:
        base = 4;
        break;
    case 2:
        base = 7;
        break;
    default:
        return 0;
    }
    if (!down)
    {
        return base + 1;
    }
    return clicks == 2 ? base : base + 2;
}

qzsyswin_pointerstep qzsyswin_windowmath::MovePointer(int32_t clientX, int32_t clientY, int32_t width, int32_t height,
                                                      bool fullscreen, bool captured, bool inClient)
{
    qzsyswin_pointerstep step;
    step.x = clientX;
    step.y = height - clientY;
    step.warp_x = clientX;
    step.warp_y = clientY;
    if (inClient && captured)
    {
        if (fullscreen)
        {
            if (step.x >= width - 1)
            {
                step.warp = true;
                step.warp_x = 1;
                step.x = 1;
            }
            else if (step.x <= 0)
            {
                step.warp = true;
                step.warp_x = width - 2;
                step.x = width - 2;
            }
            if (clientY >= height - 1)
            {
                step.warp = true;
                step.warp_y = 1;
                step.y = height - 2;
            }
            else if (clientY <= 0)
            {
                step.warp = true;
                step.warp_y = height - 2;
                step.y = 1;
            }
        }
        else
        {
            if (step.x >= width)
            {
                step.warp = true;
                step.warp_x = 1;
                step.x = 0;
            }
            else if (step.x < 0)
            {
                step.warp = true;
                step.warp_x = width - 2;
                step.x = width - 1;
            }
            if (clientY >= height)
            {
                step.warp = true;
                step.warp_y = 1;
                step.y = height - 1;
            }
            else if (clientY < 0)
            {
                step.warp = true;
                step.warp_y = height - 2;
                step.y = 0;
            }
        }
    }
    step.in_client = true;
    if (step.x < 0 || step.x >= width)
    {
        step.x = step.x < 0 ? 0 : width - 1;
        step.in_client = false;
    }
    if (step.y < 0 || step.y >= height)
    {
        step.y = step.y < 0 ? 0 : height - 1;
        step.in_client = false;
    }
    return step;
}

void qzsyswin_windowmath::ApplyMinimumSize(int32_t draggedEdge, int32_t (&rect)[4], int32_t minClientWidth,
                                           int32_t minClientHeight, int32_t frameWidth, int32_t frameHeight)
{
    const int32_t width = rect[2] - rect[0];
    const int32_t height = rect[3] - rect[1];
    const int32_t minWidth = minClientWidth + frameWidth;
    const int32_t minHeight = minClientHeight + frameHeight;
    if (width < minWidth)
    {
        if (draggedEdge == kLeft || draggedEdge == kTopLeft || draggedEdge == kBottomLeft)
        {
            rect[0] = rect[2] - minWidth;
        }
        else if (draggedEdge == kRight || draggedEdge == kTopRight || draggedEdge == kBottomRight)
        {
            rect[2] = rect[0] + minWidth;
        }
    }
    if (height < minHeight)
    {
        if (draggedEdge == kTop || draggedEdge == kTopLeft || draggedEdge == kTopRight)
        {
            rect[1] = rect[3] - minHeight;
        }
        else if (draggedEdge == kBottom || draggedEdge == kBottomLeft || draggedEdge == kBottomRight)
        {
            rect[3] = rect[1] + minHeight;
        }
    }
}

int32_t qzsyswin_windowmath::FindDraggedEdge(const int32_t (&before)[4], const int32_t (&after)[4])
{
    const bool left = after[0] != before[0];
    const bool right = after[2] != before[2];
    const bool top = after[1] != before[1];
    const bool bottom = after[3] != before[3];
    const bool horizontal = left || right;
    const bool vertical = top || bottom;
    if (!horizontal && !vertical)
    {
        return 0;
    }
    // A window system that reports only the new size keeps the top-left corner: the far edges moved.
    const bool useLeft = left && !right;
    const bool useTop = top && !bottom;
    if (horizontal && vertical)
    {
        if (useLeft)
        {
            return useTop ? kTopLeft : kBottomLeft;
        }
        return useTop ? kTopRight : kBottomRight;
    }
    if (horizontal)
    {
        return useLeft ? kLeft : kRight;
    }
    return useTop ? kTop : kBottom;
}

bool qzsyswin_windowmath::FitIntoWorkArea(int32_t (&client)[4], const int32_t (&area)[4], const int32_t (&borders)[4],
                                          int32_t minClientWidth, int32_t minClientHeight)
{
    if (area[2] <= 0 || area[3] <= 0)
    {
        return false;
    }
    const int32_t before[4] = {client[0], client[1], client[2], client[3]};
    const int32_t frameWidth = borders[0] + borders[2];
    const int32_t frameHeight = borders[1] + borders[3];
    // The work area wins over the minimum size: a window below the minimum is still usable, one that runs off the
    // screen is not.
    const int32_t roomWidth = std::max(area[2] - frameWidth, 1);
    const int32_t roomHeight = std::max(area[3] - frameHeight, 1);
    client[2] = std::clamp(client[2], std::min(minClientWidth, roomWidth), roomWidth);
    client[3] = std::clamp(client[3], std::min(minClientHeight, roomHeight), roomHeight);
    // The right and bottom edges first, so that a window larger than the area keeps its top left corner inside.
    client[0] = std::min(client[0], area[0] + area[2] - client[2] - borders[2]);
    client[1] = std::min(client[1], area[1] + area[3] - client[3] - borders[3]);
    client[0] = std::max(client[0], area[0] + borders[0]);
    client[1] = std::max(client[1], area[1] + borders[1]);
    return client[0] != before[0] || client[1] != before[1] || client[2] != before[2] || client[3] != before[3];
}
