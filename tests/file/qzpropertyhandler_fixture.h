#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"
#include "file/qzpropertyhandler_owner.h"

#include <cstdint>
#include <string>
#include <vector>

// Registered classes and a recording owner shared by the definition-reader tests.

// A record embedded in, listed in and arrayed in qztest_wing.
class qztest_rib
{
public:
    QZ_DECLARE_TYPE(qztest_rib, void, "qztest_rib");

    double m_Chord = 0.0;
};

// Root of the test components.
class qztest_part
{
public:
    QZ_DECLARE_TYPE(qztest_part, void, "qztest_part");
    virtual ~qztest_part() = default;

    double m_Mass = 0.0;
};

class qztest_wing : public qztest_part
{
public:
    QZ_DECLARE_TYPE(qztest_wing, qztest_part, "qztest_wing");

    double m_Span = 0.0;
    qztest_rib m_Root;
    qzlist<qztest_rib> m_Ribs;
    qztest_rib m_Spars[2];
    qzlist<qztest_rib> m_Meshes; // flagged as a geometry list: the owner gets its text
};

class qztest_engine : public qztest_part
{
public:
    QZ_DECLARE_TYPE(qztest_engine, qztest_part, "qztest_engine");

    double m_Power = 0.0;
};

// An abstract root: it can never be created by name.
class qztest_visual
{
public:
    QZ_DECLARE_TYPE(qztest_visual, void, "qztest_visual");
    virtual ~qztest_visual() = default;
    virtual void Draw() = 0;

    double m_Scale = 0.0;
};

class qztest_mesh : public qztest_visual
{
public:
    QZ_DECLARE_TYPE(qztest_mesh, qztest_visual, "qztest_mesh");

    void Draw() override {}
};

class qztest_noise
{
public:
    QZ_DECLARE_TYPE(qztest_noise, void, "qztest_noise");
    virtual ~qztest_noise() = default;

    double m_Volume = 0.0;
};

class qztest_beep : public qztest_noise
{
public:
    QZ_DECLARE_TYPE(qztest_beep, qztest_noise, "qztest_beep");
};

// One call of a property sink.
struct qztest_sinkcall
{
    int32_t mode = 0; // 0, 1, 3, or -1 for the sound sink
    void* object = nullptr;
    std::string type;
    std::string name;
    std::string value;
    void* sound = nullptr; // the current sound when the sound sink was called
};

// Records every call; owns the created objects and deletes them.
class qztest_recordingowner : public qzpropertyhandler_owner
{
public:
    ~qztest_recordingowner() override;

    int32_t GetMode() const override { return m_Mode; }

    void SetMode(int32_t mode) override { m_Mode = mode; }

    const qztype* GetComponentRoot() const override { return &qztype::Get<qztest_part>(); }

    const qztype* GetGraphicsRoot() const override { return &qztype::Get<qztest_visual>(); }

    const qztype* GetSoundRoot() const override { return &qztype::Get<qztest_noise>(); }

    void SetCurrentComponent(const qztyped_pointer& object) override { m_CurrentComponent = object.object; }

    void SetCurrentGraphics(const qztyped_pointer& object) override { m_CurrentGraphics = object.object; }

    void SetCurrentSound(const qztyped_pointer& object) override { m_CurrentSound = object.object; }

    void AppendComponent(const qztyped_pointer& object) override { m_Components.PushBack(object); }

    void AppendGraphics(const qztyped_pointer& object) override { m_Graphics.PushBack(object); }

    void AppendSound(const qztyped_pointer& object) override { m_Sounds.PushBack(object); }

    void SetComponentProperty(void* object, const qztype& type, const qzstring& name, const qzstring& value) override;
    void SetGraphicsProperty(void* object, const qztype& type, const qzstring& name, const qzstring& value) override;
    void SetControlsProperty(void* object, const qztype& type, const qzstring& name, const qzstring& value) override;
    void SetSoundProperty(const qzstring& name, const qzstring& value) override;

    // Pushes the model handler, parses text and deletes the handlers left.
    bool Read(const char* text);

    int32_t m_Mode = -1;
    void* m_CurrentComponent = nullptr;
    void* m_CurrentGraphics = nullptr;
    void* m_CurrentSound = nullptr;
    qzlist<qztyped_pointer, 8> m_Components;
    qzlist<qztyped_pointer, 8> m_Graphics;
    qzlist<qztyped_pointer, 8> m_Sounds;
    std::vector<qztest_sinkcall> m_Calls;
};

std::string qztest_Narrow(const qzstring& text);
qzstring qztest_Widen(const std::string& text);
