#pragma once
#include "core/strings/qzstring_path.h"
#include "core/types/qztype.h"
#include "file/qz2file.h"
#include "support/qztest_tempfolder.h"
#include "xgl/shaders/qzshader_file.h"
#include "xgl/shaders/qzxglshader_folder.h"
#include "xgl/shaders/qzxglshader_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

// A temporary shader folder, set as the shader folder while it lives ("shader/" again after). Each one is new, so
// caches keyed by path never hold its files yet. Tests only, on the test's thread.
class qztest_shaderfolder
{
public:
    explicit qztest_shaderfolder(const std::string& stem)
        : m_Folder(stem)
    {
        qzxglshader_folder::Set(Bytes(m_Folder.GetPath().string() + "/"));
    }

    ~qztest_shaderfolder() { qzxglshader_folder::Set("shader/"); }

    qztest_shaderfolder(const qztest_shaderfolder&) = delete;
    qztest_shaderfolder& operator=(const qztest_shaderfolder&) = delete;

    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream out(m_Folder.File(name), std::ios::binary);
        out << bytes;
    }

    // The source in the property form of a shader file.
    void WriteProperty(const std::string& name, const std::string& source) const
    {
        qzshader_file file;
        file.shader_source = Bytes(source);
        qz2file writer;
        ASSERT_TRUE(writer.SaveFile(qzstring_path::ConstructFromBytes(Bytes(m_Folder.File(name))),
                                    qztyped_pointer{&qztype::Get<qzshader_file>(), &file}));
    }

    void Remove(const std::string& name) const
    {
        std::error_code ignored;
        std::filesystem::remove(m_Folder.File(name), ignored);
    }

    std::string Path(const std::string& name) const { return m_Folder.File(name); }

private:
    static qzstring_u8 Bytes(const std::string& text)
    {
        return qzstring_u8::ConstructFromChars(text.size(), text.data());
    }

    qztest_tempfolder m_Folder;
};
