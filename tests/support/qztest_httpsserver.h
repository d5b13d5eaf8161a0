/*
 * Runs a local HTTPS server as a child process and talks to it through files in a temporary
 * folder. The constructor makes the certificates, writes a first scenario, starts the server and
 * waits for its port list. Afterwards the test writes scenarios and the gate file, and reads back
 * the numbered request files. Check IsReady before anything else, since a failed start leaves the
 * object without its ports.
 */
#pragma once
#include "support/qztest_tempfolder.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

// Test certificates made with openssl at test time: a test CA with a server certificate for 127.0.0.1 and
// localhost, an untrusted CA with a certificate for the same names, and the test CA's certificate for another
// host name. Then the loopback server (tests/support/https_server.py), one port for each certificate, stopped on
// destruction. Tests only, on the test's thread.
class qztest_httpsserver
{
public:
    explicit qztest_httpsserver(const std::string& stem)
        : m_Folder(stem)
    {
        const std::string folder = m_Folder.GetPath().string();
        // Three shell functions do the work: key makes a private key and a signing request, ca a
        // self-signed certificate, sign a certificate from a request. For example, "sign server ca
        // local.ext" signs server.csr with ca.pem and ca.key into server.pem, with the names
        // listed in local.ext. The steps are chained with &&, so the first failure gives the whole
        // script a non-zero status.
        const std::string script =
            "cd '" + folder +
            "' && key() { openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout $1.key "
            "-out $1.csr -subj \"/CN=$2\"; } "
            "&& ca() { openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout $1.key "
            "-out $1.pem -days 2 -subj \"/CN=$2\"; } "
            "&& sign() { openssl x509 -req -in $1.csr -CA $2.pem -CAkey $2.key -CAcreateserial -out $1.pem -days 2 "
            "-extfile $3; } "
            "&& printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\n' > local.ext "
            "&& printf 'subjectAltName=DNS:other.example\\n' > other.ext "
            "&& ca ca 'rcsim test CA' && ca rogue 'rcsim rogue CA' "
            "&& key server localhost && sign server ca local.ext "
            "&& key stranger localhost && sign stranger rogue local.ext "
            "&& key other other.example && sign other ca other.ext";
        // The parentheses make the redirection cover the whole chain and not just its last
        // command.
        m_Ready = std::system(("(" + script + ") > /dev/null 2>&1").c_str()) == 0;
        if (!m_Ready)
        {
            return;
        }
        // Written before the fork, so the server finds a scenario from its start.
        WriteScenario(R"({"status": 200})");
        m_Server = fork();
        if (m_Server == 0)
        {
            const std::string server = folder + "/server.pem," + folder + "/server.key";
            const std::string stranger = folder + "/stranger.pem," + folder + "/stranger.key";
            const std::string other = folder + "/other.pem," + folder + "/other.key";
            // Each certificate goes over as name=certificate,key; the names come back as the keys
            // of the port list.
            execlp("python3", "python3", QZ_SOURCE_DIR "/tests/support/https_server.py", folder.c_str(),
                   ("server=" + server).c_str(), ("stranger=" + stranger).c_str(), ("other=" + other).c_str(),
                   static_cast<char*>(nullptr));
            // Reached only if python3 could not be started. _exit ends the child without running
            // the exit handlers or flushing the buffers it copied from the test process.
            _exit(127);
        }
        // The server writes its ports once every socket listens.
        const std::string portsFile = folder + "/ports.json";
        // Waits at most 600 × 50 ms = 30 s. If the file never appears, the text below is empty, no
        // port is found and IsReady returns false.
        for (int i = 0; i < 600 && !std::filesystem::exists(portsFile); ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::ifstream ports(portsFile);
        const std::string text((std::istreambuf_iterator<char>(ports)), std::istreambuf_iterator<char>());
        // Matches a quoted name, a colon, one space and a number: "server": 40001 becomes
        // m_Ports["server"] = 40001.
        const std::regex entry("\"(\\w+)\": (\\d+)");
        for (std::sregex_iterator it(text.begin(), text.end(), entry), end; it != end; ++it)
        {
            m_Ports[(*it)[1]] = uint16_t(std::stoi((*it)[2]));
        }
        m_Ready = m_Ports.size() == 3;
    }

    // Waiting after the signal reaps the child and makes sure it has ended before m_Folder is
    // destroyed. The test for a positive id matters: m_Server is -1 when no server was started,
    // and kill with -1 would signal every process the user may signal.
    ~qztest_httpsserver()
    {
        if (m_Server > 0)
        {
            kill(m_Server, SIGTERM);
            waitpid(m_Server, nullptr, 0);
        }
    }

    qztest_httpsserver(const qztest_httpsserver&) = delete;
    qztest_httpsserver& operator=(const qztest_httpsserver&) = delete;

    bool IsReady() const { return m_Ready; }

    // Throws std::out_of_range for a name without a port, as after a failed start.
    uint16_t Port(const std::string& name) const { return m_Ports.at(name); }

    std::string CaFile() const { return m_Folder.File("ca.pem"); }

    // The text goes to a second file that is then renamed over the old one, so a reader sees
    // either the old scenario or the new one, never half of it.
    void WriteScenario(const std::string& json) const
    {
        const std::string path = m_Folder.File("scenario.json");
        qztest_tempfolder::Write(path + ".tmp", std::vector<uint8_t>(json.begin(), json.end()));
        std::filesystem::rename(path + ".tmp", path);
    }

    // Requests recorded so far.
    int RequestCount() const
    {
        // Requests are numbered from 0 without gaps: with files 0, 1 and 2 present the count is 3,
        // and Head takes 0 to 2.
        int count = 0;
        while (std::filesystem::exists(m_Folder.File("request-" + std::to_string(count) + ".head")))
        {
            ++count;
        }
        return count;
    }

    std::string Head(int index) const
    {
        const std::vector<uint8_t> bytes =
            qztest_tempfolder::Read(m_Folder.File("request-" + std::to_string(index) + ".head"));
        return std::string(bytes.begin(), bytes.end());
    }

    // A scenario with "gate" holds each reply, after its request is recorded, until the gate opens.
    void OpenGate() const { qztest_tempfolder::Write(m_Folder.File("gate-open"), std::vector<uint8_t>()); }

    // Closing a gate that is not open does nothing, and the error code overload keeps a failed
    // removal from throwing.
    void CloseGate() const
    {
        std::error_code ignored;
        std::filesystem::remove(m_Folder.File("gate-open"), ignored);
    }

    std::vector<uint8_t> Body(int index) const
    {
        return qztest_tempfolder::Read(m_Folder.File("request-" + std::to_string(index) + ".body"));
    }

private:
    qztest_tempfolder m_Folder;
    pid_t m_Server = -1;
    bool m_Ready = false;
    std::map<std::string, uint16_t> m_Ports;
};
