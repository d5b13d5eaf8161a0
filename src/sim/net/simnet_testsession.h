#pragma once

// The smoke test's session (RCSIM_TEST_SESSION): "host:PORT" hosts a session on that port, "join:ADDRESS:PORT"
// joins one, as pilot 0 once its aircraft is in the scene, with the player name "smoke-host" or "smoke". Anything else
// is refused with a log line. Render thread.
void simnet_SetTestSession(const char* text);

// Starts the pending test session once pilot 0's aircraft is in the scene; part of the network frame step.
void simnet_TestSessionStep();
