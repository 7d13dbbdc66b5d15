// Where a desktop sends a link: a web page address is opened as it is, and a phone's store link
// becomes the web page of the same store entry through the one table below; nothing else is
// handed to the system's opener.
#pragma once

#include <string>
#include <string_view>

namespace sb {

// The http(s) address to open for `url`, or false when there is none.
bool WebAddressFor(std::string_view url, std::string& out);

}  // namespace sb
