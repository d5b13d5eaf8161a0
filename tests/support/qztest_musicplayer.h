#pragma once
#include "core/strings/qzstring.h"
#include "file/qzmusic_player.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A music player that plays nothing and records every call, as "PlayFile path", "Stop", "Volume -693" ...
// The log is shared so that a test can read it after the music list has deleted the player. Tests only.
class qztest_musicplayer : public qzmusic_player
{
public:
    explicit qztest_musicplayer(std::shared_ptr<std::vector<std::string>> calls)
        : m_Calls(std::move(calls))
    {
    }

    ~qztest_musicplayer() override { m_Calls->push_back("Deleted"); }

    void PlayFile(const qzstring& path) override
    {
        std::string text;
        for (uint64_t i = 0; i < path.GetLength(); ++i)
        {
            text += char(path.GetData()[i]);
        }
        m_Calls->push_back("PlayFile " + text);
        m_HasFile = true;
    }

    void Release() override
    {
        m_Calls->push_back("Release");
        m_HasFile = false;
    }

    bool HasFile() const override { return m_HasFile; }

    void Stop() override { Record("Stop"); }

    void Rewind() override { Record("Rewind"); }

    void Pause() override { Record("Pause"); }

    void Run() override { Record("Run"); }

    void SetVolume(int32_t volume) override { Record("Volume " + std::to_string(volume)); }

    bool GetPositions(int64_t& current, int64_t& stop) override
    {
        current = m_Current;
        stop = m_Stop;
        return m_HasFile && m_Known;
    }

    // What GetPositions answers while a file is loaded (at first: known, both 0).
    void SetPositions(bool known, int64_t current, int64_t stop)
    {
        m_Known = known;
        m_Current = current;
        m_Stop = stop;
    }

private:
    // Without a file the real player ignores the call; so does the fake, leaving no record.
    void Record(const std::string& call)
    {
        if (m_HasFile)
        {
            m_Calls->push_back(call);
        }
    }

    std::shared_ptr<std::vector<std::string>> m_Calls;
    bool m_HasFile = false;
    bool m_Known = true;
    int64_t m_Current = 0; // 100-ns units
    int64_t m_Stop = 0;
};
