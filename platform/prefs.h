// The preferences store. Skeleton: the preferences service fills this in.
#pragma once

#include <string>

namespace sb {

class Prefs {
public:
    Prefs();
    ~Prefs();
    // Engine side: reads the store kept in `dataDir` (empty: memory only).
    void Open(const std::string& dataDir);
};

}  // namespace sb
