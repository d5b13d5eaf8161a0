#include "physics/signal/receiveroutput.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/model/qzmember_reference.h"
#include "physics/signal/plugable.h"

void receiveroutput::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_DeclareReference("Input", &receiveroutput::m_Input));
    type.AddMember(qzmember_DeclareOutput<double>(
        "Output", [](const void* object) { return static_cast<const receiveroutput*>(object)->GetOutput(); },
        qzmemberbase::kFlagOutput));
    type.AddMember(qzmember_Declare("Range", &receiveroutput::m_Range));
    type.AddMember(qzmember_Declare("ClampToRange", &receiveroutput::m_ClampToRange));
    type.SetCategory(2);
}

QZ_REGISTER_TYPE(receiveroutput);

void receiveroutput::Initialise()
{
    if (m_Input == nullptr)
    {
        qzsysdebug::Debug(false, "receiveroutput",
                          "WARNING: receiveroutput '%s' has no Input; it gives the centre of its Range\n", GetName());
    }
}

double receiveroutput::GetOutput() const
{
    const double lo = m_Range[0];
    const double hi = m_Range[1];
    // A channel is a bare float64 in its receiver; a plugable starts with its value, so both read alike.
    const double v = m_Input != nullptr ? *reinterpret_cast<const double*>(m_Input) : 0.0;
    const double c = ((hi - lo) * v + (lo + hi)) * 0.5;
    if (!m_ClampToRange)
    {
        return c;
    }
    // Not-a-number fails both comparisons, so it is tested first and gives the lower bound.
    if (!(c >= lo))
    {
        return lo;
    }
    return c > hi ? hi : c;
}
