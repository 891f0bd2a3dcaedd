#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace zelvane::testing {

// The include rules of the source tree, read from the layer table: which
// folders each folder may include, and the single includes that are still
// allowed against those rules until they are removed.
struct LayerTable {
    std::map<std::string, std::set<std::string>> may_include;  // "src/net" -> {"src/base"}
    std::set<std::pair<std::string, std::string>> exceptions;  // {file, included file}
    std::vector<std::string> errors;                           // lines that did not parse
};

LayerTable ParseLayerTable(const std::string& text);

// Every include of a .cpp or .h file under src/ and tools/ of `root` that the
// table does not allow, as "file: included (why)"; also folders the table does
// not name, exceptions that no longer occur, and cycles between folders.
std::vector<std::string> CheckIncludes(const std::string& root, const LayerTable& table);

}  // namespace zelvane::testing
