// The two JSON libraries the server could use, on the server's own shapes: a top-ten answer built
// and serialised, and a small request body parsed and checked without exceptions.
#include <benchmark/benchmark.h>

#include <boost/json.hpp>
#include <nlohmann/json.hpp>
#include <string>

namespace {

// One leaderboard entry as plain data. Both top-ten benchmarks start from the same ten of these
// and differ only in the library that turns them into text.
struct Row {
    std::string id, name, run;
    long long score, rank, date;
};

// Fixed values, so runs can be compared: scores fall by 13 from 1000 to 883 while ranks go from 1
// to 10.
std::vector<Row> Rows() {
    std::vector<Row> rows;
    rows.reserve(10);
    for (int i = 0; i < 10; ++i)
        rows.push_back({"0123456789abcdef" + std::to_string(i), "Runner " + std::to_string(i * 37),
                        "5f1e0c9d7a3b2c4d5e6f708192a3b4c5", 1000 - i * 13, i + 1, 1799000000 + i});
    return rows;
}

void BM_TopTenNlohmann(benchmark::State& state) {
    // Built before the loop, so making the rows is not part of the measured time.
    const auto rows = Rows();
    for (auto _ : state) {
        // An explicit array, since a default nlohmann value is null. Each braced list of
        // string-keyed pairs pushed below becomes an object, whose keys this library sorts.
        nlohmann::json entries = nlohmann::json::array();
        for (const Row& r : rows)
            entries.push_back({{"rank", r.rank},
                               {"id", r.id},
                               {"name", r.name},
                               {"score", r.score},
                               {"run", r.run},
                               {"date", r.date}});
        nlohmann::json out = {{"period", "all"}, {"entries", std::move(entries)}};
        std::string s = out.dump();
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_TopTenNlohmann);

void BM_TopTenBoost(benchmark::State& state) {
    const auto rows = Rows();
    for (auto _ : state) {
        boost::json::array entries;
        // The row count is known, so the array takes its storage once. Boost keeps keys in
        // insertion order, so the text has the same members as nlohmann's in another order.
        entries.reserve(rows.size());
        for (const Row& r : rows)
            entries.push_back(boost::json::object{{"rank", r.rank},
                                                  {"id", r.id},
                                                  {"name", r.name},
                                                  {"score", r.score},
                                                  {"run", r.run},
                                                  {"date", r.date}});
        boost::json::object out{{"period", "all"}, {"entries", std::move(entries)}};
        std::string s = boost::json::serialize(out);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_TopTenBoost);

const std::string kBody = R"({"name": "Swift Fox_7"})";

void BM_ParseNameNlohmann(benchmark::State& state) {
    for (auto _ : state) {
        // The null is the parser callback, and false turns exceptions off: bad input gives a
        // discarded value instead of a throw.
        auto j = nlohmann::json::parse(kBody, nullptr, false);
        // The order matters: operator[] on a non-const object would insert a missing key, so
        // contains comes first.
        bool ok = !j.is_discarded() && j.is_object() && j.contains("name") && j["name"].is_string();
        std::string name = ok ? j["name"].get<std::string>() : std::string();
        benchmark::DoNotOptimize(name);
    }
}
BENCHMARK(BM_ParseNameNlohmann);

void BM_ParseNameBoost(benchmark::State& state) {
    for (auto _ : state) {
        // With an error code passed in, parse reports bad input through it and does not throw. The
        // name stays empty unless every check passes.
        boost::system::error_code ec;
        boost::json::value v = boost::json::parse(kBody, ec);
        std::string name;
        if (!ec && v.is_object())
            if (const auto* n = v.as_object().if_contains("name"); n && n->is_string()) name = n->as_string().c_str();
        benchmark::DoNotOptimize(name);
    }
}
BENCHMARK(BM_ParseNameBoost);

}  // namespace

BENCHMARK_MAIN();
