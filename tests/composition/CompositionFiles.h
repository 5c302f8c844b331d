// Composition files written for a test into a folder of its own, removed with the fixture.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace prasket::test {

class CompositionFolder {
public:
    CompositionFolder()
        : folder(std::filesystem::temp_directory_path() /
                 ("prasket-compositions-" + std::to_string(getpid()) + "-" + std::to_string(counter++)))
    {
        std::filesystem::create_directories(folder);
    }
    ~CompositionFolder() { std::filesystem::remove_all(folder); }

    // Writes the text under the name (with its extension) in the folder or a sub-folder.
    std::string write(const std::string& name, const std::string& text) const
    {
        const auto path = folder / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    std::string path(const std::string& name) const { return (folder / name).string(); }

private:
    static inline int counter = 0;
    std::filesystem::path folder;
};

// A picture of one colour in 0..1 numbers, with the time in blue, for checking what was drawn.
inline std::string timeComposition(const std::string& extraInputs = "")
{
    return R"(/*{"ISFVSN": "2", "INPUTS": [)" + extraInputs + R"(]}*/
void main() { gl_FragColor = vec4(0.5, 0.25, TIME / 10.0, 1.0); }
)";
}

}  // namespace prasket::test
