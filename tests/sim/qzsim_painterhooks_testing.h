#pragma once
#include "core/strings/qzstring.h"
#include "menu/qzpaint.h"
#include "sim/qzsim_painterhooks.h"

#include <functional>
#include <string>
#include <vector>

// The painter hooks on the real painter for one test, as the program installs them, keeping what the simulator asked
// of them; the hooks installed before come back at the end. One at a time: plain function pointers reach it through
// a static. Painters made under it may outlive it; they are then freed without being recorded.
class simpainterhooks
{
public:
    struct request
    {
        std::u16string language;
        bool display = false;
        bool help = false;
        bool hud = false;
        bool segment = false;
    };

    simpainterhooks()
        : m_Saved(qzsim_painterhooks::Get())
    {
        Current() = this;
        qzsim_painterhooks hooks;
        hooks.create = [](const qzstring& language, bool display, bool help, bool hud, bool segment) -> qzpaint*
        {
            simpainterhooks* self = Current();
            if (self != nullptr && self->on_create)
            {
                self->on_create();
            }
            auto* painter = new qzpaint(language, display, help, hud, segment);
            if (self != nullptr)
            {
                self->requests.push_back(
                    {std::u16string(language.GetData(), language.GetLength()), display, help, hud, segment});
                self->created.push_back(painter);
            }
            return painter;
        };
        hooks.destroy = [](qzpaint* painter)
        {
            if (Current() != nullptr)
            {
                Current()->destroyed.push_back(painter);
            }
            delete painter;
        };
        hooks.upload = [](qzpaint* painter, qzrenderer_state* ctx) { painter->UploadTextures(ctx); };
        qzsim_painterhooks::Set(hooks);
    }

    ~simpainterhooks()
    {
        qzsim_painterhooks::Set(m_Saved);
        Current() = nullptr;
    }

    simpainterhooks(const simpainterhooks&) = delete;
    simpainterhooks& operator=(const simpainterhooks&) = delete;

    std::function<void()> on_create; // runs inside the create hook, before the painter is made
    std::vector<request> requests;
    std::vector<qzpaint*> created;
    std::vector<qzpaint*> destroyed;

private:
    static simpainterhooks*& Current()
    {
        static simpainterhooks* s_Current = nullptr;
        return s_Current;
    }

    qzsim_painterhooks m_Saved;
};
