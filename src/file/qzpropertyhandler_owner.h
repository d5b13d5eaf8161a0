#pragma once
#include "core/types/qztyped_pointer.h"

#include <cstdint>

class qzstring;
class qztype;

// What the definition handlers report to: the model record while it reads its definition file. The
// handlers create components, visual nodes and sounds below the three root classes given here, keep the
// owner's current object and lists up to date and hand every property text to a sink; what the sinks do
// with the texts is the owner's business. Loading thread only.
class qzpropertyhandler_owner
{
public:
    // The section being read; it selects the property sink.
    static constexpr int32_t kModeComponents = 0;
    static constexpr int32_t kModeGraphics = 1;
    static constexpr int32_t kModeControls = 3;

    virtual ~qzpropertyhandler_owner() = default;

    virtual int32_t GetMode() const = 0;
    virtual void SetMode(int32_t mode) = 0;

    // Roots of the classes a definition may name; null: nothing can be created in that section.
    virtual const qztype* GetComponentRoot() const = 0; // the component base
    virtual const qztype* GetGraphicsRoot() const = 0;  // the visual-node base
    virtual const qztype* GetSoundRoot() const = 0;     // the sound base

    // The object being filled; {null, null} after a class that could not be created.
    virtual void SetCurrentComponent(const qztyped_pointer& object) = 0;
    virtual void SetCurrentGraphics(const qztyped_pointer& object) = 0;
    virtual void SetCurrentSound(const qztyped_pointer& object) = 0;

    // Takes ownership of a created object, appending it to its list in creation order.
    virtual void AppendComponent(const qztyped_pointer& object) = 0;
    virtual void AppendGraphics(const qztyped_pointer& object) = 0;
    virtual void AppendSound(const qztyped_pointer& object) = 0;

    // The sinks of modes 0, 1 and 3: one property of object (of class type) as it stands in the file.
    virtual void SetComponentProperty(void* object, const qztype& type, const qzstring& name,
                                      const qzstring& value) = 0;
    virtual void SetGraphicsProperty(void* object, const qztype& type, const qzstring& name, const qzstring& value) = 0;
    virtual void SetControlsProperty(void* object, const qztype& type, const qzstring& name, const qzstring& value) = 0;
    // One property of the current sound (which may be absent).
    virtual void SetSoundProperty(const qzstring& name, const qzstring& value) = 0;
};
