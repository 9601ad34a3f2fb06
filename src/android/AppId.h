// Application ids ("com.hollowmere.lullabell") as the store, the package checks and the house
// promotion take them. Anything else is refused before it can reach a file name, an address
// or a launched program.
#pragma once

#include <string_view>

namespace platform {

// Letters, digits, '.', '_' and '-' only. At most 247 characters, so that the id followed by
// ".desktop" still fits a file name.
inline bool isApplicationId(std::string_view id) {
    if (id.empty() || id.size() > 247) return false;
    for (char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

}  // namespace platform
