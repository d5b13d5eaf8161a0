#pragma once
#include "core/qzstring.h"
#include "core/qztype.h"

#include <cstdint>

// Base of the sound objects of a model (not a component): a named sound created by class name from the sound
// section of a definition, fed by the model's messages. Only what the model record and its loader use is here;
// the sound classes build on it. Owned by its model; loading thread, then the scene's per-frame code.
class qzsound
{
public:
    QZ_DECLARE_TYPE(qzsound, void, "qzsound");

    qzsound() = default;
    qzsound(const qzsound&) = delete;
    qzsound& operator=(const qzsound&) = delete;

    static qztype& GetType() { return qztype::Get<qzsound>(); }

    virtual qztype& GetObjectType() const;
    virtual ~qzsound();
    // Whether the object takes the message id; the base takes none.
    virtual bool HandleMessage(uint32_t id, const void* payload, uint32_t size);
    // Loads the object's sound files from the model's folder or the shared sound folder.
    virtual void LoadSamples(const qzstring& modelFolder, const qzstring& soundFolder);

    const qzstring& GetName() const { return m_Name; }

    void SetName(const qzstring& name) { m_Name = name; }

private:
    qzstring m_Name;
};
