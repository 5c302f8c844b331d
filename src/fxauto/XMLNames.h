// Small pugixml helpers shared by the FX automation's readers and writers.
#pragma once

#include <cstring>
#include <string>

#include <pugixml.hpp>

namespace prasket {

inline bool isNamed(pugi::xml_node node, const char* name)
{
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

// Appends <name>text</name> to `parent`.
inline pugi::xml_node appendTextElement(pugi::xml_node parent, const char* name, const std::string& text)
{
    pugi::xml_node element = parent.append_child(name);
    element.text().set(text.c_str());
    return element;
}

}  // namespace prasket
