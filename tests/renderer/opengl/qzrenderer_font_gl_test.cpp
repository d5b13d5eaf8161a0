#include "core/qzstring_path.h"
#include "core/qzstring_u8.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/opengl/qzrenderer_opengl_texture.h"
#include "support/qztest_glrenderer.h"
#include "xgl/qzrenderer_font.h"
#include "xgl/qztexture.h"
#include "xgl/qzxglshader_folder.h"

#include <gtest/gtest.h>

#include <string>

TEST(qzrenderer_font, LoadingForDrawingMakesTheAtlasTextureAndTheShader)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl&)
        {
            const std::string folder = std::string(QZ_SOURCE_DIR) + "/data/shader_opengl/";
            qzxglshader_folder::Set(qzstring_u8::ConstructFromChars(folder.size(), folder.c_str()));
            const std::string file = std::string(QZ_SOURCE_DIR) + "/data/texture/console.tff";
            const qzstring_path path = qzstring_path::ConstructFromChars(file.size(), file.c_str());
            for (int32_t option : {0, 1})
            {
                SCOPED_TRACE(option);
                qzrenderer_font font;
                ASSERT_TRUE(font.Load(path, option));
                const qztexture* texture = font.GetTexture().Get();
                ASSERT_NE(texture, nullptr);
                EXPECT_EQ(texture->type, 0);
                EXPECT_EQ(uint32_t(texture->width), font.texture_width);
                EXPECT_EQ(uint32_t(texture->height), font.texture_height);
                EXPECT_EQ(texture->mipmapped, option == 1);
                const auto* object = dynamic_cast<const qzrenderer_opengl_texture*>(texture->renderer_object.get());
                ASSERT_NE(object, nullptr);
                EXPECT_NE(object->GetTextureName(), 0u);
                EXPECT_NE(font.GetShader().GetBoundProgramId(), qzxglshader::kNoProgram);
                ASSERT_EQ(font.GetShader().GetTextureSet().GetCount(), 1u);
                EXPECT_EQ(font.GetShader().GetTextureSet().GetBinding(0).texture, texture);
                font.Unload();
                EXPECT_TRUE(font.GetTexture().IsEmpty());
                EXPECT_EQ(font.GetShader().GetTextureSet().GetCount(), 0u);
            }
            qzxglshader_folder::Set("shader_opengl/");
        });
}
