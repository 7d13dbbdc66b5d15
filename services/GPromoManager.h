// Rotates through a list of promoted apps: the menu shows the current one's picture while a visit
// is due; a visit opens its store page, locks the promotion for a while and moves on to the next.
// The lock time and the position survive restarts.
// Names fixed by the game's design (keep them letter for letter): GPromoManager, FORMAT, Visit, PromoData, packageId,
// sprite, m_Interval, m_Data, iosAppID, UpdateSave, UpdateLink, CanVisit, GetRemainSeconds, GetRemainTimeSpan,
// GetSprite, VisitPromoIOS, m_NextVisit, index, m_Index, m_PromoLink.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "platform/fields.h"
#include "platform/function.h"
#include "run/MonoSingleton.h"

namespace sb {
struct Sprite;
}

class GPromoManager : public MonoSingleton<GPromoManager> {
public:
    static constexpr const char* FORMAT = "market://details?id={0}";
    static constexpr const char* NEXT_VISIT_PREFS = "GPromoManager.NextVisit";
    static constexpr const char* INDEX_PREFS = "GPromoManager.Index";
    // The iOS store's app-link prefix.
    static constexpr const char* IOS_FORMAT = "itms-apps://itunes.apple.com/app/id{0}";

    struct PromoData {
        std::string packageId;
        const sb::Sprite* sprite = nullptr;
    };

    int m_Interval = 60;  // lock time after a visit, in minutes
    std::vector<PromoData> m_Data;
    std::string iosAppID;

    // Minutes the promotion rests after a visit (a year at most); the store id of the links.
    static constexpr sb::FieldList<GPromoManager, 2> kFields{
        "GPromoManager",
        {{sb::Field<GPromoManager>::Int("interval", &GPromoManager::m_Interval, 0, 525600),
          sb::Field<GPromoManager>::Text("iosAppID", &GPromoManager::iosAppID, sb::DecimalDigits,
                                         "digits (at most 20)")}}};

    // The local clock, in seconds; tests put a fake one here before the component is created.
    using Clock = sb::InplaceFunction<std::time_t()>;
    Clock clock;

    void UpdateSave();
    void UpdateLink();
    bool CanVisit() const;
    double GetRemainSeconds() const { return GetRemainTimeSpan(); }
    // Seconds from now to the next allowed visit (negative once it is allowed).
    double GetRemainTimeSpan() const;
    const sb::Sprite* GetSprite() const;
    void Visit();
    void VisitPromoIOS();

    std::time_t nextVisit() const { return m_NextVisit; }
    int index() const { return m_Index; }
    const std::string& promoLink() const { return m_PromoLink; }

    // The text form of a stored time (local date and time) and its lenient reading; false when
    // the text is no date and time.
    static std::string FormatTime(std::time_t t);
    static bool ParseTime(const std::string& text, std::time_t& out);

protected:
    void OnCreated() override;

private:
    std::time_t Now() const;

    std::time_t m_NextVisit = 0;
    std::string m_PromoLink;
    int m_Index = 0;
};
