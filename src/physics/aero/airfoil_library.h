#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>

class airfoil;
class qzstring_path;

// The named airfoils offered by the model editor, read once from the folder's "airfoils.qzd" (a model
// definition of airfoil blocks). Owns its airfoils: they live as long as the library, the process-wide one
// until exit. Loaded and read on the simulator's thread only.
class airfoil_library
{
public:
    airfoil_library() = default;
    airfoil_library(const airfoil_library&) = delete;
    airfoil_library& operator=(const airfoil_library&) = delete;
    ~airfoil_library();

    // Reads folder + "airfoils.qzd" unless a load was done before (also one that found no file): the airfoil
    // blocks, in file order; other blocks are left out. Afterwards the library counts as loaded in any case.
    // False when this call read nothing (already loaded, or the file was missing or unreadable).
    bool Load(const qzstring_path& folder);

    bool IsLoaded() const { return m_Loaded; }

    uint64_t GetCount() const { return m_Airfoils.GetCount(); }

    airfoil* Get(uint64_t index) const { return index < m_Airfoils.GetCount() ? m_Airfoils[index] : nullptr; }

    // The library the model editor uses.
    static airfoil_library& GetProcessLibrary();

private:
    qzlist<airfoil*, 8> m_Airfoils; // owned; grows to capacity × 3/2 + 8
    bool m_Loaded = false;
};

// Loads the process-wide library from the folder ("aircraft/" in the editor) once per process.
void airfoil_LoadLibrary(const qzstring_path& folder);
