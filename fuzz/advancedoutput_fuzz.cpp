// Feeds arbitrary bytes to the projection-mapping reader as AdvancedOutput.xml (a hand-edited or
// damaged file): every `mapping` element is read, written back and read again, and its corners
// are put through the quad tests the drawing makes every frame. None may crash or leak, and a
// mapping's size and corners must read back as they were written.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <pugixml.hpp>

#include "advout/MappingGeometry.h"
#include "advout/ProjectionMapping.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pugi::xml_document document;
    if (!document.load_buffer(data, size)) return 0;
    for (const pugi::xml_node element : document.document_element().children()) {
        prasket::ProjectionMapping mapping;
        if (!mapping.eatXML(element)) continue;
        pugi::xml_document copy;
        mapping.spitXML(copy);
        prasket::ProjectionMapping again;
        again.eatXML(copy.child("mapping"));
        if (!(again.dimensions() == mapping.dimensions())) std::abort();
        for (unsigned index = 0; index < 4; ++index) {
            const prasket::CornerPoint written = mapping.pointAtIndex(index), read = again.pointAtIndex(index);
            if (std::memcmp(&written, &read, sizeof written) != 0) std::abort();
        }
        prasket::PlanePoint crossing;
        prasket::classifyQuad(prasket::mappingPixelCorners(mapping), &crossing);
        prasket::refusedQuadTriangles(prasket::mappingPixelCorners(mapping));
    }
    return 0;
}
