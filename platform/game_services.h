// The game-services client the game codes against (sign-in and leaderboards), and the engine's
// social platform slot that such a client is installed into.
//
// Callbacks run on the main thread, possibly inside the call that started the work. Without an
// installed client the unavailable one answers at once: sign-in and score reports fail, the
// leaderboard screen does not open.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/function.h"

namespace sb {

// What the engine's social calls reach: the local user and leaderboards.
class SocialPlatform {
public:
    using Result = InplaceFunction<void(bool success)>;
    virtual ~SocialPlatform() = default;
    // Signs the local user in; `done` (optional) tells whether it worked.
    virtual void Authenticate(Result done = nullptr) = 0;
    virtual bool authenticated() const = 0;
    // Reports `score` to the leaderboard `leaderboardId`; fails while not signed in.
    virtual void ReportScore(int64_t score, std::string_view leaderboardId, Result done = nullptr) = 0;
    // Opens the client's own leaderboard screen over the game (nothing while not signed in).
    virtual void ShowLeaderboardUI() = 0;
};

class GameServices : public SocialPlatform {
public:
    // Prepares the client; call once before anything else.
    virtual void Initialize() = 0;
    // Makes this client the engine's social platform.
    void Activate();
};

// The installed game-services client, or the unavailable one. Main thread.
GameServices& gameServices();
// Installs `client` (not owned; it must outlive its installation) and returns the one it replaces
// (none for the unavailable default); none restores the default. A replaced client that was the
// social platform stops being it.
GameServices* InstallGameServices(GameServices* client);

// The engine's active social platform: the last activated client, else the unavailable one.
SocialPlatform& socialPlatform();
// Sets it directly (none: the unavailable one). Main thread.
void SetSocialPlatform(SocialPlatform* platform);

}  // namespace sb
