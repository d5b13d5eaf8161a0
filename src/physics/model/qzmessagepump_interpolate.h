#pragma once

class qzmessagepump;

// Blends the later sample target with the earlier sample, in place: every target record with the
// interpolate bit takes a·target + (1 − a)·earlier from each earlier record of the same id (bits 0-23),
// type and at least its payload length. Positions followed by a velocity record in both pumps follow the
// cubic Hermite curve through both samples, span (s) scaling the velocities; quaternions and the
// orientation of body frames blend spherically. a is not clamped, so values outside 0..1 extrapolate.
// Both pumps may come from the network or a recording: no read passes either pump's end. Linear in both
// pumps' length; allocates only when the calling thread's scratch index of the earlier pump has to grow. Any
// thread: simulator's thread (replays) or the network step (remote models).
void qzmessagepump_Interpolate(qzmessagepump& target, double a, const qzmessagepump& earlier, double span);
