#include <gtest/gtest.h>

#include <filesystem>

#include "arch/IncludeLayers.h"
#include "common/TempDir.h"

namespace zelvane::testing {
namespace {

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(IncludeLayers, TheTreeKeepsTheTable) {
    const std::string root = ZELVANE_SOURCE_DIR;
    const LayerTable table = ParseLayerTable(ReadFile(root + "/ARCHITECTURE-layers.txt"));
    ASSERT_FALSE(table.may_include.empty());
    EXPECT_EQ(Joined(CheckIncludes(root, table)), "");
}

// A small tree with the table's layers; each case adds one file and names the
// problem it must raise, or none.
class IncludeLayersFixture : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder :
             {"src/base", "src/net", "src/platform", "src/app", "tools/host"}) {
            std::filesystem::create_directories(m_dir.File(folder));
        }
        WriteFile(m_dir.File("src/base/Rules.h"), "#pragma once\n");
        WriteFile(m_dir.File("src/net/Http.h"), "#pragma once\n#include \"base/Rules.h\"\n");
        WriteFile(m_dir.File("src/platform/Post.h"), "#pragma once\n");
        WriteFile(m_dir.File("src/app/Launcher.h"),
                  "#pragma once\n#include \"net/Http.h\"\n#include \"platform/Post.h\"\n");
        WriteFile(m_dir.File("tools/host/Page.h"), "#pragma once\n");
    }

    std::vector<std::string> Check(const std::string& extra_table = "") {
        return CheckIncludes(m_dir.path(), ParseLayerTable(kTable + extra_table));
    }

    static inline const std::string kTable =
        "src/base:\n"
        "src/net: src/base  # a comment\n"
        "src/platform:\n"
        "src/app: src/net src/platform\n"
        "tools/host: src/net\n";
    TempDir m_dir;
};

TEST_F(IncludeLayersFixture, TheCleanTreePasses) {
    EXPECT_EQ(Joined(Check()), "");
}

TEST_F(IncludeLayersFixture, EachBackReferenceFails) {
    struct Case {
        const char* file;
        const char* text;
        const char* problem;
    };
    const Case cases[] = {
        // Upwards, as net reaching into the application folder.
        {"src/net/Config.cpp", "#include \"app/Launcher.h\"\n",
         "src/net/Config.cpp: app/Launcher.h (src/net may not include src/app)\n"},
        // Sideways, as platform reaching into net.
        {"src/platform/Open.cpp", "  #  include \"net/Http.h\"  // why\n",
         "src/platform/Open.cpp: net/Http.h (src/platform may not include src/net)\n"},
        // Two layers down is not allowed by being allowed one layer down.
        {"src/app/Main.cpp", "#include \"base/Rules.h\"\n",
         "src/app/Main.cpp: base/Rules.h (src/app may not include src/base)\n"},
        // A header counts as much as a source file.
        {"src/base/More.h", "#include \"platform/Post.h\"\n",
         "src/base/More.h: platform/Post.h (src/base may not include src/platform)\n"},
        {"tools/host/main.cpp", "#include \"Page.h\"\n#include \"app/Launcher.h\"\n",
         "tools/host/main.cpp: app/Launcher.h (tools/host may not include src/app)\n"},
        {"src/app/Gone.cpp", "#include \"app/Missing.h\"\n",
         "src/app/Gone.cpp: app/Missing.h (no such file)\n"},
        // System headers are not the table's business.
        {"src/base/Sys.cpp", "#include <gtk/gtk.h>\n#include <string>\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WriteFile(m_dir.File(c.file), c.text);
        EXPECT_EQ(Joined(Check()), c.problem);
        std::filesystem::remove(m_dir.File(c.file));
    }
}

TEST_F(IncludeLayersFixture, AnExceptionAllowsOneIncludeUntilItIsGone) {
    WriteFile(m_dir.File("src/net/Config.cpp"), "#include \"app/Launcher.h\"\n");
    const std::string exception =
        "[known exceptions, to be removed]\nsrc/net/Config.cpp: src/app/Launcher.h\n";
    EXPECT_EQ(Joined(Check(exception)), "");

    // The same include from another file is still a fault.
    WriteFile(m_dir.File("src/net/Other.cpp"), "#include \"app/Launcher.h\"\n");
    EXPECT_EQ(Joined(Check(exception)),
              "src/net/Other.cpp: app/Launcher.h (src/net may not include src/app)\n");
    std::filesystem::remove(m_dir.File("src/net/Other.cpp"));

    // Once the include is gone the exception must go too.
    std::filesystem::remove(m_dir.File("src/net/Config.cpp"));
    EXPECT_EQ(Joined(Check(exception)),
              "src/net/Config.cpp: src/app/Launcher.h (listed as an exception but no longer "
              "included)\n");
}

TEST_F(IncludeLayersFixture, TheTableItselfIsChecked) {
    // A folder the table does not name.
    std::filesystem::create_directories(m_dir.File("src/extra"));
    EXPECT_EQ(Joined(Check()), "src/extra: not in the table\n");
    std::filesystem::remove(m_dir.File("src/extra"));

    // Folders that may include each other.
    EXPECT_EQ(Joined(Check("src/base: src/app\n")),
              "cycle: src/app -> src/net -> src/base -> src/app\n");

    // A line that says nothing the checker understands fails rather than
    // allowing anything.
    EXPECT_EQ(Joined(Check("src/net src/app\n")), "src/net src/app\n");
}

}  // namespace
}  // namespace zelvane::testing
