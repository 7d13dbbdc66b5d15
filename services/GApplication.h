// This game's two outside links: its own store page (built from the package identifier when
// created) and the social-network page set in the scene.
// Names fixed by the game's design (keep them letter for letter): GApplication, facebookPage, linkInMarket.
#pragma once

#include <string>

#include "platform/fields.h"
#include "run/MonoSingleton.h"

class GApplication : public MonoSingleton<GApplication> {
public:
    std::string facebookPage;  // scene setting
    std::string linkInMarket;  // built when created

    static constexpr sb::FieldList<GApplication, 1> kFields{
        "GApplication",
        {{sb::Field<GApplication>::Text("facebookPage", &GApplication::facebookPage, sb::WebPageOrNone,
                                        "an http or https address without blanks, or empty")}}};

    static constexpr const char* kMarketFormat = "market://details?id={0}";

protected:
    void OnCreated() override;
};
