#include "morl/linux/idle_sources.h"

namespace morl {

std::unique_ptr<IdleSource> OpenIdleSource(std::chrono::milliseconds idle_time, std::string& why) {
    using Open = std::unique_ptr<IdleSource> (*)(std::chrono::milliseconds, std::string&);
    const Open sources[] = {
        OpenGnomeIdleSource,
#ifdef MORL_WITH_WAYLAND
        OpenWaylandIdleSource,
#endif
#ifdef MORL_WITH_X11
        OpenX11IdleSource,
#endif
    };
    why.clear();
    for (const Open open : sources) {
        std::string lack;
        if (std::unique_ptr<IdleSource> source = open(idle_time, lack)) return source;
        why += (why.empty() ? "" : "; ") + lack;
    }
    return nullptr;
}

}  // namespace morl
