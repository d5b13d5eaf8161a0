/*
 * Replaces the joystick platform with a list of sticks that the test fills and changes.
 * Constructing the object makes it current and destroying it leaves none current, so use one at a
 * time. Add creates a stick, List reports them, and Open hands out a device that refers to its
 * stick, so later changes by the test show up in the next Read. Opened devices must be deleted
 * before this object, whose sticks and counter they use.
 */
#pragma once
#include "platform/qzplatform_joysticks.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// A scripted stand-in for the machine's joysticks: listed sticks with fixed counts and readings, and a count
// of the opened ones. Installed with qzplatform_joysticks::SetCurrent for the duration of a test. Tests only.
class qztest_joysticks : public qzplatform_joysticks
{
public:
    struct stick
    {
        qzplatform_joystick_info info;
        int32_t axes = 0;
        int32_t hats = 0;
        int32_t buttons = 0;
        qzplatform_joystick_reading reading;
        // When false, Read fails, but List still reports the stick and Open still opens it.
        bool attached = true;
    };

    qztest_joysticks() { qzplatform_joysticks::SetCurrent(this); }

    ~qztest_joysticks() override { qzplatform_joysticks::SetCurrent(nullptr); }

    // The index is the stick's place in the list, which Open uses to find it again: the second
    // stick gets index 1 and path /dev/input/js1. The returned reference stays valid as more
    // sticks are added, because each is allocated on its own.
    stick& Add(const char* name, int32_t axes, int32_t hats, int32_t buttons, uint8_t guidByte = 0)
    {
        auto s = std::make_unique<stick>();
        s->info.index = int32_t(m_Sticks.size());
        s->info.name = qzstring_u8::ConstructFromCString(name);
        s->info.path = qzstring_u8::ConstructFromCString(("/dev/input/js" + std::to_string(m_Sticks.size())).c_str());
        s->info.guid[0] = guidByte;
        s->axes = axes;
        s->hats = hats;
        s->buttons = buttons;
        m_Sticks.push_back(std::move(s));
        return *m_Sticks.back();
    }

    bool Start() override { return true; }

    void Stop() override {}

    void List(qzlist<qzplatform_joystick_info>& devices) override
    {
        devices.Clear();
        for (const auto& s : m_Sticks)
        {
            devices.PushBack(s->info);
        }
    }

    // Counts the device here and its destructor counts it off, so GetOpenCount shows a device that
    // was never deleted. info.index must come from List.
    qzplatform_joystick_device* Open(const qzplatform_joystick_info& info, bool) override
    {
        ++m_Open;
        return new device(*m_Sticks[size_t(info.index)], m_Open);
    }

    qzstring_u8 GetError() override { return "scripted"; }

    int32_t GetOpenCount() const { return m_Open.load(); }

private:
    class device : public qzplatform_joystick_device
    {
    public:
        device(stick& s, std::atomic<int32_t>& open)
            : m_Stick(s)
            , m_Open(open)
        {
        }

        ~device() override { --m_Open; }

        int32_t GetAxisCount() const override { return m_Stick.axes; }

        int32_t GetHatCount() const override { return m_Stick.hats; }

        int32_t GetButtonCount() const override { return m_Stick.buttons; }

        bool Read(qzplatform_joystick_reading& reading) override
        {
            // A detached stick leaves the caller's reading as it was.
            if (!m_Stick.attached)
            {
                return false;
            }
            std::memcpy(&reading, &m_Stick.reading, sizeof(reading));
            return true;
        }

    private:
        stick& m_Stick;
        std::atomic<int32_t>& m_Open;
    };

    std::vector<std::unique_ptr<stick>> m_Sticks;
    std::atomic<int32_t> m_Open = 0;
};
