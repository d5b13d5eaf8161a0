#pragma once
#include "core/strings/qzstring_u8.h"
#include "shell/qzapplication.h"
#include "shell/qzsyswin.h"
#include "support/qztest_logsandbox.h"
#include "support/qztest_tempfolder.h"

#include <cstdlib>
#include <string>

// An application object made as main makes it, with the user data folder in a temporary folder and the log in
// a sandbox; headless, so failure boxes are logged. Puts the process-wide hooks back at the end. Tests only.
class qztest_application
{
public:
    explicit qztest_application(const char* commandLine = "")
        : m_Data("qztest_xdg")
    {
        const char* old = std::getenv("XDG_DATA_HOME");
        m_HadData = old != nullptr;
        m_OldData = old != nullptr ? old : "";
        setenv("XDG_DATA_HOME", m_Data.GetPath().c_str(), 1);
        setenv("RCSIM_HEADLESS", "1", 1);
        qzapplication::DestroyInstance();
        qzapplication::SetInstance(
            new qzapplication(qzstring_u8::ConstructFromCString(commandLine), qzstring_u8("rcsim test"), 0, 0));
    }

    ~qztest_application()
    {
        qzapplication::DestroyInstance();
        qzapplication::SetFrontEndFactory(nullptr);
        qzsyswin::SetRenderThreadBody(nullptr);
        qzsyswin::SetHandoverWaitHook(nullptr);
        if (m_HadData)
        {
            setenv("XDG_DATA_HOME", m_OldData.c_str(), 1);
        }
        else
        {
            unsetenv("XDG_DATA_HOME");
        }
    }

    qztest_application(const qztest_application&) = delete;
    qztest_application& operator=(const qztest_application&) = delete;

    qzapplication& Get() const { return *qzapplication::GetInstance(); }

    std::string GetUserFolder() const { return m_Data.GetPath().string() + "/rcsim/"; }

private:
    qztest_tempfolder m_Data;
    qztest_logsandbox m_Log;
    bool m_HadData = false;
    std::string m_OldData;
};
