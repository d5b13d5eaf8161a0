#pragma once
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class qzmessage_names;

// A servo whose commanded position is a cubic of its input and whose position follows the command at
// the servo rate 100·S·e / (1 + 99·|e|): a first-order lag of 1/(100·S) for small errors, about S per
// second for large ones. Owned by its model; compute thread during the step, the simulator's thread for
// messages.
class servoclassic : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(servoclassic, qzuniverse, "servoclassic");

    servoclassic();
    ~servoclassic() override = default;

    void DescribeStates(int32_t* kinds) override;
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    void WriteMessages(qzmessagepump& pump) override;
    void RegisterMessages(qzmodel& model) override;

    // The id of "<Name>.Output" from the model's message-name table.
    void RegisterMessageNames(qzmessage_names& names);

    // The rate of a servo with rate parameter speed at error = target − position, per second.
    static double GetRate(double speed, double error);

    double GetTarget() const; // the cubic of the input

    double GetPosition() const { return m_Position; }

private:
    qzgetinput<double> m_Input; // command u
    double m_Speed = 50.0;      // S, travel per second at a unit error
    double m_Position = 0.0;    // x; the continuous state
    double m_P0 = 0.0;
    double m_P1 = 1.0;
    double m_P2 = 0.0;
    double m_P3 = 0.0;
    int32_t m_MessageID = 0; // "<Name>.Output"
};
