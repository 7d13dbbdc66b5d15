// The leaderboard's cost on the main thread. BM_Submit: one submission (the check that the board
// exists, then the write of a better score) on a board of a thousand rows and on one of two
// million written by another program. BM_Runs: whole headless sessions of three pilot runs (their
// scores submitted on the way) with the database free and with another program holding its write
// lock all along; the counters are the median and the longest frame of each.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/session.h"
#include "bench/bench_util.h"
#include "sdk/leaderboard_store.h"

namespace {

std::string TempFolder(const char* prefix) {
    std::string tmpl = std::string("/tmp/") + prefix + "XXXXXX";
    return mkdtemp(tmpl.data()) ? tmpl : std::string("/tmp");
}

// A board of `rows` other players, written in one transaction as another program would.
std::string BoardOf(int64_t rows) {
    std::string path = TempFolder("sb-board-") + "/leaderboard.db";
    {
        sb::sdk::LeaderboardStore s;  // our schema
        std::string error;
        s.Open(path, error);
    }
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO scores (leaderboard, player, score, at) VALUES ('board', ?1, ?2, ?3)", -1,
                       &insert, nullptr);
    for (int64_t i = 0; i < rows; ++i) {
        const std::string player = "P" + std::to_string(i);
        sqlite3_bind_text(insert, 1, player.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 2, (i * 7919) % 100000);
        sqlite3_bind_int64(insert, 3, i);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

void BM_Submit(benchmark::State& state) {
    sb::Log::SetQuiet(true);
    const std::string path = BoardOf(state.range(0));
    sb::sdk::LeaderboardStore s;
    std::string error;
    if (!s.Open(path, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    int64_t score = 0;
    for (auto _ : state) {
        ++score;
        const bool ok = s.HasScores("board") && s.Report("board", "You", score, score);
        benchmark::DoNotOptimize(ok);
    }
    s.Close();
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}
BENCHMARK(BM_Submit)->Arg(1000)->Arg(2000000)->Unit(benchmark::kMicrosecond);

void BM_Runs(benchmark::State& state) {
    sb::Log::SetQuiet(true);
    const bool locked = state.range(0) != 0;
    std::vector<double> frames;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string dir = TempFolder("sb-runs-");
        sqlite3* holder = nullptr;
        {
            sb::sdk::LeaderboardStore s;  // the board exists before the lock is taken
            std::string error;
            s.Open(dir + "/leaderboard.db", error);
            s.Report("Kq7TzX2mWbR9pLc4Vd", "Someone", 1, 1);
        }
        if (locked) {
            sqlite3_open((dir + "/leaderboard.db").c_str(), &holder);
            sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        }
        sb::Options o;
        o.headless = o.autoplay = o.seeded = true;
        o.seed = 5;
        o.runs = 3;
        o.dataDir = dir;
        state.ResumeTiming();
        {
            sb::Session session(o);
            std::string error;
            if (!session.Init(error)) {
                state.SkipWithError(error.c_str());
                break;
            }
            for (bool more = true; more;) {
                const auto t0 = std::chrono::steady_clock::now();
                more = session.Step(sb::Session::kHeadlessFrame);
                frames.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            }
            session.Finish();
        }
        state.PauseTiming();
        if (holder) {
            sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(holder);
        }
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
    }
    double longest = 0;
    for (const double f : frames) longest = std::max(longest, f);
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["median_ms"] = sb::bench::Median(frames);
    state.counters["max_ms"] = longest;
}
BENCHMARK(BM_Runs)->ArgName("locked")->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
