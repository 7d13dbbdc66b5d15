// The simulated services through the program's session, as a player or a script reaches them:
// scripted clicks on the ads' own controls, with the outcome the game reports.
#include <gtest/gtest.h>

#include "tests/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/session.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace {

std::string TempDir() { return sb::test::TempDir("sb-services-"); }

TEST(ServicesSession, AScriptWatchesARewardedVideoToTheEndOrClosesItEarly) {
    sb::Log::SetQuiet(true);
    struct Case {
        const char* closeAt;  // seconds; the video is shown at 1 s and lasts 5 s
        const char* status;
    };
    for (const Case c : {Case{"3", "no reward"}, Case{"6.5", "reward earned: 1 coins"}}) {
        const std::string dir = TempDir();
        const std::string script = dir + "/script.txt";
        std::ofstream(script) << "1 click ShowVideo\n" << c.closeAt << " click AdVideoClose\n";
        sb::Options o;
        o.headless = true;
        o.demo = "services";
        o.dataDir = dir + "/data";
        o.inputScript = script;
        sb::Session session(o);
        std::string error;
        ASSERT_TRUE(session.Init(error)) << error;
        for (int i = 0; i < 8 * 60; ++i) ASSERT_TRUE(session.Step(sb::Session::kHeadlessFrame));
        sb::GameObject* status = session.world().FindObject("Status");
        ASSERT_NE(status, nullptr);
        const sb::Text* text = status->GetComponentInChildren<sb::Text>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), c.status) << "closed at " << c.closeAt;
        session.Finish();
    }
}

}  // namespace
