/*
 * Builds the paths of the settings files and carries out the mapping-set, media bank and link
 * library operations on them. Mapping operations turn a set name into a file path, let the control
 * manager read or write that file, and copy the resulting live mappings to the autosave file. The
 * bank and the link library are held here once loaded; their save methods return false while
 * nothing is held, so saving before loading leaves the files alone.
 */
#include "app/AppSettingsFiles.h"

#include <filesystem>
#include <iostream>
#include <system_error>

#include "control/ControlManager.h"
#include "control/MappingSetFile.h"
#include "core/PerformerProblems.h"
#include "control/MappingSetFolder.h"
#include "media/OldMediaLibrary.h"
#include "platform/StandardPaths.h"

namespace prasket {

namespace fs = std::filesystem;

namespace {

// Ensures the folder on each call, so a caller can write to the returned path straight away, even
// on a first start.
std::string inSettingsFolder(const char* name)
{
    const std::string folder = platform::settingsFolder();
    platform::ensureFolder(folder);
    return folder + "/" + name;
}

}  // namespace

std::string AppSettingsFiles::prasketHomePath()
{
    return platform::settingsFolder() + "/";
}

std::string AppSettingsFiles::MIDIDeviceSettingsPath()
{
    return prasketHomePath() + "MIDIDeviceSettings.xml";
}

std::string AppSettingsFiles::pathForFXSequencer()
{
    return inSettingsFolder("FXSequencerSettings.xml");
}

std::string AppSettingsFiles::pathForMixerFX()
{
    return inSettingsFolder("MixerFXSettings.xml");
}

std::string AppSettingsFiles::pathForSamplerManager()
{
    return inSettingsFolder("MediaSamplePlayerSettings.xml");
}

std::string AppSettingsFiles::pathForOldMediaLibrary()
{
    return inSettingsFolder("MediaLibrary");
}

std::string AppSettingsFiles::pathForMediaBank()
{
    return inSettingsFolder("MediaBank.xml");
}

std::string AppSettingsFiles::pathForLinksLibrary()
{
    return inSettingsFolder("LinkLibrary");
}

std::vector<std::string> AppSettingsFiles::updateControlMappingsList()
{
    std::vector<std::string> names;
    const fs::path folder = mappingsFolder();
    const fs::path autosave = mappingsAutoSaveFile();
    // With the error code, a folder that can't be opened gives an empty list instead of an
    // exception.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const fs::path& file = entry.path();
        // Both tests compare text: "Club.XML" is skipped because of its case, and the autosave
        // file is recognised only because both paths spell the folder alike. "Live.v2.xml" is
        // listed as "Live.v2", since only the last extension is dropped.
        if (file.extension() != ".xml" || file == autosave) continue;
        names.push_back(file.stem().string());
    }
    if (_mappingListReceiver) _mappingListReceiver(names);
    return names;
}

void AppSettingsFiles::onMappingLoad(const std::string& name)
{
    if (name.empty() || !_controlManager) return;
    std::string problem;
    const auto file = mappingSetFilePath(name, &problem);
    if (file && _controlManager->loadMappingSet(*file, problem)) {
        // The autosave follows the live mappings, so it is rewritten only after a load that
        // succeeded.
        _controlManager->saveXML(mappingsAutoSaveFile());
        return;
    }
    // A damaged set is moved out of the list, so that it is not offered again; the live
    // mappings stay as they are.
    std::string kept;
    // A file is moved only when a path was found and the load gave a reason. A refused name has no
    // file to move, and an empty reason is reported below as a missing file.
    if (file && !problem.empty()) {
        const std::string aside = setAsideUnreadableFile(*file);
        kept = aside.empty() ? "; it could not be kept aside" : "; kept as " + aside;
    }
    reportProblem("Can't load the mapping set \"" + name + "\" (" +
                  (problem.empty() ? std::string("the file does not exist") : problem) + ")" + kept +
                  ". The current mappings are kept.");
}

void AppSettingsFiles::onMappingSave(const std::string& name)
{
    if (!name.empty() && _controlManager) {
        std::string problem;
        if (const auto file = mappingSetFilePath(name, &problem)) {
            _controlManager->saveXML(*file);
            _controlManager->saveXML(mappingsAutoSaveFile());
        } else {
            reportProblem("Can't save the mapping set \"" + name + "\": " + problem);
        }
    }
    // Runs even when nothing was saved, so the receiver gets the list as it is on disk.
    updateControlMappingsList();
}

// Removes only the named file; the live mappings and the autosave stay. The list is then read from
// disk again, so a set that could not be removed still appears.
void AppSettingsFiles::onMappingDelete(const std::string& name)
{
    if (!name.empty() && _controlManager) {
        if (const auto file = mappingSetFilePath(name)) {
            std::error_code error;
            fs::remove(*file, error);
        }
    }
    updateControlMappingsList();
}

void AppSettingsFiles::onMappingReset()
{
    if (!_controlManager) return;
    _controlManager->resetMapping();
    _controlManager->saveXML(mappingsAutoSaveFile());
}

void AppSettingsFiles::loadMediaBank()
{
    auto bank = std::make_unique<MediaBank>();
    if (!bank->loadBankFromPath(pathForMediaBank())) {
        // Starts again from an empty bank, so nothing a failed load may have left behind survives.
        bank = std::make_unique<MediaBank>();
        if (const auto old = NSMediaLibraryData::readFile(pathForOldMediaLibrary())) *bank = old->convertToMediaBank();
    }
    // Replaces the bank only once the new one is complete. Pointers obtained earlier from
    // mediaBank() are invalid from here on.
    _mediaBank = std::move(bank);
}

bool AppSettingsFiles::saveMediaBank() const
{
    return _mediaBank && _mediaBank->saveBankToPath(pathForMediaBank());
}

void AppSettingsFiles::loadLinksLibrary()
{
    _linksLibrary = std::make_unique<NSMediaLinkLibrary>(NSMediaLinkLibrary::readFile(pathForLinksLibrary()));
}

bool AppSettingsFiles::saveLinksLibrary() const
{
    return _linksLibrary && _linksLibrary->writeFile(pathForLinksLibrary());
}

// Call loadLinksLibrary() first: without a library this starts an empty one, and the save below
// writes just that. Unlinking returns false too, so false means a refusal only when `on` is true;
// the result says nothing about the write.
bool AppSettingsFiles::setDeckLink(bool on, const std::string& mediaPath, const SongLoadFollower::SongFields& song)
{
    if (!_linksLibrary) _linksLibrary = std::make_unique<NSMediaLinkLibrary>();
    bool linked = false;
    if (on)
        linked = _linksLibrary->link(mediaPath, song.name, song.artist, song.album, song.genre);
    else
        _linksLibrary->unlink(mediaPath, song.name, song.artist, song.album, song.genre);
    saveLinksLibrary();
    return linked;
}

std::optional<std::string> AppSettingsFiles::getExactLink(const std::string& name, const std::string& artist,
                                                          const std::string& album, const std::string& genre)
{
    if (!_linksLibrary) return std::nullopt;
    return _linksLibrary->getExactLink(name, artist, album, genre);
}

}  // namespace prasket
