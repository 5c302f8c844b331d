/*
 * Keeps a list of projection mappings, loads and saves it as XML, and hands mappings to the
 * renderers. _selectedMapping points into the list, and _editorMapping is a working copy of it:
 * the editor draws the copy, the output draws the selected mapping. Edits change both under
 * _displayLinkLock, so they reach the output without a save. The list gets a default mapping
 * whenever it would be empty, which keeps the selection valid.
 */
#include "advout/AdvancedOutputController.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <pugixml.hpp>

#include "advout/MappingDrawing.h"
#include "advout/QuadWarper.h"
#include "core/DebugLogger.h"
#include "core/UnreadableFile.h"
#include "core/XMLFiles.h"
#include "platform/CLocaleNumber.h"
#include "platform/DisplayLock.h"

namespace prasket {

namespace {

// Text of blanks alone gives an empty string. For "  Wall " the first and last kept characters are
// at 2 and 5, so the length is 5 - 2 + 1 = 4.
std::string trimmed(const std::string& text)
{
    const char* const blanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

// The maximum is raised to at least kMinimumDimension, so the range used by usableDimensions
// cannot be inverted. The reset gives _selectedMapping a target before loadMappings is called.
AdvancedOutputController::AdvancedOutputController(platform::DisplayLock& displayLock, std::string filePath,
                                                   float maximumDimension, std::unique_ptr<QuadWarper> warper)
    : _displayLinkLock(displayLock),
      _filePath(std::move(filePath)),
      _maximumDimension(std::max(maximumDimension, kMinimumDimension)),
      _quadWarper(std::move(warper))
{
    resetToOneDefaultMapping();
}

AdvancedOutputController::~AdvancedOutputController() = default;

// Ownership passes to the caller; from then on the editor's renderer is handed a null warper.
std::unique_ptr<QuadWarper> AdvancedOutputController::takeQuadWarper()
{
    std::lock_guard locked(_displayLinkLock);
    return std::move(_quadWarper);
}

void AdvancedOutputController::resetToOneDefaultMapping()
{
    _projectionMappings.clear();
    _projectionMappings.push_back(std::make_unique<ProjectionMapping>());
    // The pointer stays good when the vector grows, because the vector moves the unique_ptrs and
    // not the mappings they own.
    _selectedMapping = _projectionMappings.front().get();
    _editorMapping = *_selectedMapping;
}

MappingDimensions AdvancedOutputController::usableDimensions(MappingDimensions dimensions) const
{
    const auto usable = [this](float side) {
        // Written as a negation so that NaN, which fails every comparison, also becomes the
        // minimum.
        if (!(side >= kMinimumDimension)) return kMinimumDimension;
        return std::min(side, _maximumDimension);
    };
    return {usable(dimensions.width), usable(dimensions.height)};
}

void AdvancedOutputController::loadMappings()
{
    std::vector<std::unique_ptr<ProjectionMapping>> mappings;
    long selectedIndex = 0;
    pugi::xml_document document;
    std::error_code error;
    // If the check itself fails, exists answers false and the file is treated as missing, which
    // leads to the default mapping.
    if (std::filesystem::exists(_filePath, error)) {
        const pugi::xml_parse_result result =
            document.load_file(_filePath.c_str(), pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_cdata);
        if (!result) {
            // pugixml can leave a partly parsed tree after an error. The reset drops it, so no
            // half-read list is taken over and the default mapping is used.
            keepUnreadableFileAside(_filePath, result.description());
            document.reset();
        }
    }
    const pugi::xml_node root = document.document_element();
    if (root && std::strcmp(root.name(), "mappings") == 0) {
        for (const pugi::xml_node element : root.children(ProjectionMapping::XMLName())) {
            auto mapping = std::make_unique<ProjectionMapping>();
            mapping->eatXML(element);
            // Only the editor's fields refuse sizes that cannot be rendered; a hand-edited file
            // is brought within them here.
            mapping->setDimensions(usableDimensions(mapping->dimensions()));
            mappings.push_back(std::move(mapping));
        }
        if (const pugi::xml_attribute index = root.attribute("selectedindex"))
            selectedIndex = long(platform::strtodC(index.value()));
    }

    // The file is parsed into a local list first, so the lock is held only while the lists are
    // exchanged.
    std::lock_guard locked(_displayLinkLock);
    if (mappings.empty()) {
        resetToOneDefaultMapping();
        return;
    }
    // This frees the old mappings and leaves _selectedMapping dangling until it is set again
    // below, so both steps must stay under one lock.
    _projectionMappings = std::move(mappings);
    // With three mappings, a stored index of 3 or -1 falls back to the first one.
    const bool inside = selectedIndex >= 0 && size_t(selectedIndex) < _projectionMappings.size();
    _selectedMapping = _projectionMappings[inside ? size_t(selectedIndex) : 0].get();
    _editorMapping = *_selectedMapping;
}

bool AdvancedOutputController::saveMappings() const
{
    pugi::xml_document document;
    addXMLDeclaration(document);
    pugi::xml_node root = document.append_child("mappings");
    for (const auto& mapping : _projectionMappings)
        mapping->spitXML(root);
    root.append_attribute("selectedindex") = unsigned(indexForSelectedMapping());
    std::error_code error;
    // The error is not examined: if the folder cannot be made, the write below fails and its
    // answer reaches the caller.
    std::filesystem::create_directories(std::filesystem::path(_filePath).parent_path(), error);
    return writeXMLFileAtomically(document, _filePath);  // a failure is reported there
}

size_t AdvancedOutputController::indexForSelectedMapping() const
{
    // Compares addresses, so mappings with equal titles are told apart.
    for (size_t index = 0; index < _projectionMappings.size(); ++index)
        if (_projectionMappings[index].get() == _selectedMapping) return index;
    return 0;
}

Size AdvancedOutputController::selectedDimensions() const
{
    const MappingDimensions dimensions = usableDimensions(_selectedMapping->dimensions());
    // Rounds down to whole numbers after the limits are applied: a width of 1920.7 within them
    // gives 1920.
    return {std::floor(dimensions.width), std::floor(dimensions.height)};
}

void AdvancedOutputController::setEditor(AdvancedOutputEditor* editor)
{
    std::lock_guard locked(_displayLinkLock);
    _editor = editor;
    // The working copy is taken afresh, so an editor starts from the selected mapping's current
    // values. Null closes the editor.
    _editorMapping = *_selectedMapping;
    _isOpen.store(editor != nullptr);
}

ProjectionMapping AdvancedOutputController::workingCopy() const
{
    return _editorMapping;
}

void AdvancedOutputController::onMappingViewChange(const ProjectionMapping& copy)
{
    std::lock_guard locked(_displayLinkLock);
    _editorMapping = copy;
    // The title in the view's copy is replaced before the values are passed on, so a change in the
    // view cannot undo a rename.
    _editorMapping.setTitle(_selectedMapping->title());
    _selectedMapping->takeValuesFromProjectionMapping(_editorMapping);
}

void AdvancedOutputController::onResetPointsButton()
{
    std::lock_guard locked(_displayLinkLock);
    _editorMapping.resetPoints();
    _selectedMapping->takeValuesFromProjectionMapping(_editorMapping);
}

bool AdvancedOutputController::onSaveButton(const std::string& title)
{
    return renameSelectedMapping(title);
}

void AdvancedOutputController::setDimensions(float width, float height)
{
    const MappingDimensions dimensions = usableDimensions({width, height});
    std::lock_guard locked(_displayLinkLock);
    _editorMapping.setDimensions(dimensions);
    _selectedMapping->setDimensions(dimensions);
}

void AdvancedOutputController::onAddPresetButton()
{
    std::lock_guard locked(_displayLinkLock);
    _projectionMappings.push_back(std::make_unique<ProjectionMapping>());
    selectMapping(_projectionMappings.size() - 1);
}

void AdvancedOutputController::onRemovePresetButton()
{
    std::lock_guard locked(_displayLinkLock);
    // The index must be found before the erase, which destroys the selected mapping.
    const size_t removed = indexForSelectedMapping();
    _projectionMappings.erase(_projectionMappings.begin() + ptrdiff_t(removed));
    _selectedMapping = nullptr;
    if (_projectionMappings.empty()) {
        resetToOneDefaultMapping();
        return;
    }
    // The mapping that moves into the gap is selected, or the new last one: removing index 2 of
    // three selects min(2, 1) = 1.
    selectMapping(std::min(removed, _projectionMappings.size() - 1));
}

bool AdvancedOutputController::selectTableIndex(size_t index)
{
    if (index >= _projectionMappings.size()) return false;
    std::lock_guard locked(_displayLinkLock);
    selectMapping(index);
    return true;
}

// Takes no lock and checks no range: callers hold the lock and pass a valid index. Overwriting the
// working copy loses nothing, as edits are already in the mapping they were made to.
void AdvancedOutputController::selectMapping(size_t index)
{
    _selectedMapping = _projectionMappings[index].get();
    _editorMapping = *_selectedMapping;
}

bool AdvancedOutputController::renameSelectedMapping(const std::string& text)
{
    const std::string title = trimmed(text);
    // A blank title is refused and the old one stays.
    if (title.empty()) return false;
    std::lock_guard locked(_displayLinkLock);
    _selectedMapping->setTitle(title);
    _editorMapping.setTitle(title);
    return true;
}

void AdvancedOutputController::renderAdvancedOutputForFBO(const OpenGLFBOKit* fbo)
{
    // Draws nothing without both an editor and a target.
    if (_editor && fbo) _editor->renderAdvancedOutputForFBO(fbo, _editorMapping, _quadWarper.get());
}

void AdvancedOutputController::renderAdvancedOutputForFBO(OpenGLFBOKit* fbo, bool, bool flipHorizontal,
                                                          bool flipVertical, OutputColorFilter* filter)
{
    renderOutputMapping(fbo, *_selectedMapping, flipHorizontal, flipVertical, filter);
}

}  // namespace prasket
