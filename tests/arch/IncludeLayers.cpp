/*
 * Checks the source tree's include rules against a layer table. ParseLayerTable turns the table
 * text into allowed folder dependencies, exception pairs and lines it could not parse.
 * CheckIncludes then reads every .cpp and .h under src/ and tools/ and resolves each quoted
 * include to a folder. It reports includes the table does not allow, folders the table lacks and
 * exceptions no longer used, then uses FindCycles to report cycles in the table. Problems are
 * gathered as strings, starting with the table's own parse errors.
 */
#include "arch/IncludeLayers.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

namespace zelvane::testing {
namespace fs = std::filesystem;
namespace {

// Splits on whitespace, so a line of only spaces gives no words; the parser uses this to skip
// blank lines.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The folder a file belongs to: "src/<name>" or "tools/<name>".
std::string FolderOf(const std::string& relative) {
    // Example: "src/net/http/Get.cpp" gives "src/net", while "src/Top.h" has no second slash and
    // gives an empty folder.
    const size_t first = relative.find('/');
    if (first == std::string::npos) return {};
    const size_t second = relative.find('/', first + 1);
    if (second == std::string::npos) return {};
    return relative.substr(0, second);
}

bool IsSource(const fs::path& path) {
    return path.extension() == ".cpp" || path.extension() == ".h";
}

// Folders a folder depends on through the table; a cycle is reported once
// per folder on it.
void FindCycles(const LayerTable& table, std::vector<std::string>& problems) {
    // Folders named only on the right of a rule get an entry here through operator[], starting at
    // 0.
    std::map<std::string, int> state;  // 0 unseen, 1 on the path, 2 done
    std::vector<std::string> path;
    std::function<void(const std::string&)> visit = [&](const std::string& folder) {
        state[folder] = 1;
        path.push_back(folder);
        auto it = table.may_include.find(folder);
        if (it != table.may_include.end()) {
            for (const std::string& next : it->second) {
                // A folder already on the path closes a cycle. The text runs from that folder's
                // place on the path back to it, e.g. "src/app -> src/net -> src/base -> src/app".
                if (state[next] == 1) {
                    std::string cycle;
                    for (auto at = std::find(path.begin(), path.end(), next); at != path.end();
                         ++at) {
                        cycle += *at + " -> ";
                    }
                    problems.push_back("cycle: " + cycle + next);
                } else if (state[next] == 0) {
                    visit(next);
                }
            }
        }
        path.pop_back();
        state[folder] = 2;
    };
    // The map is walked in key order, so a cycle is found from the first folder in that order that
    // reaches it.
    for (const auto& [folder, _] : table.may_include) {
        if (state[folder] == 0) visit(folder);
    }
}

}  // namespace

LayerTable ParseLayerTable(const std::string& text) {
    LayerTable table;
    std::istringstream in(text);
    bool in_exceptions = false;
    for (std::string line; std::getline(in, line);) {
        // Everything after '#' is dropped, so "src/net: src/base  # a comment" keeps only
        // "src/net: src/base".
        if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        if (Words(line).empty()) continue;
        // Any bracketed line ends the current section. Only one containing "[known exceptions"
        // opens the exception section; any other is an error and returns to ordinary rules.
        if (line.find('[') != std::string::npos) {
            in_exceptions = line.find("[known exceptions") != std::string::npos;
            if (!in_exceptions) table.errors.push_back(line);
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            table.errors.push_back(line);
            continue;
        }
        const std::vector<std::string> left = Words(line.substr(0, colon));
        const std::vector<std::string> right = Words(line.substr(colon + 1));
        // Each line needs exactly one name before the colon. An exception line also needs exactly
        // one after it, while a rule may list none ("src/base:").
        if (left.size() != 1) {
            table.errors.push_back(line);
        } else if (in_exceptions) {
            if (right.size() != 1)
                table.errors.push_back(line);
            else
                table.exceptions.insert({left[0], right[0]});
        } else {
            // Several lines for one folder merge their allowed sets.
            auto& allowed = table.may_include[left[0]];
            allowed.insert(right.begin(), right.end());
        }
    }
    return table;
}

std::vector<std::string> CheckIncludes(const std::string& root_dir, const LayerTable& table) {
    std::vector<std::string> problems = table.errors;
    const fs::path root(root_dir);
    // Only quoted includes match, so angle-bracket headers are never checked. Spaces are allowed
    // before and after '#'.
    const std::regex include_line(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::set<std::pair<std::string, std::string>> exceptions_seen;

    for (const char* top : {"src", "tools"}) {
        if (!fs::is_directory(root / top)) continue;
        for (const auto& folder : fs::directory_iterator(root / top)) {
            if (!folder.is_directory()) continue;
            const std::string name = fs::relative(folder.path(), root).generic_string();
            // Only the direct subfolders of src and tools must appear in the table.
            if (!table.may_include.count(name)) problems.push_back(name + ": not in the table");
        }
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
            const std::string file = fs::relative(entry.path(), root).generic_string();
            const std::string folder = FolderOf(file);
            std::ifstream in(entry.path());
            std::smatch match;
            for (std::string line; std::getline(in, line);) {
                if (!std::regex_search(line, match, include_line)) continue;
                const std::string name = match[1];
                // Found beside the including file first, as the compiler
                // looks; otherwise it names a folder under src/.
                std::string target;
                if (fs::exists(entry.path().parent_path() / name)) {
                    target = fs::relative(entry.path().parent_path() / name, root).generic_string();
                } else if (fs::exists(root / "src" / name)) {
                    target = "src/" + name;
                } else {
                    problems.push_back(file + ": " + name + " (no such file)");
                    continue;
                }
                const std::string target_folder = FolderOf(target);
                // Includes within one folder are always allowed.
                if (target_folder == folder) continue;
                // Exceptions are keyed on the resolved path from the root, e.g.
                // "src/app/Launcher.h", not on the text as written.
                if (table.exceptions.count({file, target})) {
                    exceptions_seen.insert({file, target});
                    continue;
                }
                auto allowed = table.may_include.find(folder);
                // A folder with no table line fails every include into another folder.
                if (allowed == table.may_include.end() || !allowed->second.count(target_folder)) {
                    problems.push_back(file + ": " + name + " (" + folder + " may not include " +
                                       target_folder + ")");
                }
            }
        }
    }
    // A removed back-reference must leave the list too, or it could return
    // unnoticed.
    for (const auto& exception : table.exceptions) {
        if (!exceptions_seen.count(exception)) {
            problems.push_back(exception.first + ": " + exception.second +
                               " (listed as an exception but no longer included)");
        }
    }
    FindCycles(table, problems);
    return problems;
}

}  // namespace zelvane::testing
