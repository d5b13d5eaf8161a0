/*
 * Borrows a qzmodel as the reader for a file of airfoil blocks, takes the airfoils out of it and
 * keeps them after that model is destroyed.
 */
#include "physics/aero/airfoil_library.h"

#include "core/memory/qzmemory.h"
#include "core/strings/qzstring_path.h"
#include "core/types/qztype.h"
#include "physics/aero/airfoil.h"
#include "physics/model/qzmodel.h"

airfoil_library::~airfoil_library()
{
    for (airfoil* entry : m_Airfoils)
    {
        qzmemory_Destroy(entry);
    }
    m_Airfoils.FreeAll();
}

bool airfoil_library::Load(const qzstring_path& folder)
{
    if (m_Loaded)
    {
        return false;
    }
    // Set before the read, so a failed attempt also counts and later calls return false at once.
    m_Loaded = true;

    qzmodel* model = qzmemory_Create<qzmodel>();
    if (model == nullptr)
    {
        return false;
    }
    // The reader logs a missing or damaged file itself.
    const bool read = model->LoadDynamics(folder.ConcatPath(qzstring_path("airfoils.qzd")));

    // The airfoils move into the library; every other block stays in the model and goes with it.
    qzlist<qzuniverse*>& components = model->GetComponents();
    qzlist<qzuniverse*> others;
    for (qzuniverse* component : components)
    {
        if (component == nullptr)
        {
            continue;
        }
        if (component->GetObjectType().IsDerivedFrom(qztype::Get<airfoil>()))
        {
            m_Airfoils.PushBack(static_cast<airfoil*>(component));
        }
        else
        {
            others.PushBack(component);
        }
    }
    // The model must give up its pointers to the airfoils before it is destroyed, or the entries
    // now held in m_Airfoils would go with it.
    components.Swap(others);
    others.FreeAll();
    qzmemory_Destroy(model);
    return read;
}

airfoil_library& airfoil_library::GetProcessLibrary()
{
    static airfoil_library library;
    return library;
}

void airfoil_LoadLibrary(const qzstring_path& folder)
{
    airfoil_library::GetProcessLibrary().Load(folder);
}
