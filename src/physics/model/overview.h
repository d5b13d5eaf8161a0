#pragma once
#include "physics/model/qzuniverse.h"

// The "Summary" pseudo-component the model editor shows while a model is edited: total mass, wingspan and
// centre of gravity, with CG measured back from the foremost wing leading edge. The model puts it at the front
// of its component list when an edit begins and reads it back and deletes it when the edit ends; it is never
// stepped or saved. Owned by the model during the edit; the simulator's thread.
class overview : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(overview, qzuniverse, "overview");

    static qztype& GetType() { return qztype::Get<overview>(); }

    overview();

    double GetTotalMass() const { return m_TotalMass; }

    double GetWingspan() const { return m_Wingspan; }

    double GetCG() const { return m_CG; }

    double GetCGy() const { return m_CGy; }

    double GetCGz() const { return m_CGz; }

    void SetTotalMass(double mass) { m_TotalMass = mass; }

    void SetCG(double x, double y, double z)
    {
        m_CG = x;
        m_CGy = y;
        m_CGz = z;
    }

protected:
    double m_TotalMass = 1.0; // kg
    double m_Wingspan = 1.0;  // m; shown only, the model neither fills nor reads it
    double m_CG = 0.0;        // m; airplanes: behind the foremost leading edge; helicopters: model x
    double m_CGy = 0.0;       // m, model frame
    double m_CGz = 0.0;       // m, model frame
};
