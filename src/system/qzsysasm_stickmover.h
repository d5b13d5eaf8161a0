#pragma once
#include "core/strings/qzstring.h"
#include "core/threads/qzsysthread.h"
#include "platform/qzplatform_serialport.h"

#include <cstdint>
#include <mutex>

// A stick mover on a serial port: it moves a transmitter's four sticks to the positions it is sent. Found
// and owned by the front end; SetPositions comes from the render thread, the writer thread sends the latest
// positions every 10 ms from the first SetPositions on.
class qzsysasm_stickmover
{
public:
    static constexpr uint64_t kMessageSize = 14;

    qzsysasm_stickmover() = default;
    qzsysasm_stickmover(const qzsysasm_stickmover&) = delete;
    qzsysasm_stickmover& operator=(const qzsysasm_stickmover&) = delete;
    ~qzsysasm_stickmover(); // stops the writer, then closes the port

    // The first port that answers the probe, with its writer running after the test pattern; null when none.
    static qzsysasm_stickmover* Find();

    bool Open(const qzstring& portName); // logged when it fails
    bool Probe();                        // any answer counts
    void StartWriter();
    // Channels 1 to 4, −1…1 with 0 centred.
    void SetPositions(double channel1, double channel2, double channel3, double channel4);

    static void BuildPositionMessage(const double (&positions)[4], const double (&further)[4],
                                     uint8_t (&message)[kMessageSize]);
    bool SendPositions(const double (&positions)[4], const double (&further)[4]);

    const qzstring& GetPortPath() const { return m_PortPath; }

private:
    void WriterThread();

    qzstring m_PortPath;
    qzplatform_serialport m_Port;
    std::mutex m_Mutex;         // guards the values below
    double m_Positions[4] = {}; // −1…1
    double m_Further[4] = {};   // sent as percentages; always 0
    bool m_Send = false;        // set by the first SetPositions
    qzsysthread m_Writer;       // its stop flag is the stop flag
};
