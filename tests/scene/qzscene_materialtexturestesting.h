#pragma once
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_description.h"
#include "xgl/textures/qztexture_ref.h"

#include <filesystem>
#include <string>
#include <system_error>

// Helpers of the material-texture and texture-array tests. Tests only.
namespace qzscene_materialtexturestesting
{
// Fills the shader's sampled-index flags as the back end does when it lays the program out.
inline void Describe(qzxglshader& shader)
{
    qzxglshader_description description;
    shader.DescribeInterface(description);
    description.ComputeLayout();
    shader.SetDescription(description);
}

// The process's working folder for the scope (the scene looks textures up relative to it).
class workingfolder
{
public:
    explicit workingfolder(const std::filesystem::path& folder)
    {
        std::error_code error;
        m_Previous = std::filesystem::current_path(error);
        std::filesystem::current_path(folder, error);
    }

    ~workingfolder()
    {
        std::error_code error;
        std::filesystem::current_path(m_Previous, error);
    }

    workingfolder(const workingfolder&) = delete;
    workingfolder& operator=(const workingfolder&) = delete;

private:
    std::filesystem::path m_Previous;
};

inline std::filesystem::path Assets()
{
    return std::filesystem::path(QZ_TEST_ASSETS_DIR);
}

// Copies a generated test texture file (path under the assets folder) to the destination, folders made.
inline void CopyAsset(const std::string& from, const std::filesystem::path& to)
{
    std::error_code error;
    std::filesystem::create_directories(to.parent_path(), error);
    std::filesystem::copy_file(Assets() / from, to, std::filesystem::copy_options::overwrite_existing, error);
}

inline std::string NameOf(const qztexture_ref& texture)
{
    if (!texture)
    {
        return "";
    }
    const qzstring_u8 name = texture->GetName();
    return std::string(name.GetData(), name.GetLength());
}
} // namespace qzscene_materialtexturestesting
