/*
 * Picks one backend from the table for a need, by forced name or by table order, and words the
 * refusal when none fits. The first pass stops at the first serving backend whose probe passes. A
 * second pass, over the backends that do not serve the need, only decides which error is given.
 * The choice points into the caller's table, so the table must outlive it.
 */
#include "morl/desktop_backend.h"

#include <algorithm>

namespace morl {

namespace {

std::string Names(const std::vector<DesktopBackend>& backends) {
    std::string names;
    for (const DesktopBackend& backend : backends) names += (names.empty() ? "" : ", ") + backend.name;
    return names.empty() ? "none" : names;
}

bool Serves(const DesktopBackend& backend, DesktopNeed need) {
    return std::find(backend.serves.begin(), backend.serves.end(), need) != backend.serves.end();
}

}  // namespace

std::string DescribeNeed(DesktopNeed need) {
    switch (need) {
        case DesktopNeed::Saver: return "the saver";
        case DesktopNeed::Dialog: return "the configuration dialog";
        case DesktopNeed::ForeignWindows: return "drawing into another program's window";
    }
    // Reached only by a value that is no enumerator, since each case returns.
    return "this mode";
}

BackendChoice ChooseBackend(const std::vector<DesktopBackend>& backends, const char* forced, DesktopNeed need) {
    // Each path in this block returns, so a forced name that is unknown or cannot run is an error
    // even when another backend would do.
    if (forced && *forced) {
        for (const DesktopBackend& backend : backends) {
            if (backend.name != forced) continue;
            if (!Serves(backend, need)) {
                return BackendChoice{nullptr, "the " + backend.name + " backend has no " + DescribeNeed(need)};
            }
            if (std::string why = backend.probe(); !why.empty()) {
                return BackendChoice{nullptr, "the " + backend.name + " backend cannot run here: " + why};
            }
            return BackendChoice{&backend, {}};
        }
        return BackendChoice{nullptr, "unknown backend '" + std::string(forced) + "' in MORL_BACKEND; this build has: " +
                                          Names(backends)};
    }
    // Both this and why_not are overwritten at each failed probe and end up describing the last
    // serving backend, while every_why keeps them all, as in "a: x; b: y".
    const DesktopBackend* last_serving = nullptr;
    std::string why_not;
    std::string every_why;  // "name: why" of each backend tried
    int serving = 0;
    for (const DesktopBackend& backend : backends) {
        if (!Serves(backend, need)) continue;
        std::string why = backend.probe();
        if (why.empty()) return BackendChoice{&backend, {}};
        last_serving = &backend;
        why_not = why;
        every_why += (every_why.empty() ? "" : "; ") + backend.name + ": " + why;
        ++serving;
    }
    if (!last_serving) return BackendChoice{nullptr, "this build has no backend for " + DescribeNeed(need)};
    // A desktop runs here, but not one that serves this need: say what is missing.
    for (const DesktopBackend& backend : backends) {
        // Example: A serves only Saver and runs, B alone serves ForeignWindows and fails its
        // probe. For ForeignWindows the error then names B and B's reason.
        if (!Serves(backend, need) && backend.probe().empty()) {
            return BackendChoice{nullptr, DescribeNeed(need) + " needs the " + last_serving->name + " backend, which " +
                                              "cannot run here: " + why_not};
        }
    }
    // No desktop at all. Where several could have served, each says why it cannot; where one
    // alone could, it says so itself when it starts.
    if (serving > 1) return BackendChoice{nullptr, "no desktop for " + DescribeNeed(need) + " here: " + every_why};
    // The error is empty here although this backend's probe failed, so an empty error does not
    // promise that start will succeed.
    return BackendChoice{last_serving, {}};
}

}  // namespace morl
