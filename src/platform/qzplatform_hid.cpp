/*
 * Lists and opens HID interfaces through hidapi, behind the abstract transport that GetSystem
 * hands out. Enumerate and Open both initialise hidapi through Start before they use it. A path
 * from the list goes to Open, which wraps the raw handle in a device object whose destructor
 * closes it.
 */
#include "platform/qzplatform_hid.h"

#include "core/memory/qzmemory.h"

#include <hidapi/hidapi.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace
{
class hidraw_device final : public qzplatform_hid_device
{
public:
    explicit hidraw_device(hid_device* handle)
        : m_Handle(handle)
    {
    }

    ~hidraw_device() override { hid_close(m_Handle); }

    int32_t Read(uint8_t* bytes, uint64_t size, int32_t timeoutMs) override
    {
        // A negative timeoutMs makes hidapi wait without limit.
        return int32_t(hid_read_timeout(m_Handle, bytes, size_t(size), timeoutMs));
    }

    int32_t Write(const uint8_t* bytes, uint64_t size) override
    {
        return int32_t(hid_write(m_Handle, bytes, size_t(size)));
    }

private:
    hid_device* m_Handle;
};

class hidraw_transport final : public qzplatform_hid
{
public:
    void Enumerate(uint16_t vendor, uint16_t product, qzlist<qzplatform_hid_info>& found) override
    {
        if (!Start())
        {
            return;
        }
        hid_device_info* all = hid_enumerate(vendor, product);
        for (const hid_device_info* at = all; at != nullptr; at = at->next)
        {
            qzplatform_hid_info info;
            info.path = qzstring_u8::ConstructFromCString(at->path);
            info.vendor = at->vendor_id;
            info.product = at->product_id;
            found.PushBack(info);
        }
        hid_free_enumeration(all);
        // Results are appended to found, and the sort covers the whole list. It compares byte by
        // byte, so hidraw10 comes before hidraw2.
        found.Sort([](const qzplatform_hid_info& a, const qzplatform_hid_info& b)
                   { return std::strcmp(a.path.GetData(), b.path.GetData()); });
    }

    qzplatform_hid_device* Open(const qzstring_u8& path, open_status& status) override
    {
        // Stays the answer for every failure but a refused permission, a failed hid_init included.
        status = open_status::missing;
        if (!Start())
        {
            return nullptr;
        }
        hid_device* handle = hid_open_path(path.GetData());
        if (handle == nullptr)
        {
            // hidapi does not say why; the node itself does.
            if (access(path.GetData(), F_OK) == 0 && access(path.GetData(), R_OK | W_OK) != 0 && errno == EACCES)
            {
                // errno is that of the second access call, the last to run before it is read: the
                // node exists, but reading and writing are refused.
                status = open_status::permission_denied;
            }
            return nullptr;
        }
        qzplatform_hid_device* device = qzmemory_Create<hidraw_device>(handle);
        if (device == nullptr)
        {
            // No object took over the handle, so it is closed here.
            hid_close(handle);
            return nullptr;
        }
        status = open_status::ok;
        return device;
    }

private:
    bool Start()
    {
        // A failed hid_init is remembered and not tried again; call_once also makes m_Started
        // visible to other threads.
        std::call_once(m_Once, [this] { m_Started = hid_init() == 0; });
        return m_Started;
    }

    std::once_flag m_Once;
    bool m_Started = false;
};
} // namespace

qzplatform_hid& qzplatform_hid::GetSystem()
{
    static hidraw_transport transport;
    return transport;
}
