// The log and the trace as written: control characters in a line become escapes for every output
// (stderr, the file, the sink, the trace), and lines from several threads at once arrive whole.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/trace_file.h"
#include "platform/engine.h"
#include "platform/trace.h"
#include "tests/temp_dir.h"

namespace {

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

struct LogFiles : ::testing::Test {
    std::string dir = sb::test::TempDir("sb-log-");
    std::string logPath = dir + "/switchback.log";
    std::string tracePath = dir + "/trace.jsonl";
    LogFiles() { sb::Log::SetQuiet(true); }
    ~LogFiles() override {
        sb::Log::SetFile("");
        sb::Log::SetSink(nullptr);
        sb::Log::SetQuiet(false);
        std::remove(logPath.c_str());
        std::remove(tracePath.c_str());
        ::rmdir(dir.c_str());
    }
};

// A text from outside can start no entry of its own: the lines of an entry after its first are
// indented, and the other control characters are written as escapes.
TEST_F(LogFiles, ControlCharactersAreEscapedInEveryOutput) {
    struct Case {
        const char* text;
        const char* written;
    };
    const Case cases[] = {
        {"push title\n[error] forged", "push title\n    [error] forged"},
        {"a message\nof two lines\n", "a message\n    of two lines"},
        {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        {"a\rb\tc\x7f", "a\\rb\\tc\\x7f"},
        {"c1 \xc2\x9b"
         "2J",
         "c1 \\u009b2J"},
        {"caf\xc3\xa9 \xc2\xa0ok", "caf\xc3\xa9 \xc2\xa0ok"},  // printable UTF-8 stays as it is
        {"\\n stays two characters", "\\n stays two characters"},
    };
    sb::World world;
    sb::TraceFile trace;
    ASSERT_TRUE(trace.Open(tracePath, world));
    sb::Log::SetFile(logPath);
    std::vector<std::string> sunk;
    sb::Log::SetSink([&](sb::Log::Level, std::string_view line) { sunk.emplace_back(line); });
    for (const Case& c : cases) sb::Log::Warning(c.text);
    trace.Close();
    sb::Log::SetFile("");
    std::string expectedFile;
    for (const Case& c : cases) expectedFile += std::string("[warning] ") + c.written + "\n";
    std::ifstream in(logPath);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expectedFile);
    const std::vector<std::string> traced = Lines(tracePath);
    ASSERT_EQ(sunk.size(), std::size(cases));
    ASSERT_EQ(traced.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].written);
        EXPECT_EQ(sunk[i], cases[i].written);
        EXPECT_EQ(nlohmann::json::parse(traced[i])["text"], cases[i].written);
    }
    // No line of the file starts an entry but the entries' own.
    int entries = 0;
    for (const std::string& line : Lines(logPath)) entries += line.rfind('[', 0) == 0;
    EXPECT_EQ(entries, static_cast<int>(std::size(cases)));
}

TEST_F(LogFiles, LinesFromSeveralThreadsAtOnceArriveWhole) {
    constexpr int kThreads = 4;
    constexpr int kLines = 300;
    sb::World world;
    sb::TraceFile trace;
    ASSERT_TRUE(trace.Open(tracePath, world));
    sb::Log::SetFile(logPath);
    int sunk = 0;  // the sink is called one line at a time
    sb::Log::SetSink([&](sb::Log::Level, std::string_view) { ++sunk; });
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                sb::Log::Info("thread " + std::to_string(t) + " line " + std::to_string(i));
                if (sb::Tracing()) sb::Trace("test.event", {{"from", t}, {"line", i}});
            }
        });
    for (int i = 0; i < kLines; ++i) world.Frame(0.01);  // the world's own thread goes on meanwhile
    for (std::thread& t : threads) t.join();
    trace.Close();
    sb::Log::SetFile("");
    EXPECT_EQ(sunk, kThreads * kLines);

    std::vector<int> next(kThreads, 0);  // each thread's lines in its order
    for (const std::string& line : Lines(logPath)) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "[info] thread %d line %d", &t, &i), 2) << line;
        ASSERT_TRUE(t >= 0 && t < kThreads);
        EXPECT_EQ(i, next[t]++);
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kLines) << t;

    int logs = 0, events = 0;
    for (const std::string& line : Lines(tracePath)) {
        const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << line;
        EXPECT_EQ(j.value("thread", ""), "worker");
        logs += j["event"] == "log";
        events += j["event"] == "test.event";
    }
    EXPECT_EQ(logs, kThreads * kLines);
    EXPECT_EQ(events, kThreads * kLines);
}

}  // namespace
