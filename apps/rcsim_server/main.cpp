#include "core/sys/qzsysdebug.h"
#include "core/threads/qzmodule.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_startup.h"
#include "server/server.h"
#include "server/server_options.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

int main(int argc, char** argv)
{
    // SIGINT and SIGTERM are taken by the main loop's wait alone: blocked here, before any thread exists, so that
    // every thread inherits the mask and the program ends in order whichever thread the signal is sent to.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);
    // The console may be a pipe: each log line shows as it is written.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    const server_options options = server_options::Read(argc, argv, std::getenv(server_options::kPasswordVariable));
    server_SetUpLog();
    qzmodule::InitAll();
    server_WriteStartLines(options);

    auto net = std::make_unique<qzsysnet>();
    if (server_Start(*net, options) < 0)
    {
        net.reset();
        qzsysnet_Shutdown();
        qzmodule::ShutdownAll();
        return 1;
    }

    int32_t previousCount = 0;
    int signalNumber = 0;
    while (signalNumber <= 0)
    {
        server_CheckVoiceServer(*net);
        server_PrintPlayerList(*net, previousCount);
        // The once-a-second pause, cut short by an ending signal.
        const timespec second{1, 0};
        signalNumber = sigtimedwait(&endSignals, nullptr, &second);
        if (signalNumber < 0 && errno != EAGAIN && errno != EINTR)
        {
            // No way to wait for the signals: the plain pause still keeps the loop at its pace.
            timespec rest = second;
            while (nanosleep(&rest, &rest) != 0 && errno == EINTR)
            {
            }
        }
    }
    qzsysdebug::Debug(false, "server", "stopping the server (signal %d)\n", signalNumber);
    server_Stop(*net);
    net.reset();
    qzsysnet_Shutdown();
    qzsysdebug::Debug(false, "server", "server stopped\n");
    qzmodule::ShutdownAll();
    return 0;
}
