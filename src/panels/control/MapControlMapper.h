// MapControlMapper: the one editor of the MIDI mappings of a single control. In mapping mode a
// click on a mappable widget opens a pop-up that points at the widget and lists the control's
// input and output mappings of the current mapping set as editable rows, with buttons to learn
// a new control from the next MIDI message, to learn a 14-bit control from a pair of control
// changes, to relearn a row, to add an output mapping and to switch between the regular and
// the advanced view. Learning itself is pollControl(), which the 1/60 s main-thread poll calls
// before it runs the MIDI interpreter.
//
// The mappings belong to ControlManager; every change goes through its operations under its
// object lock. The pop-up closes when the learn action of the same widget comes again, when a
// new mapping was learned, when mapping mode is switched, and when the widget goes away; the
// learn action of another widget replaces it.
//
// Threads: main thread only. pollControl holds MIDIControl's lock only for its queries and
// releases it before it takes the control manager's locks, which it takes one after the other,
// never nested.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "panels/control/MapperPopUpWindow.h"
#include "ui/ControlMapHelper.h"

namespace prasket {

class ControlManager;
class MapControlDataMIDI;
class MapOutputDataMIDI;
class MappingViewObject;
class MIDIControl;
class NSCustomButton;
class NSCustomPopUpButton;
class OutputMappingViewObject;

class MapControlMapper {
public:
    // How far back the learn queries look, in seconds.
    static constexpr double kLearnWindow = 0.25;
    static constexpr int kContentWidth = 280;

    static MapControlMapper& sharedMapControlMapper();
    static void cleanUpSharedMapControlMapper();
    // The learn action of every mappable widget: hands the shared mapper the control manager,
    // its MIDI connection and the widget's key, and opens the pop-up for the widget (or closes
    // it when it is open for that widget). The manager must outlive the action's use.
    static ControlMapHelper::LearnAction learnActionFor(ControlManager& controlManager);

    MapControlMapper() = default;
    ~MapControlMapper();
    MapControlMapper(const MapControlMapper&) = delete;
    MapControlMapper& operator=(const MapControlMapper&) = delete;

    void setControlManager(ControlManager* controlManager) { _controlManager = controlManager; }
    void setMIDIControl(std::shared_ptr<MIDIControl> midiControl) { _midiControl = std::move(midiControl); }
    void setControlKey(const std::string& key) { _controlKey = key; }
    const std::string& controlKey() const { return _controlKey; }

    void toggleControlMapper(ControlMapHelper* helper);
    void showControlMapper(ControlMapHelper* helper);
    void hideControlMapper();
    bool isShown() const { return !_theWindow.isNull(); }
    // True while "Learn New Control", "Learn 14-bit Control" or any row's "Relearn" is on.
    bool isListening() const;
    // One learning step of the main-thread poll.
    void pollControl();

    // Refreshes the mode and modifier pop-ups of every input row.
    void updateView();

    static QString noteName(uint32_t note);

    // The pop-up's parts, for the tests and the gallery.
    MapperPopUpWindow* window() const { return _theWindow; }
    QWidget* view() const { return _theView; }
    NSCustomButton* learnButton() const { return _learnButton; }
    NSCustomButton* learn14BitButton() const { return _learn14BitButton; }
    NSCustomButton* addOutputButton() const { return _addOutputButton; }
    NSCustomButton* showAdvancedButton() const { return _showAdvancedButton; }
    const std::vector<std::unique_ptr<MappingViewObject>>& mappingViewObjects() const { return _mappingViewObjects; }
    const std::vector<std::unique_ptr<OutputMappingViewObject>>& outputMappingViewObjects() const
    {
        return _outputMappingViewObjects;
    }

private:
    struct Mappings;
    Mappings currentMappings();
    int32_t controlType() const;
    void buildContent(const Mappings& mappings, bool advanced);
    void placeMappingViewObjects(const Mappings& mappings, int contentHeight, int initialOffset, bool advanced);
    void placeOutputMappingViewObjects(const Mappings& mappings, int contentHeight, int initialOffset, bool advanced);
    void fillInputRow(MappingViewObject& row, const MapControlDataMIDI& mapping, size_t index);
    void fillOutputRow(OutputMappingViewObject& row, const MapOutputDataMIDI& mapping, size_t index);

    void setupInteractionPopUpButton(NSCustomPopUpButton& popUp, const MapControlDataMIDI& mapping) const;
    void setupModifierPopUpButton(NSCustomPopUpButton& popUp, const MapControlDataMIDI& mapping) const;
    static void setupEventTypePopUpButton(NSCustomPopUpButton& popUp, uint32_t eventType);
    static void setupEventValuePopUpButton(NSCustomPopUpButton& popUp, uint32_t eventType, uint32_t number);
    static void setupEventChannelPopUpButton(NSCustomPopUpButton& popUp, uint32_t channel);
    static void set14BitButtonStates(MappingViewObject& row, const MapControlDataMIDI& mapping);

    // Runs `body` with input (or output) mapping `index` of the control under the object lock.
    template <class Mapping>
    void withMapping(size_t index, const std::function<void(const std::shared_ptr<Mapping>&)>& body);
    void changeMapping(size_t index, const std::function<void(MapControlDataMIDI&)>& change);
    void changeOutputMapping(size_t index, const std::function<void(MapOutputDataMIDI&)>& change);
    void onTrash(size_t index);
    void onOutputTrash(size_t index);
    void onMappingEventType(size_t index);
    void onOutputEventType(size_t index);
    void onLearnButton(NSCustomButton* sender);
    void onShowAdvancedButton();
    void onAddOutputButton();
    // Rebuilds the pop-up for the same widget.
    void rebuild();

    std::string _controlKey;
    std::shared_ptr<MIDIControl> _midiControl;
    ControlManager* _controlManager = nullptr;
    bool _learn14BitButtonLastUsed = false;
    QPointer<MapperPopUpWindow> _theWindow;
    QWidget* _theView = nullptr;  // owned by the window
    NSCustomButton* _learnButton = nullptr;
    NSCustomButton* _learn14BitButton = nullptr;
    NSCustomButton* _addOutputButton = nullptr;
    NSCustomButton* _showAdvancedButton = nullptr;
    std::vector<std::unique_ptr<MappingViewObject>> _mappingViewObjects;
    std::vector<std::unique_ptr<OutputMappingViewObject>> _outputMappingViewObjects;
    QPointer<QWidget> _viewBeingMapped;
    ControlMapHelper* _controlMapHelperBeingMapped = nullptr;  // valid while _viewBeingMapped lives
    // Mapping mode as the last poll saw it: the pop-up closes when it is switched.
    bool _lastMappingMode = false;
};

}  // namespace prasket
