#pragma once
#include "core/strings/qzstring_path.h"

#include <cstdint>

class qzsoundhandle;
class qzsyssound;

// One playable use of a sound (an engine sound of a model, a contest's signal). Made by qzsyssound::LoadSound,
// owned by the caller and deleted with qzsoundinstance_Delete; one owner uses it at a time, unlocked.
class qzsoundinstance
{
public:
    explicit qzsoundinstance(const qzstring_path& key)
        : m_Key(key)
    {
    }

    qzsoundinstance(const qzsoundinstance&) = delete;
    qzsoundinstance& operator=(const qzsoundinstance&) = delete;

    qzstring_path m_Key; // the sound's file path without extension
    uint8_t m_Loop = 0;  // loop flag of the last start
    bool m_Playing = false;
    bool m_Is3D = false;
    qzsoundhandle* m_Handle = nullptr; // owned
};

// Releases the instance from the current sound system (its voice and its hold on the data), then frees it.
// Null does nothing.
void qzsoundinstance_Delete(qzsoundinstance* instance);
// The same through a given system (null: none to release from).
void qzsoundinstance_Delete(qzsoundinstance* instance, qzsyssound* system);
