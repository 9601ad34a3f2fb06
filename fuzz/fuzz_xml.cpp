// XML flattening: the promotion list and the language files become parallel lists of element
// names and values, or an error.
#include "FuzzCheck.h"
#include "android/XmlFlatten.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const platform::FlatXml flat = platform::flattenXml(fuzzText(data, size));
    FUZZ_CHECK(flat.tags.size() == flat.values.size());
    FUZZ_CHECK(flat.ok == flat.error.empty());
    if (!flat.ok) FUZZ_CHECK(flat.tags.empty());
    return 0;
}
