#pragma once
#include <cstdint>
#include <memory>
#include <utility>

class qzsounddata;

// An instance's hold on its sound: a shared reference to the loaded data and the voice now playing it.
// Owned by its qzsoundinstance; used by that instance's owner only.
class qzsoundhandle
{
public:
    explicit qzsoundhandle(std::shared_ptr<qzsounddata> data)
        : m_Data(std::move(data))
    {
    }

    virtual ~qzsoundhandle();

    const std::shared_ptr<qzsounddata>& GetData() const { return m_Data; }

    std::shared_ptr<qzsounddata>& GetData() { return m_Data; }

    int32_t GetVoice() const { return m_Voice; }

    void SetVoice(int32_t voice) { m_Voice = voice; }

private:
    std::shared_ptr<qzsounddata> m_Data;
    int32_t m_Voice = -1; // engine voice; -1 for none
};
