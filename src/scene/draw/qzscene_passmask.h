#pragma once
#include <cstdint>

// The bits of a pass mask and the masks the frame renderer composes. Bits 0 to 7 select kind lists (by the lists'
// masks); the others switch passes on. Culling and every pass test them.
struct qzscene_passmask
{
    static constexpr uint64_t kKindLists = 0xFF;
    static constexpr uint64_t kAlphaToCoverage = 0x10; // kind list 5 and its list
    static constexpr uint64_t kDecals = 0x80;          // kind list 9 and its list
    static constexpr uint64_t kObjects = 0x400;        // opaque kind lists and the fade-out lists
    static constexpr uint64_t kBlendedObjects = 0x800;
    static constexpr uint64_t kWater = 0x1000;
    static constexpr uint64_t kWaterReflection = 0x2000;
    static constexpr uint64_t kWaterRefraction = 0x4000;
    static constexpr uint64_t kTrees = 0x8000;
    static constexpr uint64_t kShadowMaps = 0x20000; // shadow uniforms, pass index 1
    static constexpr uint64_t kPhotoSpheres = 0x80000;
    static constexpr uint64_t kSkyDome = 0x100000;
    static constexpr uint64_t kClouds = 0x200000;
    static constexpr uint64_t kStars = 0x400000;
    static constexpr uint64_t kSunBlend = 0x1000000;
    static constexpr uint64_t kLensFlareAll = 0x2000000;
    static constexpr uint64_t kPointLights = 0x4000000;
    static constexpr uint64_t kGlobalCubeSphere = 0x10000000;
    static constexpr uint64_t kDebugOverlay = 0x20000000;
    static constexpr int32_t kFirstDebugViewBit = 30; // bits 30 to 37: the overlay's debug views
    // The overlay's views, each drawn while its bit is set beside kDebugOverlay. The two photo-scenery views
    // (photo-sphere collision meshes and wireframe) draw nothing until photo spheres exist.
    static constexpr uint64_t kDebugPhotoCollision = 1ull << 30;
    static constexpr uint64_t kDebugPhotoSphereWire = 1ull << 31;
    static constexpr uint64_t kDebugWorldBoxes = 1ull << 32;
    static constexpr uint64_t kDebugCollisionMeshes = 1ull << 33;
    static constexpr uint64_t kDebugContactPoints = 1ull << 35;
    static constexpr uint64_t kDebugPhysicsLines = 1ull << 37;

    // clang-format off
    static constexpr uint64_t kMainView = 0x57afcff;          // view or VR eye of a 3D scenery
    static constexpr uint64_t kMainViewPhoto = 0x50a0cff;     // view or VR eye of a photo scenery
    static constexpr uint64_t kModelsScreenshot = 0x20c20;    // the models alone (replaces the mask)
    static constexpr uint64_t kCubeMapFace = 0x385c99;
    static constexpr uint64_t kWaterReflectionPass = 0x429;   // pass index 3
    static constexpr uint64_t kWaterRefractionPass = 0x20439; // pass index 4
    // clang-format on
};
