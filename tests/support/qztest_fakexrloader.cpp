// A stand-in OpenXR loader with a scripted runtime behind it, built as a module the platform opens in place of
// libopenxr_loader.so.1. It is written against the Khronos headers, so the program's own declarations of the
// structures it receives are checked against the registry's. Tests only; render thread, context current.
#define XR_USE_PLATFORM_XLIB
#define XR_USE_GRAPHICS_API_OPENGL
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_Journal;
std::vector<std::string> g_Paths{""}; // a path is its index; 0 is none
std::vector<GLuint> g_Images;
bool g_ReadySent = false;
int g_Instance = 0;
int g_Session = 0;
int g_Space = 0;
int g_Swapchain[2] = {0, 0};
int g_ActionSet = 0;
int g_Actions[32] = {};
int g_ActionCount = 0;

void Note(const std::string& text)
{
    g_Journal.push_back(text);
}

XrResult FakeCreateInstance(const XrInstanceCreateInfo* info, XrInstance* instance)
{
    std::string extensions;
    for (uint32_t i = 0; i < info->enabledExtensionCount; ++i)
    {
        extensions += std::string(" ") + info->enabledExtensionNames[i];
    }
    Note(std::string("xrCreateInstance ") + info->applicationInfo.applicationName + extensions);
    *instance = reinterpret_cast<XrInstance>(&g_Instance);
    return XR_SUCCESS;
}

XrResult FakeDestroyInstance(XrInstance)
{
    Note("xrDestroyInstance");
    return XR_SUCCESS;
}

XrResult FakeResultToString(XrInstance, XrResult value, char buffer[XR_MAX_RESULT_STRING_SIZE])
{
    std::snprintf(buffer, XR_MAX_RESULT_STRING_SIZE, "FAKE_RESULT_%d", int(value));
    return XR_SUCCESS;
}

XrResult FakeGetSystem(XrInstance, const XrSystemGetInfo* info, XrSystemId* system)
{
    Note("xrGetSystem " + std::to_string(int(info->formFactor)));
    *system = 7;
    return XR_SUCCESS;
}

XrResult FakeGetSystemProperties(XrInstance, XrSystemId, XrSystemProperties* properties)
{
    std::snprintf(properties->systemName, sizeof(properties->systemName), "fake headset");
    return XR_SUCCESS;
}

XrResult FakeEnumerateViews(XrInstance, XrSystemId, XrViewConfigurationType type, uint32_t capacity, uint32_t* count,
                            XrViewConfigurationView* views)
{
    Note("xrEnumerateViewConfigurationViews " + std::to_string(int(type)));
    *count = 2;
    for (uint32_t i = 0; i < capacity && i < 2; ++i)
    {
        views[i].recommendedImageRectWidth = 64;
        views[i].recommendedImageRectHeight = 48;
    }
    return XR_SUCCESS;
}

XrResult FakeGraphicsRequirements(XrInstance, XrSystemId, XrGraphicsRequirementsOpenGLKHR* requirements)
{
    Note("xrGetOpenGLGraphicsRequirementsKHR");
    requirements->minApiVersionSupported = XR_MAKE_VERSION(3, 3, 0);
    requirements->maxApiVersionSupported = XR_MAKE_VERSION(4, 6, 0);
    return XR_SUCCESS;
}

XrResult FakeCreateSession(XrInstance, const XrSessionCreateInfo* info, XrSession* session)
{
    const auto* binding = static_cast<const XrGraphicsBindingOpenGLXlibKHR*>(info->next);
    const bool bound = binding != nullptr && binding->type == XR_TYPE_GRAPHICS_BINDING_OPENGL_XLIB_KHR &&
                       binding->xDisplay != nullptr && binding->glxContext == glXGetCurrentContext() &&
                       binding->glxDrawable == glXGetCurrentDrawable();
    Note(std::string("xrCreateSession system=") + std::to_string(info->systemId) + (bound ? " glx" : " unbound"));
    *session = reinterpret_cast<XrSession>(&g_Session);
    return bound ? XR_SUCCESS : XR_ERROR_GRAPHICS_DEVICE_INVALID;
}

XrResult FakeDestroySession(XrSession)
{
    Note("xrDestroySession");
    return XR_SUCCESS;
}

XrResult FakeCreateReferenceSpace(XrSession, const XrReferenceSpaceCreateInfo* info, XrSpace* space)
{
    char text[96];
    std::snprintf(text, sizeof(text), "xrCreateReferenceSpace %d %.2f %.2f", int(info->referenceSpaceType),
                  double(info->poseInReferenceSpace.position.x), double(info->poseInReferenceSpace.orientation.w));
    Note(text);
    *space = reinterpret_cast<XrSpace>(&g_Space);
    return XR_SUCCESS;
}

XrResult FakeDestroySpace(XrSpace)
{
    return XR_SUCCESS;
}

XrResult FakeEnumerateFormats(XrSession, uint32_t capacity, uint32_t* count, int64_t* formats)
{
    *count = 2;
    if (capacity >= 2)
    {
        formats[0] = 0x8C43; // sRGB first, as runtimes list it
        formats[1] = 0x8058;
    }
    return XR_SUCCESS;
}

XrResult FakeCreateSwapchain(XrSession, const XrSwapchainCreateInfo* info, XrSwapchain* chain)
{
    const int eye = g_Swapchain[0] == 0 ? 0 : 1;
    g_Swapchain[eye] = eye + 1;
    Note("xrCreateSwapchain " + std::to_string(info->width) + "x" + std::to_string(info->height) +
         " format=" + std::to_string(info->format) + " samples=" + std::to_string(info->sampleCount));
    *chain = reinterpret_cast<XrSwapchain>(&g_Swapchain[eye]);
    return XR_SUCCESS;
}

XrResult FakeDestroySwapchain(XrSwapchain)
{
    return XR_SUCCESS;
}

XrResult FakeEnumerateImages(XrSwapchain chain, uint32_t capacity, uint32_t* count, XrSwapchainImageBaseHeader* images)
{
    *count = 3;
    if (capacity < 3)
    {
        return XR_SUCCESS;
    }
    auto* gl = reinterpret_cast<XrSwapchainImageOpenGLKHR*>(images);
    const int eye = *reinterpret_cast<int*>(chain) - 1;
    for (uint32_t i = 0; i < 3; ++i)
    {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 48, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        gl[i].image = name;
        g_Images.push_back(name);
        (void)eye;
    }
    return XR_SUCCESS;
}

XrResult FakePollEvent(XrInstance, XrEventDataBuffer* buffer)
{
    if (g_ReadySent)
    {
        return XR_EVENT_UNAVAILABLE;
    }
    g_ReadySent = true;
    auto* changed = reinterpret_cast<XrEventDataSessionStateChanged*>(buffer);
    changed->type = XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED;
    changed->session = reinterpret_cast<XrSession>(&g_Session);
    changed->state = XR_SESSION_STATE_READY;
    return XR_SUCCESS;
}

XrResult FakeBeginSession(XrSession, const XrSessionBeginInfo* info)
{
    Note("xrBeginSession " + std::to_string(int(info->primaryViewConfigurationType)));
    return XR_SUCCESS;
}

XrResult FakeEndSession(XrSession)
{
    Note("xrEndSession");
    return XR_SUCCESS;
}

XrResult FakeWaitFrame(XrSession, const XrFrameWaitInfo*, XrFrameState* state)
{
    Note("xrWaitFrame");
    state->predictedDisplayTime = 4242;
    state->shouldRender = XR_TRUE;
    return XR_SUCCESS;
}

XrResult FakeBeginFrame(XrSession, const XrFrameBeginInfo*)
{
    Note("xrBeginFrame");
    return XR_SUCCESS;
}

XrResult FakeLocateViews(XrSession, const XrViewLocateInfo* info, XrViewState* state, uint32_t capacity,
                         uint32_t* count, XrView* views)
{
    Note("xrLocateViews " + std::to_string(info->displayTime));
    *count = 2;
    state->viewStateFlags = 0xF;
    for (uint32_t i = 0; i < capacity && i < 2; ++i)
    {
        views[i].pose.orientation = {0.0f, 0.0f, 0.0f, 1.0f};
        views[i].pose.position = {i == 0 ? -0.03f : 0.03f, 1.5f, 0.0f};
        views[i].fov = {-0.8f, 0.7f, 0.75f, -0.85f};
    }
    return XR_SUCCESS;
}

XrResult FakeAcquireImage(XrSwapchain, const XrSwapchainImageAcquireInfo*, uint32_t* index)
{
    Note("xrAcquireSwapchainImage");
    *index = 2;
    return XR_SUCCESS;
}

XrResult FakeWaitImage(XrSwapchain, const XrSwapchainImageWaitInfo*)
{
    return XR_SUCCESS;
}

XrResult FakeReleaseImage(XrSwapchain, const XrSwapchainImageReleaseInfo*)
{
    Note("xrReleaseSwapchainImage");
    return XR_SUCCESS;
}

XrResult FakeEndFrame(XrSession, const XrFrameEndInfo* info)
{
    std::string text =
        "xrEndFrame " + std::to_string(info->displayTime) + " layers=" + std::to_string(info->layerCount);
    if (info->layerCount == 1)
    {
        const auto* layer = reinterpret_cast<const XrCompositionLayerProjection*>(info->layers[0]);
        text += " views=" + std::to_string(layer->viewCount);
        for (uint32_t i = 0; i < layer->viewCount; ++i)
        {
            char view[96];
            std::snprintf(view, sizeof(view), " (%dx%d %.2f %.2f)", layer->views[i].subImage.imageRect.extent.width,
                          layer->views[i].subImage.imageRect.extent.height, double(layer->views[i].fov.angleLeft),
                          double(layer->views[i].pose.position.x));
            text += view;
        }
    }
    Note(text);
    return XR_SUCCESS;
}

XrResult FakeStringToPath(XrInstance, const char* text, XrPath* path)
{
    g_Paths.push_back(text);
    *path = g_Paths.size() - 1;
    return XR_SUCCESS;
}

XrResult FakePathToString(XrInstance, XrPath path, uint32_t capacity, uint32_t* count, char* buffer)
{
    const std::string& text = path < g_Paths.size() ? g_Paths[path] : g_Paths[0];
    *count = uint32_t(text.size() + 1);
    if (capacity >= *count)
    {
        std::memcpy(buffer, text.c_str(), text.size() + 1);
    }
    return XR_SUCCESS;
}

XrResult FakeCreateActionSet(XrInstance, const XrActionSetCreateInfo* info, XrActionSet* set)
{
    Note(std::string("xrCreateActionSet ") + info->actionSetName);
    *set = reinterpret_cast<XrActionSet>(&g_ActionSet);
    return XR_SUCCESS;
}

XrResult FakeCreateAction(XrActionSet, const XrActionCreateInfo* info, XrAction* action)
{
    g_Actions[g_ActionCount] = int(info->actionType);
    *action = reinterpret_cast<XrAction>(&g_Actions[g_ActionCount]);
    ++g_ActionCount;
    Note(std::string("xrCreateAction ") + info->actionName + " " + std::to_string(int(info->actionType)) + " " +
         std::to_string(info->countSubactionPaths));
    return XR_SUCCESS;
}

XrResult FakeSuggest(XrInstance, const XrInteractionProfileSuggestedBinding* info)
{
    Note("xrSuggestInteractionProfileBindings " + g_Paths[info->interactionProfile] + " " +
         std::to_string(info->countSuggestedBindings));
    return XR_SUCCESS;
}

XrResult FakeAttach(XrSession, const XrSessionActionSetsAttachInfo* info)
{
    Note("xrAttachSessionActionSets " + std::to_string(info->countActionSets));
    return XR_SUCCESS;
}

XrResult FakeCreateActionSpace(XrSession, const XrActionSpaceCreateInfo* info, XrSpace* space)
{
    Note("xrCreateActionSpace " + g_Paths[info->subactionPath]);
    *space = reinterpret_cast<XrSpace>(&g_Space);
    return XR_SUCCESS;
}

XrResult FakeSync(XrSession, const XrActionsSyncInfo*)
{
    Note("xrSyncActions");
    return XR_SUCCESS;
}

// The right hand's trigger is three quarters in; everything else rests.
XrResult FakeStateFloat(XrSession, const XrActionStateGetInfo* info, XrActionStateFloat* state)
{
    const bool trigger = info->action == reinterpret_cast<XrAction>(&g_Actions[1]);
    const bool right = g_Paths[info->subactionPath] == "/user/hand/right";
    state->isActive = XR_TRUE;
    state->currentState = trigger && right ? 0.75f : 0.0f;
    return XR_SUCCESS;
}

XrResult FakeStateBoolean(XrSession, const XrActionStateGetInfo*, XrActionStateBoolean* state)
{
    state->isActive = XR_TRUE;
    state->currentState = XR_FALSE;
    return XR_SUCCESS;
}

XrResult FakeStateVector(XrSession, const XrActionStateGetInfo*, XrActionStateVector2f* state)
{
    state->isActive = XR_TRUE;
    state->currentState = {0.0f, 0.9f};
    return XR_SUCCESS;
}

XrResult FakeLocateSpace(XrSpace, XrSpace, XrTime, XrSpaceLocation* location)
{
    location->locationFlags = 0xF;
    location->pose.orientation = {0.0f, 0.0f, 0.0f, 1.0f};
    location->pose.position = {0.2f, 1.0f, -0.3f};
    return XR_SUCCESS;
}

XrResult FakeCurrentProfile(XrSession, XrPath, XrInteractionProfileState* state)
{
    XrPath path = 0;
    FakeStringToPath(nullptr, "/interaction_profiles/khr/simple_controller", &path);
    state->interactionProfile = path;
    return XR_SUCCESS;
}

XrResult FakeApplyHaptic(XrSession, const XrHapticActionInfo* info, const XrHapticBaseHeader* header)
{
    const auto* vibration = reinterpret_cast<const XrHapticVibration*>(header);
    char text[128];
    std::snprintf(text, sizeof(text), "xrApplyHapticFeedback %s %lld %.2f", g_Paths[info->subactionPath].c_str(),
                  static_cast<long long>(vibration->duration), double(vibration->amplitude));
    Note(text);
    return XR_SUCCESS;
}

XrResult FakeStopHaptic(XrSession, const XrHapticActionInfo*)
{
    Note("xrStopHapticFeedback");
    return XR_SUCCESS;
}

struct fake_function
{
    const char* name;
    PFN_xrVoidFunction function;
};

#define QZ_FAKE(name, function)                                                                                        \
    {                                                                                                                  \
        name, reinterpret_cast<PFN_xrVoidFunction>(&function)                                                          \
    }
const fake_function kFakeFunctions[] = {
    QZ_FAKE("xrCreateInstance", FakeCreateInstance),
    QZ_FAKE("xrDestroyInstance", FakeDestroyInstance),
    QZ_FAKE("xrResultToString", FakeResultToString),
    QZ_FAKE("xrGetSystem", FakeGetSystem),
    QZ_FAKE("xrGetSystemProperties", FakeGetSystemProperties),
    QZ_FAKE("xrEnumerateViewConfigurationViews", FakeEnumerateViews),
    QZ_FAKE("xrGetOpenGLGraphicsRequirementsKHR", FakeGraphicsRequirements),
    QZ_FAKE("xrCreateSession", FakeCreateSession),
    QZ_FAKE("xrDestroySession", FakeDestroySession),
    QZ_FAKE("xrCreateReferenceSpace", FakeCreateReferenceSpace),
    QZ_FAKE("xrDestroySpace", FakeDestroySpace),
    QZ_FAKE("xrEnumerateSwapchainFormats", FakeEnumerateFormats),
    QZ_FAKE("xrCreateSwapchain", FakeCreateSwapchain),
    QZ_FAKE("xrDestroySwapchain", FakeDestroySwapchain),
    QZ_FAKE("xrEnumerateSwapchainImages", FakeEnumerateImages),
    QZ_FAKE("xrPollEvent", FakePollEvent),
    QZ_FAKE("xrBeginSession", FakeBeginSession),
    QZ_FAKE("xrEndSession", FakeEndSession),
    QZ_FAKE("xrWaitFrame", FakeWaitFrame),
    QZ_FAKE("xrBeginFrame", FakeBeginFrame),
    QZ_FAKE("xrLocateViews", FakeLocateViews),
    QZ_FAKE("xrAcquireSwapchainImage", FakeAcquireImage),
    QZ_FAKE("xrWaitSwapchainImage", FakeWaitImage),
    QZ_FAKE("xrReleaseSwapchainImage", FakeReleaseImage),
    QZ_FAKE("xrEndFrame", FakeEndFrame),
    QZ_FAKE("xrStringToPath", FakeStringToPath),
    QZ_FAKE("xrPathToString", FakePathToString),
    QZ_FAKE("xrCreateActionSet", FakeCreateActionSet),
    QZ_FAKE("xrCreateAction", FakeCreateAction),
    QZ_FAKE("xrSuggestInteractionProfileBindings", FakeSuggest),
    QZ_FAKE("xrAttachSessionActionSets", FakeAttach),
    QZ_FAKE("xrCreateActionSpace", FakeCreateActionSpace),
    QZ_FAKE("xrSyncActions", FakeSync),
    QZ_FAKE("xrGetActionStateFloat", FakeStateFloat),
    QZ_FAKE("xrGetActionStateBoolean", FakeStateBoolean),
    QZ_FAKE("xrGetActionStateVector2f", FakeStateVector),
    QZ_FAKE("xrLocateSpace", FakeLocateSpace),
    QZ_FAKE("xrGetCurrentInteractionProfile", FakeCurrentProfile),
    QZ_FAKE("xrApplyHapticFeedback", FakeApplyHaptic),
    QZ_FAKE("xrStopHapticFeedback", FakeStopHaptic),
};
#undef QZ_FAKE

} // namespace

extern "C" __attribute__((visibility("default"))) XrResult xrGetInstanceProcAddr(XrInstance, const char* name,
                                                                                 PFN_xrVoidFunction* function)
{
    for (const fake_function& fake : kFakeFunctions)
    {
        if (std::strcmp(fake.name, name) == 0)
        {
            *function = fake.function;
            return XR_SUCCESS;
        }
    }
    *function = nullptr;
    return XR_ERROR_FUNCTION_UNSUPPORTED;
}

// The calls so far, one a line; and the swap-chain images the fake made, for the test to free.
extern "C" __attribute__((visibility("default"))) const char* qztest_fakexr_journal()
{
    static std::string text;
    text.clear();
    for (const std::string& line : g_Journal)
    {
        text += line + "\n";
    }
    return text.c_str();
}

extern "C" __attribute__((visibility("default"))) void qztest_fakexr_free_images()
{
    if (!g_Images.empty())
    {
        glDeleteTextures(GLsizei(g_Images.size()), g_Images.data());
    }
    g_Images.clear();
}
