// Rich text of the GUI's labels: <color=Name>…</color> and <color=#RRGGBB[AA]>…</color>,
// nested. Malformed markup is shown as it was written: an unknown colour, a stray '<' or
// '</color>' is text; a tag left open colours the rest.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Painter2D.h"

namespace eng {

struct RichRun {
    std::string text;
    Color color;
};

// A colour by name (case-insensitive: "White", "grey", "gray") or "#RRGGBB" / "#RRGGBBAA".
std::optional<Color> parseColor(std::string_view name);

// Runs in order; text outside any tag has `base`. Adjacent runs of one colour are merged, and
// empty runs are left out.
std::vector<RichRun> parseRichText(std::string_view text, const Color& base);

// The text a player sees: the markup that parseRichText understands removed.
std::string stripRichText(std::string_view text);

}  // namespace eng
