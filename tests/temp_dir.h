// Data folders for tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace sb::test {

// A new empty folder /tmp/<prefix>XXXXXX; should none be made, the test fails and gets /tmp itself.
inline std::string TempDir(const char* prefix) {
    std::string tmpl = std::string("/tmp/") + prefix + "XXXXXX";
    const char* d = mkdtemp(tmpl.data());
    if (!d) ADD_FAILURE() << "no temporary folder " << tmpl;
    return d ? d : "/tmp";
}

// The folder <test temp dir>/<name>_<pid>, made if need be, without a preferences store in it.
inline std::string FreshDir(const std::string& name) {
    std::string dir = ::testing::TempDir() + "/" + name + "_" + std::to_string(::getpid());
    ::mkdir(dir.c_str(), 0755);
    std::remove((dir + "/prefs.json").c_str());
    return dir;
}

}  // namespace sb::test
