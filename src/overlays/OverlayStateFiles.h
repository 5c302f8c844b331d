// The small files in the settings folder that let the overlay sources survive a restart:
// "TextOverlay" (the text overlay's font name, plain UTF-8 text), "ImageOverlay" (the overlay
// picture's path, plain text, empty for none), "QuartzCompositionOverlay" (a property list
// dictionary whose "QCPath" holds the composition's path, absent for none), "VideoInput.xml"
// (a property list dictionary: "DeviceName", the camera or "Default", and "Quality", "High",
// "Medium" or "Low") and the two overlay effect preset files "TextFX1Presets" and
// "ImageFX1Presets".
//
// Every file is replaced whole through a temporary file, so a crash never leaves half of one.
// A file that is there but cannot be understood is moved aside to "<name>.unreadable", logged and
// listed in problems(), and its source starts empty. Main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace prasket {

class OverlayStateModel;

// The picture-in-picture camera and its quality (0 High, 1 Medium, 2 Low).
struct PIPVideoInputSettings {
    std::string deviceName = "Default";
    std::optional<int> quality;
};

class OverlayStateFiles {
public:
    static constexpr const char* kFontFile = "TextOverlay";
    static constexpr const char* kImageFile = "ImageOverlay";
    static constexpr const char* kCompositionFile = "QuartzCompositionOverlay";
    static constexpr const char* kVideoInputFile = "VideoInput.xml";
    static constexpr const char* kTextEffectFile = "TextFX1Presets";
    static constexpr const char* kImageEffectFile = "ImageFX1Presets";

    explicit OverlayStateFiles(std::string settingsFolder);

    // The path of a file in the settings folder, made when missing.
    std::string pathFor(const char* name) const;

    // Reads the image path, the font, the composition path and both effect files into the model.
    void load(OverlayStateModel& state);
    // Writes the font, image and composition files whose source changed since the last load or save.
    void saveChangedSources(const OverlayStateModel& state);
    // Writes both effect files (at quit).
    void saveEffectSettings(OverlayStateModel& state);

    // None when the file is missing or kept aside as unreadable.
    std::optional<PIPVideoInputSettings> loadPIPVideoInputSettings();
    bool savePIPVideoInputSettings(const PIPVideoInputSettings& settings);

    // The files kept aside since this object was made, each with the reason.
    const std::vector<std::string>& problems() const { return reported; }

private:
    std::optional<std::string> readText(const char* name);
    bool writeText(const char* name, const std::string& text);
    void keepAside(const std::string& path, const std::string& why);

    std::string folder;
    std::vector<std::string> reported;
    uint32_t savedFontCount = 0, savedImageCount = 0, savedCompositionCount = 0;
};

// The quality names of "VideoInput.xml"; none for a name other than exactly these.
std::optional<int> pipQualityFromName(const std::string& name);
std::optional<std::string> pipQualityName(int quality);

}  // namespace prasket
