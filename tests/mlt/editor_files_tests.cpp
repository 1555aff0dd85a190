// The editors' files for the MLT filter against its metadata: Kdenlive's
// panel names only the module's properties, with the metadata's ranges (a
// factor turns 0..1 into %), and covers all of them; Shotcut's folder is
// complete, names the service and sets only the filter's properties, never
// "threads".
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path kSource = ZOR_MLT_SOURCE;

std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct YamlParameter {
    std::string type;
    std::optional<double> minimum, maximum, defaultValue;
};

// The parameters of an MLT metadata file: the "- identifier:" entries and
// their plain fields, which is all this metadata uses.
std::map<std::string, YamlParameter> ReadParameters(const fs::path& yml, std::string* identifier) {
    std::map<std::string, YamlParameter> out;
    std::istringstream in(Slurp(yml));
    const std::regex field(R"re(^\s*(-\s+)?(\w+):\s*"?([^"]*)"?\s*$)re");
    std::string current;
    bool inParameters = false;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, field)) continue;
        const std::string key = m[2], value = m[3];
        if (line.rfind("parameters:", 0) == 0) inParameters = true;
        if (!inParameters) {
            if (key == "identifier") *identifier = value;
            continue;
        }
        if (key == "identifier") {
            current = value;
            out[current];
        }
        if (current.empty()) continue;
        if (key == "type") out[current].type = value;
        char* end = nullptr;
        const double number = std::strtod(value.c_str(), &end);
        if (end == value.c_str()) continue;
        if (key == "minimum") out[current].minimum = number;
        if (key == "maximum") out[current].maximum = number;
        if (key == "default") out[current].defaultValue = number;
    }
    return out;
}

TEST(MltEditorFiles, KdenlivesPanelHasTheModulesNamesAndRanges) {
    std::string service;
    const auto parameters = ReadParameters(kSource / "filter_zorvane.yml", &service);
    ASSERT_EQ(service, "zorvane");
    ASSERT_EQ(parameters.size(), 7u);

    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.LoadFile((kSource / "kdenlive/zorvane.xml").c_str()), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* effect = doc.FirstChildElement("effect");
    ASSERT_TRUE(effect);
    // Keyed as Kdenlive's generic panel keys the filter, so its projects load.
    EXPECT_STREQ(effect->Attribute("tag"), "zorvane");
    EXPECT_STREQ(effect->Attribute("id"), "zorvane");
    ASSERT_TRUE(effect->FirstChildElement("name"));
    EXPECT_STRNE(effect->FirstChildElement("name")->GetText(), "zorvane");

    std::map<std::string, int> seen;
    for (auto* p = effect->FirstChildElement("parameter"); p;
         p = p->NextSiblingElement("parameter")) {
        const std::string name = p->Attribute("name") ? p->Attribute("name") : "";
        SCOPED_TRACE(name);
        ++seen[name];
        ASSERT_TRUE(parameters.count(name)) << "not a property of the module";
        const YamlParameter& meta = parameters.at(name);
        const std::string type = p->Attribute("type");
        if (meta.type == "rect") {
            EXPECT_EQ(type, "animatedrect");
        }
        if (meta.type == "time") {
            EXPECT_EQ(type, "position");
        }
        if (meta.type != "float") continue;
        EXPECT_EQ(type, "animated");
        const double factor = p->DoubleAttribute("factor", 1);
        EXPECT_EQ(factor, 100) << "sliders show %";
        EXPECT_EQ(p->DoubleAttribute("min") / factor, meta.minimum.value_or(-1));
        EXPECT_EQ(p->DoubleAttribute("max") / factor, meta.maximum.value_or(-1));
        EXPECT_EQ(p->DoubleAttribute("default"), meta.defaultValue.value_or(-1));
    }
    for (const auto& [name, meta] : parameters) EXPECT_EQ(seen[name], 1) << name;
}

TEST(MltEditorFiles, ShotcutsFolderNamesTheServiceAndSetsOnlyItsProperties) {
    std::string service;
    const auto parameters = ReadParameters(kSource / "filter_zorvane.yml", &service);
    const fs::path folder = kSource / "shotcut/zorvane";
    for (const char* file : {"meta.qml", "ui.qml", "vui.qml", "icon.png"})
        EXPECT_TRUE(fs::is_regular_file(folder / file)) << file;
    const std::string meta = Slurp(folder / "meta.qml");
    EXPECT_NE(meta.find("mlt_service: 'zorvane'"), std::string::npos);

    // Every property the panel sets by name is the module's, or the
    // rectangle control's own scratch values.
    const std::string ui = Slurp(folder / "ui.qml");
    const std::regex set(R"(filter\.set\('([^']+)')");
    int count = 0;
    for (std::sregex_iterator it(ui.begin(), ui.end(), set), end; it != end; ++it, ++count)
        EXPECT_TRUE(parameters.count((*it)[1])) << (*it)[1];
    EXPECT_GT(count, 0);
    for (const char* file : {"ui.qml", "vui.qml", "meta.qml"})
        EXPECT_EQ(std::regex_search(Slurp(folder / file), std::regex(R"('threads')")), false)
            << file;
}

}  // namespace
