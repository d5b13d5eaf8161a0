#pragma once
class qzscenemodel;
struct qzvector3d;

// The per-frame sounds of an aircraft, run by the simulator's frame step. Free functions, because the scene
// model lies below the simulator. Render thread; nothing without a current sound system.

// The airflow noises: pitch and loudness from the airspeed (velocity plus wind term), the distance to the
// listener and the model's size; silent stops both. Only for a model with both airflow noises loaded.
void qzscenemodel_UpdateAirflowSound(qzscenemodel& model, const qzvector3d& listener, bool silent);

// The model's sound objects: silent stops every one; otherwise a vario tone is stamped with frameStamp (s), given
// the user's varioVolume (0 to 1) and plays only when varioAllowed, no launch aid (winch, tow, hand launcher) holds
// the aircraft and it has not crashed, else it is stopped; every other sound object plays. Nothing for a model
// without a loaded model.
void qzscenemodel_UpdateSoundObjects(qzscenemodel& model, bool varioAllowed, bool silent, double frameStamp,
                                     double varioVolume);

// The onset of the airflow noise over the airspeed s (m/s): 0 up to 7 m/s, 1 from 47 m/s, a smooth rise between.
double qzscenemodel_AirflowOnset(double airspeed);
// Loudness 0 to 1 for the airspeed, the distance to the listener (silent from 157 m) and the model's reach (m;
// full from about 3 m).
double qzscenemodel_AirflowLoudness(double airspeed, double distance, double reach);
