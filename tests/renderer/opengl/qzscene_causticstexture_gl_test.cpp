/*
 * Checks that each of the 32 layers of the caustics texture array holds, at mip level 1, the same
 * bytes as the frame image it comes from. The array is fetched, its pending upload is run, and
 * level 1 is read back from OpenGL in one call. Each frame is then loaded again with its pixels
 * kept in memory, and its level 1 is compared with the matching layer.
 */
#include "platform/qzplatform_glcontext.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/opengl/qzrenderer_opengl_texture.h"
#include "renderer/opengl/qzwinogl_functions.h"
#include "scene/materials/qzscene_texturearray.h"
#include "scene/qzscene_materialtexturestesting.h"
#include "support/qztest_glrenderer.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturecache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

TEST(qzscene_GetCausticsTexture, DeviceLayersHoldTheirFramesAtLevelOne)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            qzscene_materialtexturestesting::workingfolder here(qzscene_materialtexturestesting::Assets());
            qztexture_ref caustics = qzscene_GetCausticsTexture();
            ASSERT_TRUE(caustics);
            // The upload has to run before renderer_object is looked at and its texture name is
            // bound.
            renderer.ProcessPendingTextures(renderer.GetSharedObject(), nullptr);
            const auto* object = dynamic_cast<const qzrenderer_opengl_texture*>(caustics->renderer_object.get());
            ASSERT_NE(object, nullptr);
            ASSERT_EQ(caustics->uploaded_width, 8u); // no level dropped at upload
            // 32 layers of 4 × 4 texels at 4 bytes make 2048 bytes; glGetTexImage writes the
            // layers of an array one after another.
            std::vector<uint8_t> level1(32 * 4 * 4 * 4, 0);
            qzgl().glBindTexture(GL_TEXTURE_2D_ARRAY, object->GetTextureName());
            qzgl().glGetTexImage(GL_TEXTURE_2D_ARRAY, 1, GL_RGBA, GL_UNSIGNED_BYTE, level1.data());
            for (int k = 0; k < 32; ++k)
            {
                SCOPED_TRACE(k);
                // Frame numbers have two digits: 7 gives texture/caustics/caustics07.
                const std::string name =
                    std::string("texture/caustics/caustics") + (k < 10 ? "0" : "") + std::to_string(k);
                const qztexture_ref frame = qztexturecache::LoadTexture(
                    qzstring_path::ConstructFromChars(name.size(), name.c_str()), qztexture_loadoptions::KeepPixels());
                ASSERT_TRUE(frame);
                ASSERT_GE(frame->pixel_data.count, 8u * 8u * 4u + 4u * 4u * 4u);
                const uint8_t* expected = frame->pixel_data.data + 8 * 8 * 4; // level 1 follows the 8 × 8 level
                // A layer takes 4 × 4 × 4 = 64 bytes, so layer 3 starts at byte 192.
                EXPECT_EQ(std::memcmp(level1.data() + k * 64, expected, 64), 0);
            }
            caustics.Release();
        });
}
