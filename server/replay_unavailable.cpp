// A build without the game's replay: no verifier, so every submission is refused (503).
#include "server/verifier.h"

namespace sb::server {

std::unique_ptr<RunVerifier> MakeReplayVerifier(unsigned, const std::string&) { return nullptr; }
int RunVerifyWorker() { return 1; }

}  // namespace sb::server
