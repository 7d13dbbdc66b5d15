// Hashes and random text for ids and tokens (OpenSSL).
#pragma once

#include <string>
#include <string_view>

namespace sb::server {

std::string Sha256Hex(std::string_view data);
std::string Sha1Hex(std::string_view data);
// `bytes` random bytes from the operating system's generator, as lowercase hex or base64url.
std::string RandomHex(size_t bytes);
std::string RandomBase64Url(size_t bytes);
// Equal texts, in a time that depends only on their lengths.
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace sb::server
