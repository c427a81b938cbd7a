#include "morl/desktop_backend.h"

namespace morl {

namespace {

std::string Names(const std::vector<DesktopBackend>& backends) {
    std::string names;
    for (const DesktopBackend& backend : backends) names += (names.empty() ? "" : ", ") + backend.name;
    return names.empty() ? "none" : names;
}

}  // namespace

BackendChoice ChooseBackend(const std::vector<DesktopBackend>& backends, const char* forced) {
    if (forced && *forced) {
        for (const DesktopBackend& backend : backends) {
            if (backend.name != forced) continue;
            if (std::string why = backend.probe(); !why.empty()) {
                return BackendChoice{nullptr, "the " + backend.name + " backend cannot run here: " + why};
            }
            return BackendChoice{&backend, {}};
        }
        return BackendChoice{nullptr, "unknown backend '" + std::string(forced) + "' in MORL_BACKEND; this build has: " +
                                          Names(backends)};
    }
    for (const DesktopBackend& backend : backends) {
        if (backend.probe().empty()) return BackendChoice{&backend, {}};
    }
    if (backends.empty()) return BackendChoice{nullptr, "this build has no desktop backend"};
    return BackendChoice{&backends.front(), {}};
}

}  // namespace morl
