#pragma once

class qzpaint;
class qzrenderer_state;
class qzshell_painter;
class qzstring;

// How the simulator makes, frees and feeds its instruments' 2D painter, which belongs to the menu library above it.
// The program installs the hooks once at start, before the flight module can load; without them (tests, tools)
// there is no painter and whatever would draw with it draws nothing. Installed on the main thread before the render
// thread starts; read on the render thread.
struct qzsim_painterhooks
{
    // language: two letters; the flags choose the fonts. Null when no painter could be made.
    qzpaint* (*create)(const qzstring& language, bool displayFont, bool helpFont, bool hudFont,
                       bool segmentFont) = nullptr;
    void (*destroy)(qzpaint* painter) = nullptr;
    // Hands the painter's pending texture creation and region uploads to the renderer on ctx.
    void (*upload)(qzpaint* painter, qzrenderer_state* ctx) = nullptr;
    // The painter as the dial windows draw with it (the shell's painter interface), made for a painter and freed
    // before it; without these the dials draw nothing.
    qzshell_painter* (*wrap)(qzpaint& painter) = nullptr;
    void (*unwrap)(qzshell_painter* view) = nullptr;

    // Installing replaces every hook; a default record takes them all away.
    static const qzsim_painterhooks& Get();
    static void Set(const qzsim_painterhooks& hooks);
};
