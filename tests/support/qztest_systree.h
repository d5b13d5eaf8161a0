#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

// A fake sysfs tree of ttys under a test folder: tty entries with device links, USB devices with their
// product text, drivers and UART types, as the port listing reads them. Tests only.
class qztest_systree
{
public:
    explicit qztest_systree(const std::filesystem::path& root)
        : m_Root(root)
    {
        std::error_code ignored;
        std::filesystem::create_directories(m_Root / "sys" / "class" / "tty", ignored);
    }

    // A USB serial port: tty → interface → USB device with product (empty product: none written).
    void AddUsb(const std::string& name, const std::string& product, const std::string& driver = "")
    {
        const std::filesystem::path usb = m_Root / "sys" / "devices" / "usb1" / ("1-" + name);
        const std::filesystem::path interface = usb / ("1-" + name + ":1.0");
        Make(interface);
        Write(usb / "idVendor", "0403");
        if (!product.empty())
        {
            Write(usb / "product", product);
        }
        AddTty(name, interface, driver);
    }

    // A UART with its type attribute (empty: none written) and driver.
    void AddUart(const std::string& name, const std::string& type, const std::string& driver = "serial8250")
    {
        const std::filesystem::path device = m_Root / "sys" / "devices" / "platform" / ("serial-" + name);
        Make(device);
        AddTty(name, device, driver);
        if (!type.empty())
        {
            Write(m_Root / "sys" / "class" / "tty" / name / "type", type);
        }
    }

    // A terminal without a device behind it (a virtual console).
    void AddVirtual(const std::string& name) { Make(m_Root / "sys" / "class" / "tty" / name); }

    std::string GetRoot() const { return m_Root.string() + "/"; }

private:
    void AddTty(const std::string& name, const std::filesystem::path& device, const std::string& driver)
    {
        const std::filesystem::path tty = m_Root / "sys" / "class" / "tty" / name;
        Make(tty);
        std::error_code ignored;
        std::filesystem::create_directory_symlink(device, tty / "device", ignored);
        if (!driver.empty())
        {
            const std::filesystem::path drivers = m_Root / "sys" / "bus" / "drivers" / driver;
            Make(drivers);
            std::filesystem::create_directory_symlink(drivers, device / "driver", ignored);
        }
    }

    static void Make(const std::filesystem::path& folder)
    {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
    }

    static void Write(const std::filesystem::path& file, const std::string& text)
    {
        std::ofstream out(file);
        out << text << "\n";
    }

    std::filesystem::path m_Root;
};
