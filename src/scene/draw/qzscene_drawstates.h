#pragma once
#include "renderer/qzrenderer_records.h"

#include <cstdint>

// A draw state from its ten bytes in record order: blend, alpha to coverage, source/destination colour and alpha
// factors, cull mode, depth test off, depth writes off, depth function.
constexpr qzrenderer_pipelinestate qzscene_MakeDrawState(uint8_t blend, uint8_t alphaToCoverage, uint8_t sourceColor,
                                                         uint8_t destinationColor, uint8_t sourceAlpha,
                                                         uint8_t destinationAlpha, uint8_t cullMode,
                                                         uint8_t noDepthTest, uint8_t noDepthWrite,
                                                         uint8_t depthFunction)
{
    qzrenderer_pipelinestate state;
    state.blend.blend_enabled = blend;
    state.blend.alpha_to_coverage = alphaToCoverage;
    state.blend.source_color = sourceColor;
    state.blend.destination_color = destinationColor;
    state.blend.source_alpha = sourceAlpha;
    state.blend.destination_alpha = destinationAlpha;
    state.cull_mode = cullMode;
    state.depth_test_disabled = noDepthTest;
    state.depth_write_disabled = noDepthWrite;
    state.depth_function = depthFunction;
    return state;
}

// The draw states of the object passes. Blended lists blend by source alpha and keep the destination's alpha;
// the shadow depth pass (pass index 2) draws every list as opaque, since only depth counts there.
struct qzscene_drawstates
{
    // clang-format off
    static constexpr qzrenderer_pipelinestate kOpaque       = qzscene_MakeDrawState(0, 0, 1, 0, 1, 0, 2, 0, 0, 0);
    static constexpr qzrenderer_pipelinestate kDecal        = qzscene_MakeDrawState(1, 0, 4, 7, 1, 0, 2, 0, 1, 0);
    static constexpr qzrenderer_pipelinestate kFadeout      = qzscene_MakeDrawState(1, 0, 4, 7, 1, 0, 2, 0, 0, 0);
    static constexpr qzrenderer_pipelinestate kAtcDepth     = qzscene_MakeDrawState(0, 0, 1, 0, 1, 0, 0, 0, 0, 0);
    static constexpr qzrenderer_pipelinestate kAtc          = qzscene_MakeDrawState(0, 1, 4, 7, 1, 0, 0, 0, 0, 0);
    static constexpr qzrenderer_pipelinestate kBlended      = qzscene_MakeDrawState(1, 0, 4, 7, 1, 0, 2, 0, 1, 0);
    static constexpr qzrenderer_pipelinestate kBlendedDepth = kOpaque; // depth pass and the depth-only repeat

    // clang-format on

    static const qzrenderer_pipelinestate& Fadeout(int32_t passIndex) { return passIndex == 2 ? kOpaque : kFadeout; }

    static const qzrenderer_pipelinestate& Atc(int32_t passIndex) { return passIndex == 2 ? kAtcDepth : kAtc; }
};
