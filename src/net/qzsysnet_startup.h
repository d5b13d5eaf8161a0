#pragma once
#include "core/strings/qzstring.h"

#include <cstdint>

// Process-wide start of the network layer and the central server's address. The first successful start-up
// starts the lookup thread "central_root_server", which resolves the central server's host name (retrying each
// second) and stores its address; later start-ups change nothing. Any thread.

// 1 on success or when already started; -1 with errorText when no UDP socket can be made. An empty host name
// means no central server: no lookup runs and internet searches find nothing.
int32_t qzsysnet_Startup(const qzstring& centralHost, qzstring& errorText, int32_t centralPort = 51000);
// Stops and joins the lookup thread and forgets the start-up (program exit; tests). Not from the lookup thread.
void qzsysnet_Shutdown();

// The central server as resolved so far: false while its address is unknown (0).
bool qzsysnet_GetCentralServer(uint32_t& address, int32_t& port, qzstring* text = nullptr);
// Waits until the lookup has stored an address or seconds have passed; true when the address is known.
bool qzsysnet_WaitForCentralServer(double seconds);

// Resolves a host name to an IPv4 address (host order); false when it does not resolve. Tests replace it.
using qzsysnet_resolver = bool (*)(const char* host, uint32_t& address);
bool qzsysnet_ResolveHost(const char* host, uint32_t& address); // getaddrinfo, IPv4
void qzsysnet_SetResolver(qzsysnet_resolver resolver);          // null: qzsysnet_ResolveHost

// The dotted text of an IPv4 address in host order, most significant byte first.
qzstring qzsysnet_IpToText(uint32_t address);
