#pragma once
#include "core/memory/qzlist.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_commandbuffer.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_records.h"
#include "sim/gui/qzguiviewwindow.h"
#include "sim/gui/qztransmittersticks.h"
#include "xgl/geometry/qzxglscene.h"
#include "xgl/shaders/helpers/qzxglshader_radio_stick.h"
#include "xgl/shaders/helpers/qzxglshader_simple_tex0.h"
#include "xgl/textures/qztexture_ref.h"

#include <cstdint>
#include <functional>

class qzguilistbox;
class qzguipicture;
class qzscenemodel;
class qzxglgeometry;

// The transmitter window: the transmitter picture with "Use Mode:", which sets the stick mode of the pilot's
// controller for the aircraft's kind, and "Display Mode:", which only changes how the sticks are shown; both list
// the nine stick modes. Each frame the window works out the two sticks' tilts from the pilot's inputs (the
// controller's values, or the model's input table when the model is played back or flown by someone else) in the
// display mode, and renders them into an off-screen picture drawn over the transmitter. The stick mesh, its three
// textures and the GPU objects are held only while the window is open. Owned by the GUI root; render thread only.
class qzguiviewwindow_transmitter : public qzguiviewwindow
{
public:
    static constexpr double kViewHalfWidth = 512.0; // the sticks' view across the transmitter picture
    static constexpr double kCameraDistance = 1000.0;

    enum stick_texture : int32_t
    {
        kGreen = 0, // the trainer's applied commands
        kRed,       // the pilot's own inputs under the trainer
        kGray,      // no trainer
        kTextureCount
    };

    // The trainer's two input sets for a pilot, the model kind (1 airplane, 2 helicopter) and the display mode: true
    // while the pilot's trainer is on, with set A the commands it applies and set B the inputs it read from the
    // pilot. The trainer installs it; without one no trainer is ever on.
    using trainer_source =
        std::function<bool(const qzsimplayer& player, int32_t kind, int32_t mode,
                           double a[qztransmittersticks::kAxisCount], double b[qztransmittersticks::kAxisCount])>;

    explicit qzguiviewwindow_transmitter(qzsimplayer* player);
    ~qzguiviewwindow_transmitter() override;

    // The controller's stick mode for the aircraft's kind is shown when the pilot has a controller; then the shaders,
    // and the stick mesh and textures unless still loaded.
    void Open() override;
    void Close() override; // then ReleaseResources
    // Frees the stick mesh, the framebuffer, the shaders' programs and the texture references.
    void ReleaseResources();
    // Mode 0 to 8 selects it in both boxes (use first); anything else clears both.
    void ShowStickMode(int32_t mode);
    // From the use-mode box: the controller's stick mode for the model kind, then the display box follows; from the
    // display-mode box: the display mode. Both refresh the menus.
    void OnChildEvent(qzguiobject* sender) override;
    // The render step's pass: the sticks' tilts of this frame, drawn into the framebuffer "radio" (nothing without
    // pilot, aircraft, renderer, stick mesh or content).
    void RenderOffscreen() override;
    // The framebuffer's picture over the content; nothing before the first render.
    void DrawContents() override;

    // The four axis values of set A the window shows for the pilot now: false, all 0, when there is nothing to show
    // (no pilot in a slot, no aircraft in the scene).
    bool ReadAxisValues(double values[qztransmittersticks::kAxisCount]) const;
    // Both sets: trainer tells whether the trainer is on (set B stays 0 otherwise).
    bool ReadInputSets(double a[qztransmittersticks::kAxisCount], double b[qztransmittersticks::kAxisCount],
                       bool& trainer) const;

    int32_t GetDisplayMode() const { return m_DisplayMode; }

    // [0] left about x, [1] left about y, [2] right about x, [3] right about y, degrees, of the last pass.
    const double* GetStickAngles() const { return m_Angles; }

    // The same for set B (0 without trainer).
    const double* GetTrainerStickAngles() const { return m_TrainerAngles; }

    const qzrenderer_framebuffer& GetFramebuffer() const { return m_Framebuffer; }

    // The drawn part of the stick mesh; null while none is loaded.
    const qzxglgeometry* GetStick() const { return m_Stick; }

    const qztexture_ref& GetStickTexture(stick_texture which) const { return m_Textures[which]; }

    static void SetTrainerSource(trainer_source source);
    // The installed source's answer for the pilot; false, sets untouched, without one.
    static bool ReadTrainerSets(const qzsimplayer& player, int32_t kind, int32_t mode,
                                double a[qztransmittersticks::kAxisCount], double b[qztransmittersticks::kAxisCount]);

    qzguilistbox* GetUseModeBox() const { return m_UseMode; }

    qzguilistbox* GetDisplayModeBox() const { return m_DisplayModeBox; }

    // The stick mover's display mode: pilot 0's window while it is shown, else 0.
    static int32_t GetShownDisplayMode();
    // The info-window set's factory of this kind and its stick-mode refresh.
    static void Install();

private:
    // The pilot's aircraft in the current scene, or null.
    const qzscenemodel* FindAircraft() const;
    // 1 airplane, 2 helicopter, 0 neither (0 without aircraft).
    int32_t ModelKind() const;

    // The stick mesh and its meshes on the renderer, then the three textures.
    void LoadStick();
    // One stick at its pivot with its tilts, in the stick shader.
    void DrawStick(qzrenderer_state* ctx, int32_t stick, double angleX, double angleY, stick_texture texture);

    qzguipicture* m_Background = nullptr; // children
    qzguilistbox* m_UseMode = nullptr;
    qzguilistbox* m_DisplayModeBox = nullptr;
    int32_t m_DisplayMode = 0;
    double m_Angles[qztransmittersticks::kAxisCount] = {};
    double m_TrainerAngles[qztransmittersticks::kAxisCount] = {};

    qzxglscene m_StickScene;          // the loaded mesh file
    qzxglgeometry* m_Stick = nullptr; // its first part
    qztexture_ref m_Textures[kTextureCount];
    qzxglshader_simple_tex0 m_Shader;
    qzxglshader_radio_stick m_StickShader;
    qzrenderer_commandbuffer m_Commands;
    qzrenderer_framebuffer m_Framebuffer; // no object until the first render and after every release
    qzcamera m_Camera;
    qzlist<qzrenderer_vertex2> m_Quad;
};
