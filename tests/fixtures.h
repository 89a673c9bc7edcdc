// Small helpers for tests that need files on disk.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "common/constants.h"
#include "io/io.h"
#include "writers.h"

// A fresh folder under the test's temporary directory.
inline std::string fixture_dir()
{
    static int n = 0;
    std::string dir = ::testing::TempDir() + "velmora_fixture_" + std::to_string(getpid()) + "_" + std::to_string(n++);
    mkdir(dir.c_str(), 0777);
    return dir;
}

// Writes data to dir/name and returns the path.
inline std::string fixture_file(const std::string& dir, const std::string& name, const bytes& data)
{
    std::string path = dir + "/" + name;
    EXPECT_TRUE(write_file(path, data)) << path;
    return path;
}

// The show's archive (data.wef in the working folder) mounted as the current file system with its password,
// as the program does it.
inline void mount_show_archive()
{
    iodm_current();
    iodm_add(&zip_driver);
    ASSERT_EQ(zip_driver.init(ARCHIVE_NAME), 1);
    iodm_select("zipdrv");
    zip_driver.control(nullptr, ZIP_SET_PASSWORD, const_cast<char*>(ARCHIVE_PASSWORD));
}

inline bytes as_bytes(const std::string& s) { return bytes(s.begin(), s.end()); }

// A test that reads plain files from folders it makes: plain files are current during the test, and the
// working folder and the current file driver are put back after it. Base is ::testing::Test or a
// TestWithParam.
template <class Base = ::testing::Test>
class plain_files_test : public Base {
protected:
    void SetUp() override
    {
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        previous = iodm_current();
        iodm_select("stdio");
    }
    void TearDown() override
    {
        ASSERT_EQ(chdir(cwd), 0);
        if (previous) iodm_select(previous->name);
    }
    char cwd[4096];
    const io_driver* previous = nullptr;
};
