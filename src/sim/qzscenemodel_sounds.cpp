/*
 * Derives the airflow noises of one aircraft from its motion and decides which of its sound
 * objects may run. Speed and distance give a pitch and a volume; the onset and loudness functions
 * are plain arithmetic on their arguments, while the two update functions read the model and act
 * on its sounds. Nothing is remembered here between calls: whether a noise must be started or only
 * updated is asked of the sound system each time.
 */
#include "sim/qzscenemodel_sounds.h"

#include "core/numerics/qzvector3d.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzsound.h"
#include "scene/models/qzscenemodel.h"
#include "system/qzsyssound.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kSilentAirspeed = 7.0;     // m/s
constexpr double kOnsetPerMetre = 0.025;    // per m/s above the silent airspeed
constexpr double kPitchPerMetre = 0.0125;   // per m/s of airspeed
constexpr double kAudibleDistance = 157.0;  // m
constexpr double kReachFactor = 0.33;       // per m of reach
constexpr double kSecondNoiseFloor = 0.001; // the second noise stops at or below this level

double VectorLength(const qzvector3d& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Both branches pass the same values, so a noise that has just started already has its right
// place, pitch and volume.
void PlayOrUpdate(qzsyssound& sound, qzsoundinstance* instance, const qzvector3d& position, const qzvector3d& airspeed,
                  double pitch, double volume)
{
    if (sound.IsPlaying(instance))
    {
        sound.Update3D(instance, position, airspeed, pitch, volume);
    }
    else
    {
        sound.Play3D(instance, true, position, airspeed, pitch, volume);
    }
}
} // namespace

double qzscenemodel_AirflowOnset(double airspeed)
{
    // The rise spans 1 / 0.025 = 40 m/s. At 27 m/s u is 0.5 and the result is 4 * 0.25 / (3 * 0.25
    // + 1), about 0.57.
    const double u = (airspeed - kSilentAirspeed) * kOnsetPerMetre;
    if (u > 1.0)
    {
        return 1.0;
    }
    if (u < 0.0)
    {
        return 0.0;
    }
    // 4u² / (3u² + 1): flat at first, 1 at u = 1.
    return 4.0 * u * u / (3.0 * u * u + 1.0);
}

double qzscenemodel_AirflowLoudness(double airspeed, double distance, double reach)
{
    // Falls linearly with distance: 0.5 at 78.5 m. Past 157 m the quotient turns negative, which
    // the max cuts to 0.
    const double near = std::max(0.0, (kAudibleDistance - distance) / kAudibleDistance);
    // A reach of 1 m gives 0.33. With the two examples above, the loudness is 0.5 * 0.57 * 0.33,
    // about 0.09.
    const double size = std::min(1.0, std::max(0.0, kReachFactor * reach));
    return std::min(1.0, near * qzscenemodel_AirflowOnset(airspeed) * size);
}

void qzscenemodel_UpdateAirflowSound(qzscenemodel& model, const qzvector3d& listener, bool silent)
{
    qzsyssound* sound = qzsyssound::GetCurrent();
    if (sound == nullptr || model.model == nullptr)
    {
        return;
    }
    qzsoundinstance* first = model.model->GetGliderSound(0);
    qzsoundinstance* second = model.model->GetGliderSound(1);
    if (first == nullptr || second == nullptr)
    {
        return;
    }
    if (silent)
    {
        sound->Stop(first);
        sound->Stop(second);
        return;
    }
    const qzvector3d& position = model.state.position;
    // The sum counts as the velocity relative to the air, so the wind term must carry the opposite
    // sign to the wind.
    const qzvector3d airspeed{model.state.velocity.x + model.wind_term.x, model.state.velocity.y + model.wind_term.y,
                              model.state.velocity.z + model.wind_term.z};
    const double speed = VectorLength(airspeed);
    const double distance =
        VectorLength(qzvector3d{position.x - listener.x, position.y - listener.y, position.z - listener.z});
    // Pitch has no upper limit here: 1.0 at rest, 1.5 at 40 m/s.
    const double pitch = 1.0 + kPitchPerMetre * speed;
    const double volume = qzscenemodel_AirflowLoudness(speed, distance, model.radius);
    PlayOrUpdate(*sound, first, position, airspeed, pitch, volume);
    const double noise = model.state.kind19_value;
    if (noise <= kSecondNoiseFloor)
    {
        sound->Stop(second);
        return;
    }
    // The noise value scales the shared volume, so the second noise also fades with distance and
    // low airspeed.
    PlayOrUpdate(*sound, second, position, airspeed, pitch, noise * volume);
}

void qzscenemodel_UpdateSoundObjects(qzscenemodel& model, bool varioAllowed, bool silent, double frameStamp,
                                     double varioVolume)
{
    if (model.model == nullptr)
    {
        return;
    }
    const bool launchAid = model.winch_attached != 0 || model.tow_attached != 0 || model.launcher_attached != 0;
    const bool varioPlays = varioAllowed && !launchAid && model.state.status == qzscenemodel_state::kStatusNormal;
    for (qzsound* sound : model.model->GetSounds())
    {
        if (sound == nullptr)
        {
            continue;
        }
        if (silent)
        {
            sound->Stop();
            continue;
        }
        if (!sound->IsVario())
        {
            sound->Update();
            continue;
        }
        // Stamp and volume are set before Update so that it can work with this frame's values.
        sound->SetFrameStamp(frameStamp);
        sound->SetVarioVolume(varioVolume);
        if (varioPlays)
        {
            sound->Update();
        }
        else
        {
            sound->Stop();
        }
    }
}
