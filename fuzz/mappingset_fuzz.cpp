// Feeds arbitrary bytes to the mapping-set reader as the file "Set.xml" of a scratch folder, the
// way a damaged or foreign file in the "Control Mappings" folder reaches it; a set that reads
// is written back and read again. Neither may crash, leak or write outside the folder (the
// version text of an older file names its backup copy).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ScratchFolder.h"
#include "control/ControlDefinition.h"
#include "control/MappingSetFile.h"

namespace {

std::filesystem::path scratch;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    prasket::createControlDefinitions();
    scratch = makeScratchFolder("mappingset-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = (scratch / "Set.xml").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::string whyUnreadable;
    if (const auto sets = prasket::readMappingSetFile(path, &whyUnreadable)) {
        const std::string copy = (scratch / "Copy.xml").string();
        if (prasket::writeMappingSetFile(copy, *sets)) prasket::readMappingSetFile(copy);
    }
    std::error_code ignored;
    std::filesystem::remove_all(scratch / "Backup", ignored);
    return 0;
}
