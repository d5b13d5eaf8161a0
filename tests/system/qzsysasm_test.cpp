/*
 * Checks the listing of serial ports against a fake sysfs tree: which entries count as real ports,
 * in what order they come and which description is logged for each. The folders are a setting
 * shared by the process, so each test points them at a temporary location and then sets the
 * defaults again. The lookup of a port's USB device is tried on the same tree.
 */
#include "platform/qzplatform_serialport.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_systree.h"
#include "support/qztest_tempfolder.h"
#include "system/qzsysasm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> Names(const qzlist<qzstring>& list)
{
    std::vector<std::string> names;
    for (const qzstring& name : list)
    {
        std::string text;
        for (char16_t unit : name)
        {
            // Narrowing each unit loses nothing here, since the port names are plain ASCII.
            text.push_back(char(unit));
        }
        names.push_back(text);
    }
    return names;
}
} // namespace

TEST(qzsysasm, ListsRealSerialPortsSortedByPrefixThenNumber)
{
    qztest_tempfolder folder("qzsysasm");
    qztest_systree tree(folder.GetPath());
    // The ports are added out of order. A plain text sort would put ttyUSB10 before ttyUSB2,
    // whereas comparing the numbers puts 2 before 10.
    tree.AddUsb("ttyUSB10", "Stick Mover");
    tree.AddUart("ttyS1", "4");
    tree.AddUsb("ttyUSB2", "", "ftdi_sio"); // no product text: the driver names it
    tree.AddUsb("ttyACM0", "Modem");
    tree.AddUart("ttyS0", "0");     // a placeholder the kernel made
    tree.AddUart("ttyS2", "");      // type unreadable
    tree.AddUart("ttyS3", "4", ""); // no description at all
    // A name without a number at its end is left out of the list.
    tree.AddUsb("ttyUSB", "No Number");
    tree.AddVirtual("tty1");
    qzsysasm_SetFolders(qzstring_u8::ConstructFromCString(tree.GetRoot().c_str()), "/dev/");
    qztest_logcapture log;
    const qzlist<qzstring> ports = qzsysasm_ListComPorts();
    // Restored before the first check, so a failure below cannot leave the fake tree in place.
    qzsysasm_SetFolders("/", "/dev/");
    EXPECT_EQ(Names(ports), (std::vector<std::string>{"ttyACM0", "ttyS1", "ttyUSB2", "ttyUSB10"}));
    EXPECT_TRUE(log.Contains("qzsysasm:")) << log.GetText();
    EXPECT_TRUE(log.Contains("found com port 'Modem'  number=0\n")) << log.GetText();
    EXPECT_TRUE(log.Contains("found com port 'serial8250'  number=1\n"));
    EXPECT_TRUE(log.Contains("found com port 'ftdi_sio'  number=2\n"));
    EXPECT_TRUE(log.Contains("found com port 'Stick Mover'  number=10\n"));

    qzstring_u8 usb;
    ASSERT_TRUE(qzplatform_serialport_FindUsbDevice(qzstring_u8::ConstructFromCString(tree.GetRoot().c_str()),
                                                    "ttyUSB10", usb));
    EXPECT_NE(std::string(usb.GetData(), usb.GetLength()).find("usb1/1-ttyUSB10"), std::string::npos);
    // ttyS1 is a listed port but does not sit on USB, so the lookup has to refuse it.
    EXPECT_FALSE(
        qzplatform_serialport_FindUsbDevice(qzstring_u8::ConstructFromCString(tree.GetRoot().c_str()), "ttyS1", usb));
}

TEST(qzsysasm, EmptyOrMissingTreeListsNothing)
{
    qztest_tempfolder folder("qzsysasm");
    // The folder 'absent' is never created, so there is no tree to read and the list must simply
    // come back empty.
    qzsysasm_SetFolders(qzstring_u8::ConstructFromCString((folder.GetPath().string() + "/absent/").c_str()), "/dev/");
    EXPECT_TRUE(qzsysasm_ListComPorts().IsEmpty());
    qzsysasm_SetFolders("/", "/dev/");
}
