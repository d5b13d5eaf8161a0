#include "modelbuilder/qzmodelbuilder.h"

#include "core/qzmemberbase.h"
#include "core/qzstring_u8.h"
#include "physics/aero/airfoil.h"
#include "physics/aero/airfoil_library.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzuniverse.h"
#include "physics/visual/qzgraphics.h"

#include <cstdio>
#include <cstring>
#include <utility>

qzmodelbuilder::qzmodelbuilder(qzmodel& model, const char* program)
    : m_Model(model)
    , m_Program(program)
{
}

bool qzmodelbuilder::Begin(const char* typeName, const char* name)
{
    m_Current = m_Model.GetComponentRoot()->CreateByName(typeName, std::strlen(typeName));
    if (m_Current.object == nullptr)
    {
        std::fprintf(stderr, "%s: no component type '%s'\n", m_Program, typeName);
        m_Failed = true;
        return false;
    }
    m_Model.SetCurrentComponent(m_Current);
    m_Model.AppendComponent(m_Current);
    Set("Name", name);
    return true;
}

void qzmodelbuilder::Set(const char* property, const std::string& value)
{
    if (m_Current.object == nullptr)
    {
        return;
    }
    const qzstring name = Text(property);
    if (m_Current.type->FindProperty(qzstring_u8::ConstructFromChars(1024, property)) == nullptr)
    {
        std::fprintf(stderr, "%s: no property '%s'\n", m_Program, property);
        m_Failed = true;
        return;
    }
    m_Model.SetComponentProperty(m_Current.object, *m_Current.type, name, Text(value));
}

void qzmodelbuilder::End()
{
    m_Model.SetCurrentComponent(qztyped_pointer{});
}

void qzmodelbuilder::CopyAirfoil(const airfoil_library& library, const char* name)
{
    const airfoil* source = nullptr;
    for (uint64_t i = 0; i < library.GetCount(); ++i)
    {
        if (library.Get(i)->GetName() == Text(name))
        {
            source = library.Get(i);
        }
    }
    if (source == nullptr)
    {
        std::fprintf(stderr, "%s: no airfoil '%s' in the library\n", m_Program, name);
        m_Failed = true;
        return;
    }
    if (!Begin("airfoil", name))
    {
        return;
    }
    for (const qzmemberbase* member : qztype::Get<airfoil>().GetMembers())
    {
        qzstring value;
        member->ToText(value, source);
        m_Model.SetComponentProperty(m_Current.object, *m_Current.type,
                                     qzstring::ConstructConcat(member->GetName(), qzstring()), value);
    }
    End();
}

bool qzmodelbuilder::AddRigidVisual(const char* name, const char* geometries, const char* body)
{
    constexpr const char kType[] = "rigidbodygraphics";
    const qztyped_pointer created = m_Model.GetGraphicsRoot()->CreateByName(kType, std::strlen(kType));
    if (created.object == nullptr)
    {
        std::fprintf(stderr, "%s: no visual node type '%s'\n", m_Program, kType);
        m_Failed = true;
        return false;
    }
    m_Model.SetCurrentGraphics(created);
    m_Model.AppendGraphics(created);
    const std::string position = std::string(body) + ".R";
    const std::string orientation = std::string(body) + ".Q";
    const std::pair<const char*, std::string> properties[] = {
        {"Name", name}, {"GeometryList", geometries}, {"PositionID", position}, {"OrientationID", orientation}};
    bool ok = true;
    for (const auto& [property, value] : properties)
    {
        if (created.type->FindProperty(qzstring_u8::ConstructFromChars(1024, property)) == nullptr)
        {
            std::fprintf(stderr, "%s: no visual node property '%s'\n", m_Program, property);
            m_Failed = true;
            ok = false;
            break;
        }
        m_Model.SetGraphicsProperty(created.object, *created.type, Text(property), Text(value));
    }
    m_Model.SetCurrentGraphics(qztyped_pointer{});
    return ok;
}

std::string qzmodelbuilder::Number(double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.9g", value);
    return text;
}

std::string qzmodelbuilder::Vector(double x, double y, double z)
{
    std::string text = Number(x);
    text.append(" ").append(Number(y)).append(" ").append(Number(z));
    return text;
}

std::string qzmodelbuilder::List(std::initializer_list<double> values)
{
    std::string text;
    for (double value : values)
    {
        if (!text.empty())
        {
            text += ' ';
        }
        text += Number(value);
    }
    return text;
}

std::string qzmodelbuilder::List(const double* values, size_t count, double scale)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
    {
        text.append(i == 0 ? "" : " ").append(Number(values[i] * scale));
    }
    return text;
}

qzstring qzmodelbuilder::Text(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}
