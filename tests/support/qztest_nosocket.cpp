// Preloaded into a program under test so that it cannot make any socket, as on a system without networking.
#include <sys/socket.h>

#include <cerrno>

extern "C" int socket(int, int, int)
{
    errno = EAFNOSUPPORT;
    return -1;
}
