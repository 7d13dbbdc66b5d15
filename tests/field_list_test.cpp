// Field lists: content that sets a listed field is held to the domain the command line checks; a
// value outside it is a content fault, logged, and the field keeps what it had.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/overrides.h"
#include "platform/engine.h"
#include "platform/fields.h"
#include "screens/Continue.h"
#include "services/GPromoManager.h"
#include "tests/content_faults.h"

namespace {

TEST(FieldLists, ContentIsHeldToTheDomainTheCommandLineChecks) {
    std::vector<std::string> errors;
    sb::Log::SetQuiet(true);
    sb::Log::SetSink([&errors](sb::Log::Level l, std::string_view line) {
        if (l == sb::Log::Level::Error) errors.emplace_back(line);
    });
    {
        const sbtest::ExpectContentFaults expected;
        sb::World world;
        GPromoManager& promo = world.CreateObject("GPromoManager").AddComponent<GPromoManager>();
        Continue& offer = world.CreateObject("Continue").AddComponent<Continue>();

        sb::SetField(promo, &GPromoManager::m_Interval, 525600);  // the range is closed
        sb::SetField(promo, &GPromoManager::iosAppID, "1460083721");
        sb::SetField(offer, &Continue::m_WaitTime, 0.0f);
        EXPECT_EQ(promo.m_Interval, 525600);
        EXPECT_EQ(promo.iosAppID, "1460083721");
        EXPECT_EQ(offer.m_WaitTime, 0.0f);
        EXPECT_TRUE(errors.empty());

        sb::SetField(promo, &GPromoManager::m_Interval, 525601);
        sb::SetField(promo, &GPromoManager::iosAppID, "12ab");
        sb::SetField(offer, &Continue::m_WaitTime, std::nanf(""));
        sb::SetField(offer, &Continue::m_WaitTime, -1.0f);
        EXPECT_EQ(promo.m_Interval, 525600);
        EXPECT_EQ(promo.iosAppID, "1460083721");
        EXPECT_EQ(offer.m_WaitTime, 0.0f);
    }
    sb::Log::SetSink(nullptr);
    sb::Log::SetQuiet(false);
    ASSERT_EQ(errors.size(), 3u) << "the same field's fault logs once per world";
    EXPECT_NE(errors[0].find("GPromoManager.interval"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("GPromoManager.iosAppID"), std::string::npos) << errors[1];
    EXPECT_NE(errors[2].find("Continue.waitTime"), std::string::npos) << errors[2];

    // The command line reads the same list: the value content may set, --set may set, and no other.
    std::string error;
    EXPECT_TRUE(sb::CheckOverrides({"GPromoManager.interval=525600", "Continue.waitTime=0"}, error)) << error;
    EXPECT_FALSE(sb::CheckOverrides({"GPromoManager.interval=525601"}, error));
    EXPECT_NE(sb::OverridableFields().find("  GPromoManager.iosAppID (text: digits (at most 20))\n"),
              std::string::npos);
}

}  // namespace
