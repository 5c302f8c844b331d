// Copy and paste of settings objects (a curve, a sequencer row binding, a mixer FX binding)
// through the general clipboard: an XML document whose root element is named like the
// clipboard type, serialised pretty-printed and wrapped in a keyed archive of one data object,
// offered under that type alone.
//
// What comes back from the clipboard is outside input (another program may have put it
// there): the archive is decoded by the checked keyed-archive reader and the XML parsed
// without DTDs or entities; anything that does not unwrap or parse answers nothing.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>

#include <pugixml.hpp>

namespace prasket::settings_clipboard {

// Replaces the clipboard's content with the document whose root `type` `fill` fills.
void copy(const char* type, const std::function<void(pugi::xml_node root)>& fill);
// Whether the clipboard offers data of `type`.
bool offers(const char* type);
// The document on the clipboard under `type`; nothing when it is not there or cannot be read.
std::unique_ptr<pugi::xml_document> paste(const char* type);

}  // namespace prasket::settings_clipboard
