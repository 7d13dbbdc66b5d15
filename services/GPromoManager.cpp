#include "services/GPromoManager.h"

#include <cstdio>

#include "platform/engine.h"
#include "platform/format.h"
#include "platform/prefs.h"

void GPromoManager::OnCreated() {
    UpdateSave();
    UpdateLink();
}

// The game's clock: the session's local start time, put back into this machine's time zone the
// way stored times are read (mktime), plus the game's real time since the start. Stored times and
// this clock then stand in the same relation in every time zone, so a replay sees what the run saw.
std::time_t GPromoManager::Now() const {
    if (clock) return clock();
    sb::World& w = world();
    const int64_t start = w.app().info().localClockStart;
    if (start == 0) return std::time(nullptr);
    const std::time_t local = static_cast<std::time_t>(start);
    std::tm tm{};
    gmtime_r(&local, &tm);
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    return (t == static_cast<std::time_t>(-1) ? local : t) + static_cast<std::time_t>(w.time().realtimeSinceStartup);
}

std::string GPromoManager::FormatTime(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

bool GPromoManager::ParseTime(const std::string& text, std::time_t& out) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char sep = 0;
    int used = 0;
    // Date, then optionally a 'T' or a space and the time, seconds optional.
    const int n = std::sscanf(text.c_str(), " %4d-%2d-%2d%n%c%2d:%2d:%2d", &y, &mo, &d, &used, &sep, &h, &mi, &s);
    // The count leaves out %n: a date alone gives 3, a separator makes it 4, hour and minute 6,
    // seconds 7. Hence 4 and 5 mean a time that breaks off.
    if (n < 3) return false;
    if (n >= 4 && sep != ' ' && sep != 'T') return false;
    if (n == 4 || n == 5) return false;  // a time begun but not given
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60 || y < 1900) return false;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // With -1 mktime works out by itself whether summer time applies on that date.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return false;
    out = t;
    return true;
}

void GPromoManager::UpdateSave() {
    const sb::Prefs& prefs = world().prefs();
    const std::string saved = prefs.GetString(NEXT_VISIT_PREFS, "");
    std::time_t t = 0;
    // A missing, empty or unreadable time counts as no lock: the promotion is open.
    m_NextVisit = !saved.empty() && ParseTime(saved, t) ? t : Now();
    const int count = static_cast<int>(m_Data.size());
    const int stored = prefs.GetInt(INDEX_PREFS, 0);
    // The list may have become shorter since the position was stored: a stored 4 with three
    // promotions becomes 2, the last one.
    m_Index = count == 0 ? 0 : (stored < 0 ? 0 : (stored > count - 1 ? count - 1 : stored));
}

void GPromoManager::UpdateLink() {
    if (m_Data.empty()) {
        m_PromoLink.clear();
        return;
    }
    sb::FormatTo(m_PromoLink, FORMAT, m_Data[static_cast<std::size_t>(m_Index)].packageId);
}

double GPromoManager::GetRemainTimeSpan() const { return std::difftime(m_NextVisit, Now()); }

bool GPromoManager::CanVisit() const { return GetRemainTimeSpan() <= 0; }

const sb::Sprite* GPromoManager::GetSprite() const {
    return m_Data.empty() ? nullptr : m_Data[static_cast<std::size_t>(m_Index)].sprite;
}

void GPromoManager::Visit() {
    if (m_Data.empty() || GetRemainTimeSpan() > 0) return;
    sb::Prefs& prefs = world().prefs();
    // Minutes to seconds: the default interval of 60 locks for 3600 seconds.
    m_NextVisit = Now() + static_cast<std::time_t>(m_Interval) * 60;
    prefs.SetString(NEXT_VISIT_PREFS, FormatTime(m_NextVisit));
    // Wraps at the end: with three promotions, position 2 is followed by 0.
    m_Index = (m_Index + 1) % static_cast<int>(m_Data.size());
    prefs.SetInt(INDEX_PREFS, m_Index);
    // Still the link of the promotion that was shown.
    world().app().OpenURL(m_PromoLink);
    UpdateLink();
}

void GPromoManager::VisitPromoIOS() {
    std::string link;
    sb::FormatTo(link, IOS_FORMAT, iosAppID);
    world().app().OpenURL(link);
}
