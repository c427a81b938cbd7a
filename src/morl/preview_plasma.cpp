#include "morl/preview_plasma.h"

#include "plasma/plasma_engine.h"

namespace morl {

void PreparePreviewPlasma(TBitmap& bitmap) {
    Plasma.StartPlasma(bitmap);
    Plasma.FillWaveTable(64);
    Plasma.FillPalette();
    Plasma.Level = 128;
    Plasma.LevelStep = 1;
}

}  // namespace morl
