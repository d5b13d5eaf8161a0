#pragma once
#include "core/strings/qzstringhash.h"
#include "input/qzcontroller_rc.h"
#include "system/qzsysinputdevice_info.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

// A pilot's controller offering only the named control functions, in the given order, each holding the value last
// set (by the test or by a blend) since no device feeds it. A qzcontroller_rc, so a pilot can own it; what goes by
// function hash sees these values, what goes by function index still reaches the base's table. Tests only.
class qztest_namedcontroller : public qzcontroller_rc
{
public:
    explicit qztest_namedcontroller(std::initializer_list<const char*> names)
        : qzcontroller_rc(Unlisted())
    {
        for (const char* name : names)
        {
            m_Values.emplace_back(Hash(name), 0.0f);
        }
    }

    void ListFunctions(qzlist<uint64_t>& hashes) const override
    {
        hashes.Clear();
        for (const auto& [hash, value] : m_Values)
        {
            hashes.PushBack(hash);
        }
    }

    float GetFunctionValue(uint64_t functionHash) const override
    {
        const int64_t index = IndexOf(functionHash);
        return index >= 0 ? m_Values[size_t(index)].second : 0.0f;
    }

    void SetFunctionValueByHash(uint64_t functionHash, float value) override
    {
        const int64_t index = IndexOf(functionHash);
        if (index >= 0)
        {
            m_Values[size_t(index)].second = value;
        }
    }

    // Nothing to poll: the values stay as set.
    void Update(double, double) override {}

    void Set(const char* name, float value) { SetFunctionValueByHash(Hash(name), value); }

    float Get(const char* name) const { return GetFunctionValue(Hash(name)); }

    static uint64_t Hash(const char* name) { return qzstringhash::FromBytes(name, std::strlen(name)).GetValue(); }

private:
    // The keyboard kind without a mouse: the base then neither searches the device registry nor loads defaults.
    static qzsysinputdevice_info Unlisted()
    {
        qzsysinputdevice_info info;
        info.kind = kDeviceKeyboardMouse;
        return info;
    }

    int64_t IndexOf(uint64_t hash) const
    {
        for (size_t i = 0; i < m_Values.size(); ++i)
        {
            if (m_Values[i].first == hash)
            {
                return int64_t(i);
            }
        }
        return -1;
    }

    std::vector<std::pair<uint64_t, float>> m_Values; // name hash, value
};
