#pragma once
#include "physics/model/qzsound_voices.h"

// The model sound objects' voices on the current sound system (qzsyssound::GetCurrent); nothing plays while there
// is none. The program installs one at start (qzsound_voices::SetCurrent); render thread.
class qzscene_soundvoices : public qzsound_voices
{
public:
    bool IsPlaying(qzsoundinstance* instance) override;
    void Play(qzsoundinstance* instance, bool loop, double speed, double volume) override;
    void Play3D(qzsoundinstance* instance, bool loop, const qzvector3d& position, const qzvector3d& velocity,
                double speed, double volume) override;
    void Update2D(qzsoundinstance* instance, double speed, double volume) override;
    void Update3D(qzsoundinstance* instance, const qzvector3d& position, const qzvector3d& velocity, double speed,
                  double volume) override;
    void Stop(qzsoundinstance* instance) override;
};
