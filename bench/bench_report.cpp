// Turns the benchmarks' result lines into one JSON file and one chart of every
// ratio of the client to the programs it is measured against, with the goal
// each ratio has to meet. Fails when a goal could not be compared because one
// of its two sides did not run or measured nothing.
//
//   bench-report RESULTS.tsv OUT.json OUT.svg
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One tab-separated line of the results file. Read fills median and runs with atof and atoi, so a
// field that is not a number reads as 0, which Measured then treats as nothing measured.
struct Result {
    std::string figure, program, metric, unit;
    double median = -1;
    int runs = 0;
};

// One bound on the ratio of the client's median to the median of the program named by against.
// figure and metric must match the strings passed to Record exactly, or the goal never finds its
// ratio.
struct Goal {
    const char* figure;
    const char* metric;
    const char* against;
    double at_most;
};

// The goals the client is held to, as ratios of its median to another's.
constexpr Goal kGoals[] = {
    {"start-dcl", "DOMContentLoaded", "floor", 0.85},
    {"start-dcl", "DOMContentLoaded", "chromium", 0.65},
    {"start-dcl", "peak memory PSS", "floor", 0.8},
    {"first-frame", "first frame", "floor", 1.15},
    {"first-frame", "first frame", "picture", 1.0},
    {"open-game", "first game paint", "floor", 0.6},
    {"pay-popup", "first pay paint", "floor", 0.4},
    // At least 0.9 of rm -rf's throughput.
    {"clean-folder", "50,000 files", "rm -rf", 1 / 0.9},
};

// value is the client's median over the other's, so lower is better. met() holds when there is no
// goal, so a ratio without a goal is never counted as missed, and the bound is inclusive. Example:
// cleaner 1.00 s against rm 0.95 s gives 1.053, under the clean-folder bound of 1/0.9 = 1.111, so
// met.
struct Ratio {
    std::string figure, metric, against;
    double value = 0;
    const Goal* goal = nullptr;
    bool met() const { return !goal || value <= goal->at_most; }
};

std::string Json(const std::string& s) {
    std::string out = "\"";
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Escapes only <, > and &. Every call here writes text between tags, never an attribute value, so
// quotes need no escaping.
std::string Xml(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

// Fixed-point text with the given number of decimals, e.g. Number(0.8, 2) gives "0.80".
std::string Number(double v, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Lines that do not split into exactly six tab-separated fields, blank lines included, are
// skipped. A missing file yields no results, which leaves every goal unmeasured and makes the run
// exit with 1.
std::vector<Result> Read(const char* path) {
    std::vector<Result> results;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
        if (f.size() != 6) continue;
        results.push_back(
            {f[0], f[1], f[2], f[3], std::atof(f[4].c_str()), std::atoi(f[5].c_str())});
    }
    return results;
}

// A median from no runs, or a time or size of nothing, measured nothing.
bool Measured(const Result& r) {
    return r.runs > 0 && r.median > 0;
}

// Pairs each measured client result with every measured result of another program on the same
// figure and metric. A figure with two rivals, such as start-dcl against floor and chromium, gives
// two ratios. If the same line was appended twice, it gives one ratio per copy.
std::vector<Ratio> Ratios(const std::vector<Result>& results) {
    std::vector<Ratio> ratios;
    for (const Result& ours : results) {
        if (ours.program != "zelvane" || !Measured(ours)) continue;
        for (const Result& other : results) {
            if (other.program == "zelvane" || other.figure != ours.figure ||
                other.metric != ours.metric || !Measured(other)) {
                continue;
            }
            // Measured(other) has already ensured other.median > 0, so this division is never by
            // zero or a negative number.
            Ratio r{ours.figure, ours.metric, other.program, ours.median / other.median};
            // goal points into the static kGoals array, so the pointer stays valid for the whole
            // run.
            for (const Goal& g : kGoals) {
                if (r.figure == g.figure && r.metric == g.metric && r.against == g.against)
                    r.goal = &g;
            }
            ratios.push_back(r);
        }
    }
    return ratios;
}

// Each goal whose two sides did not both run and measure something, with why:
// a missing ratio must not read as a goal met.
std::vector<std::string> Unmeasured(const std::vector<Result>& results) {
    // Only the first line matching each side is checked, so a later measured copy does not clear
    // an earlier unmeasured one. When both sides fail, the reasons join with ", ", e.g.
    // "start-dcl: DOMContentLoaded vs floor (zelvane did not run, floor did not run)".
    std::vector<std::string> missing;
    for (const Goal& g : kGoals) {
        std::string why;
        for (const char* program : {"zelvane", g.against}) {
            const auto r = std::find_if(results.begin(), results.end(), [&](const Result& x) {
                return x.figure == g.figure && x.metric == g.metric && x.program == program;
            });
            if (r == results.end())
                why += std::string(why.empty() ? "" : ", ") + program + " did not run";
            else if (!Measured(*r))
                why += std::string(why.empty() ? "" : ", ") + program + " measured nothing";
        }
        if (!why.empty())
            missing.push_back(std::string(g.figure) + ": " + g.metric + " vs " + g.against + " (" +
                              why + ")");
    }
    return missing;
}

// Reports online cores, kernel release and the one-minute load average. u and load start zeroed,
// so a failed call leaves an empty release or a load of 0.00 rather than garbage.
std::string Machine() {
    utsname u{};
    uname(&u);
    double load[1] = {0};
    getloadavg(load, 1);
    return std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " cores, " + u.release + ", load " +
           Number(load[0], 2);
}

// The JSON is built by hand: each element is followed by a comma except the last. goal_at_most and
// met appear only for ratios that have a goal.
void WriteJson(const char* path, const std::vector<Result>& results,
               const std::vector<Ratio>& ratios, const std::vector<std::string>& unmeasured,
               const std::string& when) {
    std::ofstream out(path);
    out << "{\n  \"when\": " << Json(when) << ",\n  \"machine\": " << Json(Machine())
        << ",\n  \"results\": [\n";
    for (size_t i = 0; i < results.size(); ++i) {
        const Result& r = results[i];
        out << "    {\"figure\": " << Json(r.figure) << ", \"program\": " << Json(r.program)
            << ", \"metric\": " << Json(r.metric) << ", \"unit\": " << Json(r.unit)
            << ", \"median\": " << Number(r.median, 3) << ", \"runs\": " << r.runs << "}"
            << (i + 1 < results.size() ? ",\n" : "\n");
    }
    out << "  ],\n  \"ratios\": [\n";
    for (size_t i = 0; i < ratios.size(); ++i) {
        const Ratio& r = ratios[i];
        out << "    {\"figure\": " << Json(r.figure) << ", \"metric\": " << Json(r.metric)
            << ", \"against\": " << Json(r.against) << ", \"ratio\": " << Number(r.value, 3);
        if (r.goal) {
            out << ", \"goal_at_most\": " << Number(r.goal->at_most, 3)
                << ", \"met\": " << (r.met() ? "true" : "false");
        }
        out << "}" << (i + 1 < ratios.size() ? ",\n" : "\n");
    }
    out << "  ],\n  \"not_measured\": [";
    for (size_t i = 0; i < unmeasured.size(); ++i) out << (i ? ", " : "") << Json(unmeasured[i]);
    out << "]\n}\n";
}

// One row per ratio: a bar from 0, the line at 1 where the client equals the
// other program, and the goal as a tick; idle wake-ups, which have no
// counterpart, are listed under the bars.
void WriteSvg(const char* path, const std::vector<Result>& results,
              const std::vector<Ratio>& ratios, const std::vector<std::string>& unmeasured,
              const std::string& when) {
    // Pixel sizes: the label column, the bar area, the row height and the top of the first row.
    // kScaleMax is the ratio drawn at the right edge of the bar area.
    constexpr int kLabel = 330, kBars = 460, kRow = 28, kTop = 64, kScaleMax = 2;
    std::vector<const Result*> idle;
    for (const Result& r : results) {
        if (r.figure == "idle") idle.push_back(&r);
    }
    // The rows, then 40 for the scale's labels, then 22 per idle or unmeasured line, then a 20
    // margin.
    const int height = kTop + static_cast<int>(ratios.size()) * kRow + 40 +
                       static_cast<int>(idle.size() + unmeasured.size()) * 22 + 20;
    const int width = kLabel + kBars + 130;
    // Maps a ratio to x, clamped at kScaleMax. For example 1.0 gives 330 + 230 = 560, 0.85 gives
    // 330 + 195 = 525, and any value from 2 up gives 790.
    auto x = [&](double ratio) {
        return kLabel + static_cast<int>(std::min<double>(ratio, kScaleMax) / kScaleMax * kBars);
    };
    std::ofstream out(path);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"13\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"
        << "<text x=\"12\" y=\"24\" font-size=\"16\" font-weight=\"bold\">Zelvane against its "
           "floors: client median / other median (lower is better)</text>\n"
        << "<text x=\"12\" y=\"44\" fill=\"#555\">" << Xml(when + " · " + Machine())
        << " · green: goal met, red: missed, grey: no goal; black tick: goal</text>\n";
    const int bottom = kTop + static_cast<int>(ratios.size()) * kRow;
    // Grid lines at each half step. The line at 1.0, where the client matches the other program,
    // is darker and thicker.
    for (double t : {0.5, 1.0, 1.5, 2.0}) {
        out << "<line x1=\"" << x(t) << "\" y1=\"" << kTop - 6 << "\" x2=\"" << x(t) << "\" y2=\""
            << bottom << "\" stroke=\"" << (t == 1.0 ? "#333" : "#ddd") << "\" stroke-width=\""
            << (t == 1.0 ? 1.5 : 1) << "\"/>\n"
            << "<text x=\"" << x(t) << "\" y=\"" << bottom + 16
            << "\" text-anchor=\"middle\" fill=\"#555\">" << Number(t, 1) << "x</text>\n";
    }
    for (size_t i = 0; i < ratios.size(); ++i) {
        const Ratio& r = ratios[i];
        const int y = kTop + static_cast<int>(i) * kRow;
        const char* fill = !r.goal ? "#9aa7b8" : r.met() ? "#3a9d4f" : "#c8423b";
        out << "<text x=\"" << kLabel - 8 << "\" y=\"" << y + 17 << "\" text-anchor=\"end\">"
            << Xml(r.figure + ": " + r.metric + " vs " + r.against) << "</text>\n"
            << "<rect x=\"" << kLabel << "\" y=\"" << y + 4 << "\" width=\"" << x(r.value) - kLabel
            << "\" height=\"" << kRow - 8 << "\" fill=\"" << fill << "\"/>\n";
        if (r.goal) {
            out << "<line x1=\"" << x(r.goal->at_most) << "\" y1=\"" << y + 1 << "\" x2=\""
                << x(r.goal->at_most) << "\" y2=\"" << y + kRow - 1
                << "\" stroke=\"#000\" stroke-width=\"3\"/>\n";
        }
        // A ratio past kScaleMax has its bar stopped at the edge, and the appended arrow shows
        // that the true value, printed in the label, lies beyond it.
        std::string label = Number(r.value, 2) + "x";
        if (r.goal) label += " (goal ≤ " + Number(r.goal->at_most, 2) + ")";
        // A white halo keeps the figure readable across the grid and the goal.
        out << "<text x=\"" << x(std::min<double>(r.value, kScaleMax)) + 6 << "\" y=\"" << y + 17
            << "\" stroke=\"#fff\" stroke-width=\"4\" paint-order=\"stroke\">" << Xml(label)
            << (r.value > kScaleMax ? " →" : "") << "</text>\n";
    }
    // Starts 44 below the last row, clear of the scale labels at bottom + 16.
    int y = bottom + 44;
    for (const Result* r : idle) {
        // Green only when the median is exactly zero, the idle goal.
        out << "<text x=\"12\" y=\"" << y << "\" fill=\""
            << (r->median == 0 ? "#3a9d4f" : "#c8423b") << "\">Idle, " << Xml(r->metric) << ": "
            << Number(r->median, 1) << " per second (goal: 0)</text>\n";
        y += 22;
    }
    for (const std::string& goal : unmeasured) {
        out << "<text x=\"12\" y=\"" << y << "\" fill=\"#c8423b\">Not measured: " << Xml(goal)
            << "</text>\n";
        y += 22;
    }
    out << "</svg>\n";
}

}  // namespace

// Exits with 2 on bad usage and with 1 only when a goal went unmeasured. Missed goals are printed
// as MISSED and shown in red, but they do not change the exit code.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench-report RESULTS.tsv OUT.json OUT.svg\n");
        return 2;
    }
    const std::vector<Result> results = Read(argv[1]);
    const std::vector<Ratio> ratios = Ratios(results);
    char when[64];
    const std::time_t now = std::time(nullptr);
    // Taken once, in UTC, so the JSON and the chart carry the same stamp.
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    const std::vector<std::string> unmeasured = Unmeasured(results);
    WriteJson(argv[2], results, ratios, unmeasured, when);
    WriteSvg(argv[3], results, ratios, unmeasured, when);
    for (const Ratio& r : ratios) {
        std::printf("%-14s %-22s vs %-9s %6.2fx", r.figure.c_str(), r.metric.c_str(),
                    r.against.c_str(), r.value);
        if (r.goal) std::printf("  goal <= %.2f: %s", r.goal->at_most, r.met() ? "met" : "MISSED");
        std::printf("\n");
    }
    for (const std::string& goal : unmeasured) std::printf("NOT MEASURED: %s\n", goal.c_str());
    return unmeasured.empty() ? 0 : 1;
}
