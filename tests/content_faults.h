// Content faults in tests. Where asserts are compiled in, a content fault (World::LogContentError)
// fails the test that met it, unless the test declares that it provokes one: an
// ExpectContentFaults alive in the test's scope. Elsewhere faults are only logged, as in the game.
#pragma once

#include <string>
#include <vector>

namespace sbtest {

// Declares, for as long as it lives, that the content faults met are the test's own doing; it
// keeps their lines so the test can check them.
class ExpectContentFaults {
public:
    ExpectContentFaults();
    ~ExpectContentFaults();
    ExpectContentFaults(const ExpectContentFaults&) = delete;
    ExpectContentFaults& operator=(const ExpectContentFaults&) = delete;

    // The faults met since it was made (empty where asserts are compiled out).
    const std::vector<std::string>& lines() const { return lines_; }

private:
    friend void MetContentFault(const std::string& line);
    std::vector<std::string> lines_;
    ExpectContentFaults* outer_;
};

}  // namespace sbtest
