/*
 * Parses XML text with pugixml and lists its leaf elements. The parse and a count of the top-level
 * elements come first, and either can end the call with an error and empty lists. Only then does
 * the tree walk add one tag and one value per leaf, which keeps both lists equally long.
 */
#include "android/XmlFlatten.h"

#include <fmt/format.h>
#include <pugixml.hpp>

namespace platform {

namespace {

std::string_view trimmed(std::string_view s) {
    constexpr std::string_view kSpace = " \t\r\n";
    const auto first = s.find_first_not_of(kSpace);
    // Nothing but white space: substr would throw on npos.
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

// pugixml's traversal keeps its own stack, so deeply nested documents cannot exhaust ours.
class LeafCollector : public pugi::xml_tree_walker {
  public:
    explicit LeafCollector(FlatXml& out) : out_(out) {}

    bool for_each(pugi::xml_node& node) override {
        if (node.type() != pugi::node_element) return true;
        std::string text;
        for (pugi::xml_node child : node.children()) {
            // A container is skipped, but true keeps the walk going into its children; false would
            // end the whole traversal.
            if (child.type() == pugi::node_element) return true;
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
                text += child.value();
        }
        out_.tags.emplace_back(node.name());
        out_.values.emplace_back(trimmed(text));
        return true;
    }

  private:
    FlatXml& out_;
};

}  // namespace

FlatXml flattenXml(std::string_view text) {
    FlatXml flat;
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
    if (!parsed) {
        flat.error = fmt::format("{} at offset {}", parsed.description(), parsed.offset);
        return flat;
    }
    int roots = 0;
    // pugixml accepts several top-level elements: "<a/><b/>" parses without error and is refused
    // here with a count of 2.
    for (pugi::xml_node child : doc.children()) roots += child.type() == pugi::node_element;
    if (roots != 1) {
        flat.error = fmt::format("{} root elements where a document has one", roots);
        return flat;
    }
    LeafCollector collector(flat);
    doc.traverse(collector);
    flat.ok = true;
    return flat;
}

}  // namespace platform
