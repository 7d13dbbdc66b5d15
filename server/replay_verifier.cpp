#include "server/verifier.h"

namespace sb::server {

std::unique_ptr<RunVerifier> MakeReplayVerifier() { return nullptr; }

}  // namespace sb::server
