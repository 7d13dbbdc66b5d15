// Where a desktop sends a link: a web page address is opened as it is, a phone's store link
// becomes the web page of the same store entry through the one table of web_address.cpp, and a
// file address is opened only for an existing file inside the data folder (the shared picture);
// nothing else is handed to the system's opener.
#pragma once

#include <string>
#include <string_view>

#include "platform/function.h"

namespace sb {

// The http(s) address to open for `url`, or false when there is none.
bool WebAddressFor(std::string_view url, std::string& out);

// The file URL of an absolute path, with everything but unreserved characters and '/' escaped.
std::string FileUrl(const std::string& path);

// What the desktop opens for `url`: the web address WebAddressFor gives, or for a file URL
// ("file:///...", escapes decoded) the file URL of the file it names, links followed, when that is
// an existing file strictly inside `dataFolder`; false for anything else.
bool DesktopAddressFor(std::string_view url, const std::string& dataFolder, std::string& out);

// The desktop's link opener: hands what DesktopAddressFor allows to `launch` (the system's
// opener, which logs its own failures) and logs one warning for anything it refuses.
void OpenOnDesktop(std::string_view url, const std::string& dataFolder,
                   const InplaceFunction<void(const std::string&)>& launch);

}  // namespace sb
