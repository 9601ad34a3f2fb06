// The tag reader of the ad configuration: the first line names the tag, the rest is the answer;
// the first byte's low bit says whether spaces are kept.
#include "FuzzCheck.h"
#include "android/AlertHandlerPlugin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool withSpace = data[0] & 1;
    const std::string rest = fuzzText(data + 1, size - 1);
    const auto newline = rest.find('\n');
    const std::string tag = rest.substr(0, newline);
    const std::string message = newline == std::string::npos ? "" : rest.substr(newline + 1);
    const std::string value = AlertHandlerPlugin::LoadParsedXmlAndGetValue(tag, message, withSpace);
    // A value is never markup, and without spaces it has none.
    FUZZ_CHECK(value.find('<') == std::string::npos || value.find('>') == std::string::npos);
    if (!withSpace) FUZZ_CHECK(value.find(' ') == std::string::npos);
    FUZZ_CHECK(value.size() <= message.size());
    return 0;
}
