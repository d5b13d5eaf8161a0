#pragma once
#include "core/memory/qzlist.h"
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class qzmessage_names;

// A servo whose commanded position comes from a piecewise-linear table of its input and follows it at
// the servo rate of servoclassic. The table is read only after Initialise, which fixes how many points
// are in use. Owned by its model; compute thread during the step, the simulator's thread for messages.
class servolinear : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(servolinear, qzuniverse, "servolinear");

    servolinear();
    ~servolinear() override = default;

    void DescribeStates(int32_t* kinds) override;
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    void Initialise() override;
    void WriteMessages(qzmessagepump& pump) override;
    void RegisterMessages(qzmodel& model) override;

    // The id of "<Name>.Output" from the model's message-name table.
    void RegisterMessageNames(qzmessage_names& names);

    // The table's value at input u; 0 without points.
    double GetTarget(double u) const;

    double GetTarget() const { return GetTarget(m_Input.Get()); }

    double GetPosition() const { return m_Position; }

    uint32_t GetPointCount() const { return m_PointCount; }

    // The model editor's curve: it writes both lists to the new count together.
    void SetPointCount(uint32_t count) { m_PointCount = count; }

private:
    qzgetinput<double> m_Input;      // command u
    double m_OutputSpeed = 50.0;     // S, travel per second at a unit error
    double m_Position = 0.0;         // x; the continuous state
    qzlist<double> m_InputPosition;  // X, abscissae, ascending
    qzlist<double> m_OutputPosition; // Y, ordinates
    uint32_t m_PointCount = 0;       // n, the smaller list count, set by Initialise
    int32_t m_MessageID = 0;         // "<Name>.Output"
};
