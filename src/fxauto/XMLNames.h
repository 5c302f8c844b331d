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

// The three names of an effect binding (a sequencer row or a mixer FX binding): its title, its
// effect and its blend mode, as "displayname", "unitname" and "blendmode" children.
inline void spitBindingNames(pugi::xml_node element, const std::string& title, const std::string& fxID,
                             const std::string& blendModeID)
{
    appendTextElement(element, "displayname", title);
    appendTextElement(element, "unitname", fxID);
    appendTextElement(element, "blendmode", blendModeID);
}

// Reads `child` into the name it holds; false when it is none of the three.
inline bool eatBindingName(pugi::xml_node child, std::string& title, std::string& fxID, std::string& blendModeID)
{
    if (isNamed(child, "displayname"))
        title = child.text().get();
    else if (isNamed(child, "unitname"))
        fxID = child.text().get();
    else if (isNamed(child, "blendmode"))
        blendModeID = child.text().get();
    else
        return false;
    return true;
}

}  // namespace prasket
