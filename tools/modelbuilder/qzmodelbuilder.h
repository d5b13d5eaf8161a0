#pragma once
#include "core/qzstring.h"
#include "core/qztype.h"

#include <cstddef>
#include <initializer_list>
#include <string>

class airfoil_library;
class qzmodel;

// Builds a model in memory the way the definition reader does: a component created by type name, then each property
// set from its text; visual nodes likewise. Numbers are written with nine significant digits, so the same figures
// always give the same text. A missing type or property is reported on stderr under the program's name and marks
// the build failed. Used by the sample-model generators; one thread.
class qzmodelbuilder
{
public:
    qzmodelbuilder(qzmodel& model, const char* program);

    bool Begin(const char* typeName, const char* name); // false (and failed) when no such component type exists
    void Set(const char* property, const std::string& value);

    void Set(const char* property, double value) { Set(property, Number(value)); }

    void End();

    // Copies the named airfoil of the library into the model as a component of that name: every property the
    // airfoil declares itself, as text.
    void CopyAirfoil(const airfoil_library& library, const char* name);

    // A visual node of type rigidbodygraphics that draws the named geometries (space-separated) rigidly with body,
    // following its position and orientation messages.
    bool AddRigidVisual(const char* name, const char* geometries, const char* body);

    bool Failed() const { return m_Failed; }

    static std::string Number(double value);
    static std::string Vector(double x, double y, double z);
    static std::string List(std::initializer_list<double> values);
    static std::string List(const double* values, size_t count, double scale = 1.0);
    static qzstring Text(const std::string& text);

private:
    qzmodel& m_Model;
    const char* m_Program; // prefix of the error lines
    qztyped_pointer m_Current;
    bool m_Failed = false;
};
