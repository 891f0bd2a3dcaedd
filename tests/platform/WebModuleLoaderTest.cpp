#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "common/TempDir.h"
#include "platform/WebModuleLoader.h"

namespace zelvane::testing {
namespace {

using Entry = int (*)();

// Runs the lookup and returns what it wrote to standard error.
std::string Diagnostic(const std::string& path, const char* symbol, void** found) {
    ::testing::internal::CaptureStderr();
    *found = FindModuleSymbol(path, symbol);
    return ::testing::internal::GetCapturedStderr();
}

TEST(ModuleLoader, FindsTheEntryOfARealModule) {
    void* found = nullptr;
    EXPECT_EQ(Diagnostic(ZELVANE_TEST_MODULE, "zelvane_test_entry", &found), "");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(reinterpret_cast<Entry>(found)(), 42);
}

TEST(ModuleLoader, AnExitWhileAPreloadRunsEndsThePlainWay) {
    // Nobody waits for the load: the program ends from wherever it was.
    EXPECT_EXIT(
        {
            PreloadModule(ZELVANE_TEST_MODULE);
            std::exit(7);
        },
        ::testing::ExitedWithCode(7), "");
}

TEST(ModuleLoader, SaysWhyOnceAndReturnsNull) {
    TempDir dir;
    WriteFile(dir.File("broken.so"), "not a shared object");
    struct Case {
        std::string path;
        const char* symbol;
        const char* reason;  // part of the one line written
    };
    const Case cases[] = {
        {dir.File("missing.so"), "zelvane_test_entry", "missing.so"},
        {dir.File("broken.so"), "zelvane_test_entry", "broken.so"},
        {ZELVANE_TEST_MODULE, "zelvane_no_such_entry", "zelvane_no_such_entry"},
        // A bare name would send dlopen down the library search path.
        {"libm.so.6", "cos", "libm.so.6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        void* found = reinterpret_cast<void*>(1);
        const std::string said = Diagnostic(c.path, c.symbol, &found);
        EXPECT_EQ(found, nullptr);
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    }
}

TEST(ModuleLoader, AFailureIsNotRemembered) {
    TempDir dir;
    const std::string path = dir.File("late.so");
    void* found = nullptr;
    EXPECT_NE(Diagnostic(path, "zelvane_test_entry", &found), "");
    EXPECT_EQ(found, nullptr);

    // The module arrives after the first try: the next call finds it.
    std::filesystem::copy_file(ZELVANE_TEST_MODULE, path);
    EXPECT_EQ(Diagnostic(path, "zelvane_test_entry", &found), "");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(reinterpret_cast<Entry>(found)(), 42);
}

TEST(ModuleLoader, APreloadIsWhatTheLookupFindsAndAFailedOneSaysWhyOnlyThere) {
    TempDir dir;
    const std::string path = dir.File("preloaded.so");
    std::filesystem::copy_file(ZELVANE_TEST_MODULE, path);
    void* found = nullptr;
    ::testing::internal::CaptureStderr();
    PreloadModule(path);
    // A second start while the first runs changes nothing.
    PreloadModule(path);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Diagnostic(path, "zelvane_test_entry", &found), "");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(reinterpret_cast<Entry>(found)(), 42);

    // Missing, or not absolute: the lookup still says why, once.
    for (const std::string& bad : {dir.File("missing.so"), std::string("libm.so.6")}) {
        SCOPED_TRACE(bad);
        ::testing::internal::CaptureStderr();
        PreloadModule(bad);
        FinishModulePreload();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        const std::string said = Diagnostic(bad, "zelvane_test_entry", &found);
        EXPECT_EQ(found, nullptr);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
    FinishModulePreload();
}

}  // namespace
}  // namespace zelvane::testing
