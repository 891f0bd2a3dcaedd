// One copy of each layer in the running program: the executable and the web
// module both reach base, skin, net and platform through libzelvane-core.so.
// Were either to hold a copy of its own, the two would keep separate state
// (the module would draw at scale 1 on a 2x screen), and nothing else would
// show it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/WebModuleLoader.h"
#include "skin/SkinImage.h"

namespace zelvane::testing {
namespace {

const std::string kBin = ZELVANE_BIN_DIR;
constexpr const char* kSkinScale = "_ZN7zelvane9SkinScaleEv";

struct Symbol {
    std::string name;
    char type;
};

// The symbols `nm <options>` lists for `file`, from its portable format
// ("name type [value size]").
std::vector<Symbol> Symbols(const std::string& options, const std::string& file) {
    std::string command = "nm -P " + options + " '" + file + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::vector<Symbol> symbols;
    if (!pipe) return symbols;
    std::array<char, 4096> line;
    while (fgets(line.data(), line.size(), pipe.get())) {
        std::istringstream in(line.data());
        Symbol symbol;
        std::string type;
        if (in >> symbol.name >> type && type.size() == 1) {
            symbol.type = type[0];
            symbols.push_back(symbol);
        }
    }
    return symbols;
}

// A definition the dynamic linker will not merge with another: code, data,
// read-only data and zero-filled data, global or local. Weak definitions
// (inline functions, templates) are merged into the first one loaded.
bool StrongDefinition(char type) {
    return std::string_view("TDBRtdbr").find(type) != std::string_view::npos;
}

// What the linker puts in every executable and library.
const std::set<std::string> kLinkerSymbols = {"_IO_stdin_used", "_edata",    "_end",
                                              "__bss_start",    "_init",     "_fini",
                                              "__data_start",   "data_start"};

// The core's own global definitions: the layers it carries.
std::set<std::string> CoreSymbols() {
    std::set<std::string> names;
    for (const Symbol& symbol : Symbols("-D --defined-only", kBin + "/libzelvane-core.so")) {
        if (std::string_view("TDBR").find(symbol.type) != std::string_view::npos &&
            !kLinkerSymbols.contains(symbol.name)) {
            names.insert(symbol.name);
        }
    }
    return names;
}

TEST(OneCopy, TheWebModuleReachesTheSkinScaleTheProgramSet) {
    // Loaded as the program loads it, into a program that links the core.
    void* found = FindModuleSymbol(kBin + "/libzelvane-web.so", kSkinScale);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, reinterpret_cast<void*>(&SkinScale));
    Dl_info info{};
    ASSERT_NE(dladdr(found, &info), 0);
    EXPECT_TRUE(std::string(info.dli_fname).ends_with("/libzelvane-core.so")) << info.dli_fname;

    SetSkinScale(2);
    EXPECT_EQ(reinterpret_cast<int (*)()>(found)(), 2);
    SetSkinScale(1);
}

TEST(OneCopy, NoProgramOrModuleHoldsACopyOfTheCore) {
    const std::set<std::string> core = CoreSymbols();
    ASSERT_TRUE(core.contains(kSkinScale)) << "the core does not carry the skin";
    // The full symbol tables, local symbols too: a copy hidden in a module
    // keeps separate state as surely as an exported one.
    for (const char* file : {"zelvane", "libzelvane-web.so", "trobelix"}) {
        const std::vector<Symbol> symbols = Symbols("--defined-only", kBin + "/" + file);
        ASSERT_FALSE(symbols.empty()) << file << " has no symbol table";
        std::vector<std::string> twice;
        for (const Symbol& symbol : symbols) {
            if (StrongDefinition(symbol.type) && core.contains(symbol.name))
                twice.push_back(symbol.name);
        }
        EXPECT_TRUE(twice.empty()) << file << " defines " << twice.size()
                                   << " symbols of the core again, the first " << twice.front();
    }
}

TEST(OneCopy, TheWebModuleOffersItsEngineOnly) {
    // The application makes the module's engine through its one entry, and
    // the portal dialog and every game window reach the engine through it;
    // nothing else of the engine's is relayed through the program.
    std::set<std::string> entries;
    for (const Symbol& symbol : Symbols("-D --defined-only", kBin + "/libzelvane-web.so")) {
        if (symbol.type == 'T' && symbol.name.starts_with("zelvane_")) entries.insert(symbol.name);
    }
    EXPECT_EQ(entries, (std::set<std::string>{"zelvane_make_web_engine"}));
}

TEST(OneCopy, TheProgramExportsNothingOfItsOwn) {
    // The module's entry needs nothing from the executable. The linker's
    // symbols, the copies of other libraries' data it holds
    // (named with their library's version), the sanitizers' runtime data, and
    // inline code and data that the core defines too (exported so that the
    // process keeps one of them) are not the program's own.
    const std::set<std::string> linker = {"_IO_stdin_used", "_edata", "_end",         "__bss_start",
                                          "_init",          "_fini",  "__data_start", "data_start"};
    std::vector<std::string> exported;
    for (const Symbol& symbol : Symbols("-D --defined-only", kBin + "/zelvane")) {
        if (!StrongDefinition(symbol.type) || symbol.name.find('@') != std::string::npos ||
            kLinkerSymbols.contains(symbol.name) || symbol.name.starts_with("__asan_") ||
            symbol.name.starts_with("__ubsan_")) {
            continue;
        }
        exported.push_back(symbol.name);
    }
    EXPECT_TRUE(exported.empty()) << "zelvane exports " << exported.size() << " symbols, the first "
                                  << exported.front();
}

}  // namespace
}  // namespace zelvane::testing
