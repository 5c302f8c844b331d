/*
 * Moves presets between memory, files and the clipboard. A bank writes its slots in order under
 * one element and reads them back by position, leaving the content to each preset. File readers
 * share openPresetDocument, which sorts a failed open into missing or unreadable before the caller
 * judges the root; file writers share writeRootDocument. The clipboard functions wrap a single
 * preset in a root named after its kind's type, and that type is compared before anything is
 * parsed.
 */
#include "presets/PresetBank.h"

#include <sstream>

#include "core/DebugLogger.h"
#include "core/UnreadableFile.h"
#include "fxauto/SettingsXML.h"
#include "fxauto/XMLNames.h"
#include "presets/PresetFiles.h"

namespace prasket::presets {

PresetBank::PresetBank(PresetKind kind) : _kind(kind)
{
    for (auto& preset : _presets)
        preset = makePreset(kind);
}

void PresetBank::spitXML(pugi::xml_node parent) const
{
    pugi::xml_node element = parent.append_child("bank");
    for (const auto& preset : _presets)
        if (preset) preset->spitXML(element);
}

bool PresetBank::eatXML(pugi::xml_node element)
{
    if (!isNamed(element, "bank")) {
        DebugLogger::logMessage("Error: not PresetBank XML node.");
        return false;
    }
    unsigned slot = 0;
    // Only elements count towards the slot number, so comments and text between them shift
    // nothing; a thirteenth element is not read.
    for (pugi::xml_node child = element.first_child(); child && slot < kNumPresets; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        if (_presets[slot]) _presets[slot]->eatXML(child);
        ++slot;
    }
    return true;
}

std::unique_ptr<pugi::xml_document> openPresetDocument(const std::string& path, PresetFileResult& result)
{
    // An empty reason after a failed open is taken to mean there is no file, which tells Missing
    // from Unreadable.
    std::string whyUnreadable;
    std::unique_ptr<pugi::xml_document> document = openXML(path, &whyUnreadable);
    if (document) {
        result = PresetFileResult::Read;
    } else if (whyUnreadable.empty()) {
        result = PresetFileResult::Missing;
    } else {
        // The next save replaces the whole file: keep what the user may still recover.
        keepUnreadableFileAside(path, whyUnreadable);
        result = PresetFileResult::Unreadable;
    }
    return document;
}

bool writeRootDocument(const std::string& path, const std::function<void(pugi::xml_node)>& spit)
{
    pugi::xml_document document;
    // XML wants the declaration ahead of the root, so it goes in before spit runs.
    addXMLDeclaration(document);
    spit(document);
    return writeXMLDocument(document, path);
}

bool writePresetFile(const Preset& preset, const std::string& path)
{
    return writeRootDocument(path, [&](pugi::xml_node root) { preset.spitXML(root); });
}

PresetFileResult readPresetFile(Preset& preset, const std::string& path)
{
    PresetFileResult result;
    auto document = openPresetDocument(path, result);
    if (!document) return result;
    pugi::xml_node root = document->document_element();
    // eatXML ignores a foreign element silently, so the root is checked here to be able to report
    // it.
    if (!isNamed(root, kindNames(preset.kind()).element)) return PresetFileResult::Foreign;
    preset.eatXML(root);
    return PresetFileResult::Read;
}

std::string bankFileExtension(PresetKind kind)
{
    // For FX this gives "PresetFXBank".
    return std::string(kindNames(kind).extension) + "Bank";
}

bool writeBankFile(const PresetBank& bank, const std::string& path)
{
    return writeRootDocument(path, [&](pugi::xml_node root) { bank.spitXML(root); });
}

PresetFileResult readBankFile(PresetBank& bank, const std::string& path)
{
    PresetFileResult result;
    auto document = openPresetDocument(path, result);
    if (!document) return result;
    return bank.eatXML(document->document_element()) ? PresetFileResult::Read : PresetFileResult::Foreign;
}

std::string pasteboardType(PresetKind kind)
{
    return std::string("PresetDataPBType") + kindNames(kind).extension;
}

std::string pasteboardRecord(const Preset& preset)
{
    pugi::xml_document document;
    preset.spitXML(document.append_child(pasteboardType(preset.kind()).c_str()));
    std::ostringstream bytes;
    document.save(bytes, "\t", pugi::format_indent | pugi::format_no_declaration);
    return bytes.str();
}

bool pastePasteboardRecord(Preset& preset, const std::string& type, const std::string& bytes)
{
    if (type != pasteboardType(preset.kind())) return false;
    pugi::xml_document document;
    if (!document.load_buffer(bytes.data(), bytes.size())) return false;
    // The record is indented, but pugixml's default parsing drops whitespace-only text, so the
    // first child is the preset's element.
    pugi::xml_node element = document.document_element().first_child();
    if (!element) return false;
    preset.eatXML(element);
    return true;
}

}  // namespace prasket::presets
