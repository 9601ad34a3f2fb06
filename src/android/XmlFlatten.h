// Flattens an XML document into two parallel lists, element names and values, the way the
// game reads its language files and the house promotion list.
//
// Every element that has no child element reports one entry, in document order: its name and
// its text (text and CDATA joined, entities decoded, white space at both ends removed).
// Elements that hold child elements report nothing themselves, so the enclosing root of
//     <language><text key="yes">Oui</text><text key="no">Non</text></language>
// stays out and the list is "Oui", "Non"; an empty element reports an empty value.
// Attributes, comments and processing instructions are not reported. A text without exactly
// one root element is not a document.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct FlatXml {
    bool ok = false;
    std::string error;  // why the text is not a document, when !ok
    std::vector<std::string> tags;
    std::vector<std::string> values;
};

FlatXml flattenXml(std::string_view text);

}  // namespace platform
