#include "forms/cairo/font_aliases.h"

#include <fontconfig/fontconfig.h>

#include "font_aliases_xml.h"

namespace morl {

bool LoadFontAliases() {
    static const bool loaded = [] {
        FcConfig* config = FcConfigGetCurrent();
        return config && FcConfigParseAndLoadFromMemory(
                             config, reinterpret_cast<const FcChar8*>(kFontAliasesXml), FcTrue) == FcTrue;
    }();
    return loaded;
}

}  // namespace morl
