// The simulated game services and share sheet: scores kept in SQLite across restarts and kills,
// the leaderboard screen over the game, and sharing only files of the data folder.
#include <gtest/gtest.h>

#include "tests/temp_dir.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/input_feed.h"
#include "engine/system_overlay.h"
#include "engine/web_address.h"
#include "engine/world_test_hook.h"
#include "platform/engine.h"
#include "sdk/game_services_sim.h"
#include "sdk/leaderboard_store.h"
#include "sdk/share_sheet_sim.h"

namespace {

// Exercises the score store, the simulated game services and the share sheet against real files in
// temporary folders. The leaderboard tests open stores directly on SQLite files and destroy and
// reopen them, so what they check has come back from disk. The service and share tests run inside
// a world, where a request is made first and its callback arrives only when a frame runs. A
// restart is played by dropping the service and its world and building new ones over the same
// folder. Warnings are counted through a log sink that has to be removed before the list it fills
// goes away.
constexpr double kFrame = 1.0 / 60.0;

std::string TempDir() { return sb::test::TempDir("sb-games-"); }

// BeginFrame comes before each world frame, so input fed by a caller would have to go between the
// two; the test that closes the leaderboard screen therefore makes both calls itself.
void Frames(sb::World& w, int n) {
    for (int i = 0; i < n; ++i) {
        sb::InputFeed(w.input()).BeginFrame();
        w.Frame(kFrame);
    }
}

std::string IntegrityCheck(const std::string& path) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        // The text of the row belongs to the statement, so it was copied into the string before
        // this. Finalizing has to precede the close, because sqlite3_close refuses a connection
        // that still has statements.
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return result;
}

TEST(Leaderboard, EachPlayersBestSurvivesARestartWithItsDate) {
    const std::string path = TempDir() + "/leaderboard.db";
    {
        sb::sdk::LeaderboardStore s;
        std::string error;
        ASSERT_TRUE(s.Open(path, error)) << error;
        // Only the second report changes the result: 12 at 100 is beaten by 40 at 200, and the
        // later 12 and 7 are lower, so they must leave both the 40 and its 200 alone.
        for (const auto& [score, at] : std::vector<std::pair<int, int>>{{12, 100}, {40, 200}, {12, 50}, {7, 300}})
            ASSERT_TRUE(s.Report("board", "You", score, at));
        ASSERT_TRUE(s.Report("other", "You", 99, 400));
        // The list form stores several players in one call. Late ties with You at 40 but at 600
        // rather than 200, which tests the order of equal scores.
        ASSERT_TRUE(s.Report("board", {{"Rival", 55, 500}, {"Late", 40, 600}}));
    }
    // The first store was destroyed with its scope, so these rows can only come from the file.
    sb::sdk::LeaderboardStore s;
    std::string error;
    ASSERT_TRUE(s.Open(path, error)) << error;
    std::vector<std::string> rows;
    for (const auto& e : s.Top("board", 10))
        rows.push_back(e.player + " " + std::to_string(e.score) + " " + std::to_string(e.at));
    EXPECT_EQ(rows, (std::vector<std::string>{"Rival 55 500", "You 40 200", "Late 40 600"}))
        << "a lower score keeps the best and its date; equal scores list the earlier first";
    EXPECT_EQ(s.Best("board", "You"), 40);
    // A player without a score gives -1, which cannot be confused with a real score of 0.
    EXPECT_EQ(s.Best("board", "Nobody"), -1);
    // Counts players, not reports: six reports to this board leave You, Rival and Late.
    EXPECT_EQ(s.Count("board"), 3);
    EXPECT_EQ(s.LatestBoard(), "board");
}

TEST(Leaderboard, AKillDuringAWriteKeepsEveryEarlierScoreAndNothingHalfWritten) {
    const std::string path = TempDir() + "/leaderboard.db";
    // The write has to die in a process of its own, since SIGKILL leaves no chance for destructors
    // or SQLite's own cleanup to run. The parent then opens what the child left.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sb::sdk::LeaderboardStore s;
        std::string error;
        // _exit skips the exit handlers and buffered output copied from the parent by the fork.
        // Codes 3 and 4 mean the child ended without being killed, which the WIFSIGNALED check
        // turns into a failure.
        if (!s.Open(path, error)) _exit(3);
        int writes = 0;
        // The fifth write dies after its row went in and before its commit.
        s.beforeCommit = [&writes] {
            if (++writes == 5) raise(SIGKILL);
        };
        // P1 to P4 commit with scores 10 to 40 and P5 is killed before its commit, so four rows
        // with a best of 40 must remain.
        for (int i = 1; i <= 10; ++i) s.Report("board", "P" + std::to_string(i), i * 10, i);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child was meant to die inside its fifth write";
    struct stat st {};
    // Looked at before the store is reopened, because SQLite removes the log when the last
    // connection closes cleanly. A log that is present and not empty shows that the next open
    // really has something to recover.
    ASSERT_EQ(stat((path + "-wal").c_str(), &st), 0) << "the kill left the write-ahead log behind";
    EXPECT_GT(st.st_size, 0);

    sb::sdk::LeaderboardStore s;
    std::string error;
    ASSERT_TRUE(s.Open(path, error)) << error;
    const auto top = s.Top("board", 20);
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(top.front().score, 40);
    EXPECT_TRUE(s.Report("board", "P5", 1000, 11)) << "the database takes writes again";
    // Closed first, so the check runs on the database at rest and not beside an open writer.
    s.Close();
    EXPECT_EQ(IntegrityCheck(path), "ok");
}

// A file that cannot be opened reads as empty, so a link target that was deleted also differs from
// its earlier contents.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whatever sits at the database's name and is not a leaderboard of ours is set aside once with one
// warning, and a new board takes scores at once; the next start finds it and warns no more.
TEST(Leaderboard, ADamagedDatabaseIsSetAsideOnceAndANewBoardStarts) {
    const std::string outside = TempDir() + "/elsewhere.db";
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below cannot capture anything and receive both
        // paths as arguments.
        void (*make)(const std::string& path, const std::string& outside);
    };
    const Case cases[] = {
        {"text", [](const std::string& p, const std::string&) { std::ofstream(p) << std::string(5000, 'x'); }},
        {"cut short",
         [](const std::string& p, const std::string&) {
             {
                 sb::sdk::LeaderboardStore s;
                 std::string e;
                 ASSERT_TRUE(s.Open(p, e));
                 // Enough rows to make the file far longer than the cut. The store closes at the
                 // end of this scope, before the truncation, and the 1000 bytes left still hold
                 // SQLite's 100-byte header, so the file starts like a real database.
                 for (int i = 0; i < 400; ++i) s.Report("board", "P" + std::to_string(i), i, i);
             }
             ::truncate(p.c_str(), 1000);
         }},
        {"another program's database",
         [](const std::string& p, const std::string&) {
             // A sound SQLite file with someone else's table: it opens without error, so only its
             // contents show that it is not a leaderboard.
             sqlite3* db = nullptr;
             sqlite3_open(p.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE notes (t TEXT); INSERT INTO notes VALUES ('keep me')", nullptr, nullptr,
                          nullptr);
             sqlite3_close(db);
         }},
        {"a scores table of another shape",
         [](const std::string& p, const std::string&) {
             sqlite3* db = nullptr;
             sqlite3_open(p.c_str(), &db);
             // Has the table name scores but a single column, so looking for the name alone would
             // not be enough to tell it apart.
             sqlite3_exec(db, "CREATE TABLE scores (name TEXT)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
        {"a folder", [](const std::string& p, const std::string&) { ::mkdir(p.c_str(), 0755); }},
        {"a symbolic link out",
         [](const std::string& p, const std::string& out) { ASSERT_EQ(::symlink(out.c_str(), p.c_str()), 0); }},
        {"a hard link out",
         [](const std::string& p, const std::string& out) { ASSERT_EQ(::link(out.c_str(), p.c_str()), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(outside.c_str());
        {
            sb::sdk::LeaderboardStore s;  // a real board elsewhere, which links must leave alone
            std::string e;
            ASSERT_TRUE(s.Open(outside, e));
            ASSERT_TRUE(s.Report("board", "Them", 5, 5));
        }
        // Taken after the outside store has closed, so any byte changed later comes from opening
        // the link.
        const std::string before = ReadAll(outside);
        const std::string dir = TempDir(), path = dir + "/leaderboard.db";
        c.make(path, outside);
        std::vector<std::string> warnings;
        sb::Log::SetSink([&](sb::Log::Level l, std::string_view line) {
            if (l != sb::Log::Level::Info) warnings.emplace_back(line);
        });
        // The first start meets the planted file and the second meets the new board. Scores 10 and
        // then 11 make each report a new best, so both starts prove that writing works.
        for (int start = 0; start < 2; ++start) {
            sb::sdk::LeaderboardStore s;
            std::string error;
            ASSERT_TRUE(s.Open(path, error)) << error;
            EXPECT_TRUE(s.Report("board", "You", 10 + start, 1));
            EXPECT_EQ(s.Best("board", "You"), 10 + start);
        }
        sb::Log::SetSink(nullptr);
        ASSERT_EQ(warnings.size(), 1u) << "one warning, at the first start only";
        EXPECT_NE(warnings[0].find(path + ".corrupt-1"), std::string::npos) << warnings[0];
        struct stat st {};
        // lstat looks at the name itself without following it, so a symbolic link that was set
        // aside counts as kept whatever it points to.
        EXPECT_EQ(::lstat((path + ".corrupt-1").c_str(), &st), 0) << "the original is kept aside";
        EXPECT_EQ(ReadAll(outside), before) << "nothing written through a link";
    }
}

// A data folder reached through a symbolic link keeps its board: only a link at the database's own
// name is refused.
TEST(Leaderboard, ADataFolderReachedThroughALinkKeepsItsBoard) {
    const std::string real = TempDir(), link = TempDir() + "/data";
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    for (int start = 0; start < 2; ++start) {
        sb::sdk::LeaderboardStore s;
        std::string error;
        ASSERT_TRUE(s.Open(link + "/leaderboard.db", error)) << error;
        // Only the first start writes. The second has to find the 42 on disk; a fresh board would
        // answer -1.
        if (start == 0) {
            ASSERT_TRUE(s.Report("board", "You", 42, 1));
        }
        EXPECT_EQ(s.Best("board", "You"), 42);
    }
    struct stat st {};
    EXPECT_EQ(::lstat((real + "/leaderboard.db.corrupt-1").c_str(), &st), -1) << "nothing set aside";
}

// Links planted at the names SQLite keeps beside the database are replaced, never written through.
TEST(Leaderboard, LinksAtTheDatabasesCompanionsAreNotWrittenThrough) {
    const std::string dir = TempDir(), path = dir + "/leaderboard.db", outside = TempDir() + "/victim";
    {
        sb::sdk::LeaderboardStore s;
        std::string error;
        ASSERT_TRUE(s.Open(path, error)) << error;
        ASSERT_TRUE(s.Report("board", "You", 7, 1));
    }
    std::ofstream(outside) << "precious";
    // SQLite uses -wal and -shm in write-ahead mode and -journal in rollback mode, so all three
    // names are covered. Each is removed first because symlink fails on a name that exists.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::remove((path + suffix).c_str());
        ASSERT_EQ(::symlink(outside.c_str(), (path + suffix).c_str()), 0);
    }
    sb::sdk::LeaderboardStore s;
    std::string error;
    ASSERT_TRUE(s.Open(path, error)) << error;
    EXPECT_EQ(s.Best("board", "You"), 7);
    // Reading the 7 might not touch the companions, but a new best has to be written, which is
    // when a followed link would damage the outside file.
    EXPECT_TRUE(s.Report("board", "You", 9, 2));
    s.Close();
    EXPECT_EQ(ReadAll(outside), "precious");
}

struct GamesWorld {
    std::string dir = TempDir();
    std::unique_ptr<sb::World> world;
    std::unique_ptr<sb::sdk::SimGameServices> games;
    explicit GamesWorld() { Start(); }
    // The service is dropped before the world it was built on, and both before their replacements
    // exist. The folder stays the same, so stored scores carry over while the sign-in does not.
    void Start() {
        games.reset();
        world.reset();
        sb::ApplicationInfo info;
        info.dataPath = dir;
        world = std::make_unique<sb::World>(info);
        sb::WorldTestHook::WantUiDrawList(*world);  // the leaderboard screen's picture is read
        games = std::make_unique<sb::sdk::SimGameServices>(*world, dir + "/leaderboard.db");
        // The lambda is mutable to keep its own copy of the time, and each reading is 60 later
        // than the one before. Every start begins again from the same value, so the times do not
        // depend on the real clock.
        int64_t t = 1766500000;
        games->clock = [t]() mutable { return t += 60; };
    }
    bool SignIn() {
        games->Initialize();
        bool result = false, called = false;
        // The callback writes to locals by reference, which holds because the frame below runs it
        // before this method returns.
        games->Authenticate([&](bool ok) {
            called = true;
            result = ok;
        });
        EXPECT_FALSE(called) << "results come at the frame boundary";
        Frames(*world, 1);
        EXPECT_TRUE(called);
        return result;
    }
    // The texts of the leaderboard screen now drawn, in order.
    std::vector<std::string> Texts() {
        std::vector<std::string> out;
        const sb::UiDrawList& list = sb::SystemOverlay::Of(*world).draw();
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].kind == sb::UiDrawCommand::Kind::Text) out.push_back(list[i].text);
        return out;
    }
};

TEST(GameServices, ScoresReportedWhileSignedInAreListedAfterARestartWithTheBestMarked) {
    GamesWorld g;
    // Starts as true so that only a callback reporting failure can turn it false.
    bool before = true;
    g.games->ReportScore(5, "board", [&](bool ok) { before = ok; });
    Frames(*g.world, 1);
    EXPECT_FALSE(before) << "not signed in yet";
    ASSERT_TRUE(g.SignIn());
    for (int score : {30, 70, 50}) g.games->ReportScore(score, "board");
    Frames(*g.world, 1);

    g.Start();  // a new launch
    g.games->ShowLeaderboardUI();
    Frames(*g.world, 1);
    EXPECT_FALSE(g.games->leaderboardShown()) << "nothing while not signed in";
    ASSERT_TRUE(g.SignIn());
    g.games->ShowLeaderboardUI();
    Frames(*g.world, 1);
    ASSERT_TRUE(g.games->leaderboardShown());
    // Per row: rank, score, player, date, and on the player's best a star and "Your best".
    const std::vector<std::string> texts = g.Texts();
    // A row's score comes just before its player, so a name at i + 1 has its score at i. From
    // "Your best" at i, the star is at i - 1, the date at i - 2, the player at i - 3 and the score
    // at i - 4.
    std::string scores, best;
    for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
        if (texts[i + 1] == "You" || texts[i + 1] == "Mila" || texts[i + 1] == "Noor" || texts[i + 1] == "Yuki")
            scores += texts[i + 1] + " " + texts[i] + ", ";
        if (texts[i] == "Your best") best = texts[i - 3] + " " + texts[i - 4];
    }
    EXPECT_EQ(scores, "Mila 312, Noor 70, You 70, Yuki 29, ") << "the board's other players and the best of three";
    EXPECT_EQ(best, "You 70");
    EXPECT_TRUE(sb::SystemOverlay::Of(*g.world).modal());
}

// Another program holding a write lock: a report returns at once (never waiting out a timeout on
// the main thread), one warning says the scores wait, and each is stored once the lock is gone,
// within the session or, when the lock outlasts it, at the next start.
TEST(GameServices, ALockedDatabaseDelaysScoresAndNeverStallsTheFrame) {
    for (const bool releasedInTheSession : {true, false}) {
        SCOPED_TRACE(releasedInTheSession ? "released during the session" : "released after it");
        GamesWorld g;
        ASSERT_TRUE(g.SignIn());
        g.games->ReportScore(3, "board");  // the board exists, with its other players
        // No frame has run since the report, so with no lock in the way the score is stored within
        // the call itself.
        ASSERT_EQ(g.games->waitingScores(), 0u);
        sqlite3* holder = nullptr;
        ASSERT_EQ(sqlite3_open((g.dir + "/leaderboard.db").c_str(), &holder), SQLITE_OK);
        // A second connection plays the other program: its exclusive transaction keeps every other
        // writer out until the COMMIT.
        ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        std::vector<std::string> warnings;
        sb::Log::SetSink([&](sb::Log::Level l, std::string_view line) {
            if (l != sb::Log::Level::Info) warnings.emplace_back(line);
        });
        for (int score : {40, 90, 60}) {
            g.games->ReportScore(score, "board");
            // 40 frames are two thirds of a second of world time, so the three reports span two
            // seconds with the lock held, and still only one warning may appear.
            Frames(*g.world, 40);  // past a retry or two
        }
        EXPECT_EQ(g.games->waitingScores(), 3u);
        EXPECT_EQ(warnings.size(), 1u) << "one warning for the whole time the lock is held";
        if (releasedInTheSession) {
            sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
            Frames(*g.world, 40);
            EXPECT_EQ(g.games->waitingScores(), 0u);
            g.Start();
        } else {
            // With the lock still held the three scores cannot be in the database when the service
            // is destroyed, so they must outlive it elsewhere; the check on the .waiting file
            // below shows they are gone from there once stored.
            g.games.reset();  // the session ends with the lock still held
            sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
            g.Start();
            ASSERT_TRUE(g.SignIn());
        }
        sqlite3_close(holder);
        sb::Log::SetSink(nullptr);
        // After a release within the session the service was just rebuilt and nobody has signed
        // in, so its store needs this before it is asked. The best of 3, 40, 90 and 60 is 90.
        g.games->Initialize();
        EXPECT_EQ(g.games->store().Best("board", "You"), 90);
        struct stat st {};
        EXPECT_NE(::stat((g.dir + "/leaderboard.db.waiting").c_str(), &st), 0) << "nothing left waiting";
        EXPECT_EQ(warnings.size(), 1u) << "and no warning when they went in";
    }
}

TEST(GameServices, TheLeaderboardScreenClosesByItsButtonOrTheBackKey) {
    for (const bool back : {false, true}) {
        GamesWorld g;
        ASSERT_TRUE(g.SignIn());
        g.games->ShowLeaderboardUI();
        Frames(*g.world, 1);
        ASSERT_TRUE(g.games->leaderboardShown());
        sb::Input& in = g.world->input();
        sb::InputFeed feed(in);
        feed.BeginFrame();
        if (back) {
            // Press and release are fed within one frame, so the release that backKeyUp would
            // report falls in the very frame that closes the screen.
            feed.FeedKey(sb::Key::Escape, true);
            feed.FeedKey(sb::Key::Escape, false);
        } else {
            const sb::UiRect* close = sb::SystemOverlay::Of(*g.world).FindControl("LeaderboardClose");
            ASSERT_NE(close, nullptr);
            feed.FeedTap(close->center());
        }
        // Calls the world directly, since Frames would begin a new input frame first and the input
        // fed above belongs to this one.
        g.world->Frame(kFrame);
        EXPECT_FALSE(g.games->leaderboardShown()) << (back ? "back key" : "button");
        EXPECT_FALSE(in.backKeyUp()) << "the game does not see the back key that closed the screen";
        Frames(*g.world, 1);
        EXPECT_TRUE(sb::SystemOverlay::Of(*g.world).empty());
    }
}

TEST(ShareSheet, SharesFilesOfTheDataFolderOnlyAndAnswersAtTheBoundary) {
    const std::string dir = TempDir();
    const std::string outside = TempDir() + "/secret.txt";
    std::ofstream(dir + "/share_screenshot.png") << "png";
    std::ofstream(outside) << "secret";
    // The link's own name lies inside the data folder, so only following it reveals that the file
    // is outside.
    ASSERT_EQ(symlink(outside.c_str(), (dir + "/link.png").c_str()), 0);
    sb::ApplicationInfo info;
    info.dataPath = dir;
    sb::World world(info);
    sb::sdk::SimShareSheet sheet(world, dir, false);
    struct Case {
        std::string path;
        sb::ShareResult result;
    };
    // The second path climbs out of the folder: substr(5) drops a leading "/tmp/", so with
    // temporary folders there it leads from dir through ".." to the secret file. The third and
    // fourth are the link and a name that does not exist.
    for (const Case& c :
         {Case{dir + "/share_screenshot.png", sb::ShareResult::Shared},
          Case{dir + "/../" + outside.substr(5), sb::ShareResult::Failed},
          Case{dir + "/link.png", sb::ShareResult::Failed}, Case{dir + "/missing.png", sb::ShareResult::Failed}}) {
        // No case expects Cancelled, so while it is still there the callback has not run.
        sb::ShareResult got = sb::ShareResult::Cancelled;
        sheet.Share({c.path, "", ""}, [&](sb::ShareResult r) { got = r; });
        EXPECT_EQ(got, sb::ShareResult::Cancelled) << "not inside the call";
        Frames(world, 1);
        EXPECT_EQ(got, c.result) << c.path;
    }
    ASSERT_EQ(sheet.shared().size(), 1u);
    // 21 is the length of "/share_screenshot.png". Only the end is compared, which leaves open how
    // the folder part is written.
    EXPECT_EQ(sheet.shared()[0].substr(sheet.shared()[0].size() - 21), "/share_screenshot.png");
    EXPECT_TRUE(world.app().openedUrls().empty()) << "headless, nothing is opened";
}

// On the desktop the shared picture goes to the system's opener, through the same opener the
// desktop window installs (here recording what it would launch).
TEST(ShareSheet, OnTheDesktopThePictureGoesToTheSystemsOpener) {
    // The space in the name makes the escaping visible: the address must contain %20.
    const std::string dir = TempDir() + "/data folder";
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    std::ofstream(dir + "/share_screenshot.png") << "png";
    sb::ApplicationInfo info;
    info.dataPath = dir;
    sb::World world(info);
    std::vector<std::string> launched;
    // Uses the real desktop opener with a launcher that only records, so its check against the
    // folder is tested without starting a program.
    world.app().SetUrlOpener([&](std::string_view url) {
        sb::OpenOnDesktop(url, dir, [&](const std::string& address) { launched.push_back(address); });
    });
    sb::sdk::SimShareSheet sheet(world, dir, true);
    sheet.Share({dir + "/share_screenshot.png", "", ""});
    // Goes up and back down into the same folder, giving "data folder/../data
    // folder/share_screenshot.png". It must be accepted and end as the same address as the plain
    // path.
    sheet.Share({dir + "/../" + dir.substr(dir.rfind('/') + 1) + "/share_screenshot.png", "", ""});
    sheet.Share({"/etc/passwd", "", ""});
    Frames(world, 1);
    // The expected address is built from the resolved folder, since the temporary folder may
    // itself be reached through a link. realpath allocates the result, hence the free.
    char* real = realpath(dir.c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string expected = sb::FileUrl(std::string(real) + "/share_screenshot.png");
    free(real);
    EXPECT_NE(expected.find("data%20folder/share_screenshot.png"), std::string::npos) << expected;
    EXPECT_EQ(launched, (std::vector<std::string>{expected, expected})) << "the file outside is not handed on";
}

TEST(ShareSheet, FileUrlsEscapeWhatAUrlCannotHold) {
    // A bare # would start a fragment and cut the path at "shot", so it becomes %23, while the
    // slashes stay because they separate the parts.
    EXPECT_EQ(sb::FileUrl("/home/a b/shot#1.png"), "file:///home/a%20b/shot%231.png");
    // Escaping works on bytes, not characters: each accented letter is two bytes in UTF-8, C3 and
    // A9, and becomes two escapes.
    EXPECT_EQ(sb::FileUrl("/d/\xc3\xa9t\xc3\xa9.png"), "file:///d/%C3%A9t%C3%A9.png");
}

}  // namespace
