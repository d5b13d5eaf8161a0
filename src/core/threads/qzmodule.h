#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>

// A process-wide service set up once after static initialisation (timer, random generator, file
// layer, atmosphere, joystick). Each is a static object of a derived class; constructing it
// registers it. The application initialises all of them in ascending order value and shuts them
// down at the end, on the main thread; the registry has no lock.
class qzmodule
{
public:
    using list = qzlist<qzmodule*, 8>;

    virtual ~qzmodule(); // empties the registry the module joined; only happens at exit

    virtual int32_t Init() { return 1; } // negative means failure

    virtual int32_t Shutdown() { return 1; }

    virtual const char* GetName() const = 0; // zero-terminated 8-bit name
    virtual int32_t GetOrder() const = 0;    // lower values initialise first

    static list& GetModuleList();

    // Sorts the registry by order value and initialises every module, logging the init line.
    static void InitAll() { InitAll(GetModuleList()); }

    static void InitAll(list& modules);

    // Shuts every module down in registry order; results are ignored and nothing is logged.
    static void ShutdownAll() { ShutdownAll(GetModuleList()); }

    static void ShutdownAll(list& modules);

protected:
    qzmodule()
        : qzmodule(GetModuleList())
    {
    }

    // Joins a registry of the caller's, which must outlive the module (tests).
    explicit qzmodule(list& registry);

private:
    list* m_Registry = nullptr;
};

// 1 when b's order is below a's, -1 when a's is below b's, 0 when equal.
int qzmodule_CompareOrder(const qzmodule* a, const qzmodule* b);
