#pragma once
#include "extras/qz_extras_base.h"

class qzguicheckbox;
class qzsimplayer;

// The torque trainer: an aerobatic airplane is put nose-up in front of pilot 1 and the trainer autopilot helps hold
// it in a torque roll at the chosen height near the spot where it stopped drifting. Only pilot 1 is trained. Made
// once by the framework (Install registers the maker); render thread only.
class qz_flightschool_airplane : public qz_extras_base
{
public:
    qz_flightschool_airplane();

    // The Extras entry: nothing without a model for pilot 1 or when already shown; else the hover height goes back
    // to 0.5, the title names the model and the transmitter window comes up unless the pilot already shows it.
    void Open() override;
    void OnChildEvent(qzguiobject* sender) override;
    void Update(int32_t pilot, double dt) override;
    void Start() override;
    void OnTrainerHook() override;

    qzstring GetHelpTopic() const override;

    // The model nose-up (r + 5) m ahead of the pilot's camera, (1.2 h + 0.6) r + 0.5 above the ground under it.
    void PlaceModel();

    qzguicheckbox* GetAlignBox() const { return m_AlignBox; }

    // Registers the maker with the framework.
    static void Install();

private:
    qzguicheckbox* m_AlignBox = nullptr; // a GUI child
};
