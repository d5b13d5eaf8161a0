#pragma once
#include "sim/qzsim_librarywiring.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

// A folder entered as the working folder for the life of the object, and the one before it entered again at the
// end. Tests only.
struct qztest_workingfolder
{
    explicit qztest_workingfolder(const std::string& folder)
    {
        char start[4096];
        cwd = getcwd(start, sizeof(start)) != nullptr ? start : ".";
        entered = chdir(folder.c_str()) == 0;
    }

    ~qztest_workingfolder()
    {
        if (chdir(cwd.c_str()) != 0)
        {
            ADD_FAILURE() << "cannot return to " << cwd;
        }
    }

    qztest_workingfolder(const qztest_workingfolder&) = delete;
    qztest_workingfolder& operator=(const qztest_workingfolder&) = delete;

    std::string cwd;
    bool entered = false;
};

// What main wires between the libraries below the simulator, with a data folder (the committed one unless named)
// as the working folder, for one test: the folder is entered before the services start and left after they stop.
// Tests only.
struct qztest_programwiring : qztest_workingfolder, qzsim_librarywiring
{
    explicit qztest_programwiring(const std::string& dataFolder = QZ_SOURCE_DIR "/data")
        : qztest_workingfolder(dataFolder)
    {
    }
};
