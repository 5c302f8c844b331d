// Helpers of the FX automation tests: curves from point lists, XML from strings, files in the
// test's temporary home and the built-in effect titles in the title registry.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include <pugixml.hpp>

#include "effects/EffectUtils.h"
#include "fxauto/MappingGraph.h"
#include "support/TempHome.h"

namespace prasket::test {

// A curve through the points with zero handles.
inline MappingGraphData curveThrough(std::initializer_list<MappingVector> points)
{
    MappingGraphData curve;
    setMappingGraphPoints(&curve, points.begin(), uint32_t(points.size()));
    return curve;
}

inline pugi::xml_node parse(pugi::xml_document& document, const std::string& text)
{
    EXPECT_TRUE(document.load_string(text.c_str(), pugi::parse_default | pugi::parse_ws_pcdata)) << text;
    return document.document_element();
}

// The element as the settings writer lays it out (tab indents), for comparing exact texts.
inline std::string textOf(pugi::xml_node node)
{
    std::ostringstream text;
    node.print(text, "\t", pugi::format_default);
    return text.str();
}

inline std::string fileInHome(const std::string& name)
{
    return (TempHome::path() / name).string();
}

inline void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The built-in effect titles at their tags, as the application registers them at launch.
class WithEffectTitles : public ::testing::Test {
protected:
    void SetUp() override
    {
        EffectUtils& effects = EffectUtils::sharedEffectUtils();
        for (const char* title : EffectUtils::builtInTitles())
            effects.addTitle(title, nullptr);
    }
    void TearDown() override { EffectUtils::cleanEffectUtils(); }

    static uint16_t tagOf(const char* title)
    {
        return uint16_t(EffectUtils::sharedEffectUtils().getTagForTitle(title));
    }
};

}  // namespace prasket::test
