// Run records made by the game itself (the autopilot, one run per session, a seed each), kept in a
// folder per game binary so the server's tests make each one once, even when several test
// processes ask at the same moment (one makes them while the others wait on the folder's lock).
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/server/redis_fixture.h"

namespace sb::test {

inline std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The records of seeds first..first+count-1 (one finished run each), made in parallel batches.
inline std::vector<std::string> GameRecords(int first, int count) {
    struct stat st {};
    ::stat(SB_BINARY, &st);
    const std::string dir = "/tmp/sb-server-records-" + std::to_string(st.st_mtime) + "-" + std::to_string(st.st_size);
    ::mkdir(dir.c_str(), 0755);
    const int lock = ::open((dir + "/lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    if (lock >= 0) ::flock(lock, LOCK_EX);
    std::vector<std::string> out;
    std::vector<std::pair<pid_t, std::string>> running;
    auto finish = [&]() {
        for (auto& [pid, tmp] : running) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                std::rename(tmp.c_str(), tmp.substr(0, tmp.size() - 4).c_str());
        }
        running.clear();
    };
    for (int seed = first; seed < first + count; ++seed) {
        const std::string file = dir + "/seed" + std::to_string(seed) + ".sbrun";
        struct stat fs {};
        if (::stat(file.c_str(), &fs) == 0) continue;
        const std::string tmp = file + ".tmp";
        const std::string data = dir + "/data" + std::to_string(seed);
        const pid_t pid = Spawn({SB_BINARY, "--headless", "--autoplay", "--runs", "1", "--seed", std::to_string(seed),
                                 "--record", tmp, "--data-dir", data},
                                "/dev/null");
        running.emplace_back(pid, tmp);
        if (running.size() >= 6) finish();
    }
    finish();
    if (lock >= 0) ::close(lock);
    for (int seed = first; seed < first + count; ++seed) {
        out.push_back(ReadWhole(dir + "/seed" + std::to_string(seed) + ".sbrun"));
        if (out.back().empty()) std::fprintf(stderr, "the game made no record for seed %d in %s\n", seed, dir.c_str());
    }
    return out;
}

}  // namespace sb::test
