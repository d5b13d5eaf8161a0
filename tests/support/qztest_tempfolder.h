#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

// A fresh folder under the system's temporary folder, removed with its content on destruction, and the
// byte-file and reference-script chores of the file tests. Tests only.
class qztest_tempfolder
{
public:
    explicit qztest_tempfolder(const std::string& stem)
    {
        static int serial = 0;
        m_Path = std::filesystem::temp_directory_path() /
                 (stem + "_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
        std::filesystem::create_directories(m_Path, ignored);
    }

    ~qztest_tempfolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }

    qztest_tempfolder(const qztest_tempfolder&) = delete;
    qztest_tempfolder& operator=(const qztest_tempfolder&) = delete;

    const std::filesystem::path& GetPath() const { return m_Path; }

    std::string File(const std::string& name) const { return (m_Path / name).string(); }

    static void Write(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    static std::vector<uint8_t> Read(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // Runs a program of the build with the arguments (quoted by the caller) through the shell, its standard error
    // kept in this folder; the exit status, and that standard error in errors.
    int RunProgram(const std::string& program, const std::string& arguments, std::string& errors) const
    {
        const std::string stderrPath = File("stderr.txt");
        const std::string command = "'" + program + "' " + arguments + " 2> '" + stderrPath + "'";
        const int status = std::system(command.c_str());
        const std::vector<uint8_t> bytes = Read(stderrPath);
        errors.assign(bytes.begin(), bytes.end());
        return status;
    }

    static bool HavePython() { return std::system("python3 --version > /dev/null 2>&1") == 0; }

    // Runs tests/reference/<script> with the arguments (each quoted); true on exit status 0.
    static bool RunReference(const std::string& script, const std::vector<std::string>& arguments,
                             const std::string& stdoutPath = "")
    {
        const std::filesystem::path folder = std::filesystem::path(QZ_SOURCE_DIR) / "tests" / "reference";
        std::string command = "python3 '" + (folder / script).string() + "'";
        for (const std::string& argument : arguments)
        {
            command += " '" + argument + "'";
        }
        if (!stdoutPath.empty())
        {
            command += " > '" + stdoutPath + "'";
        }
        return std::system(command.c_str()) == 0;
    }

private:
    std::filesystem::path m_Path;
};
