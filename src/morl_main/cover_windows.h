#pragma once
#include <memory>
#include <string>
#include <vector>

#include "forms/bitmap.h"
#include "forms/form.h"
#include "forms/types.h"

namespace morl {

// A borderless, top-most window over one monitor that is not the primary.
class TCoverForm : public TForm {
public:
    using TForm::TForm;
    std::string ClassName() const override { return "TCoverForm"; }
};

// The covers of the saver window: while it runs, every monitor other than the primary gets a
// cover that shows the saver's plasma bitmap tiled from the monitor's top-left corner. A
// click on a cover closes the saver window, as a click on the saver window does; keys and
// moves on a cover reach the saver's message filter like any other message of the
// application.
class SaverCovers {
public:
    explicit SaverCovers(TForm& saver) : saver_(saver) {}

    // One cover for each monitor that is not the primary, at the monitor's bounds, in the
    // saver window's colour until the first tiles are drawn. A cover already open at a
    // monitor's bounds stays as it is; those at bounds no monitor has any more go.
    void Open(const std::vector<TMonitor>& monitors);
    // Hides the covers. They are released at the next Open or with the saver window: the
    // click that closes them may still be running in one of their handlers.
    void Close();
    // Draws the bitmap row by row over every open cover, at its own size, from the cover's
    // top-left corner until the whole cover is filled.
    void DrawTiles(const TBitmap& tile);
    // The open cover whose window a message is for, or nullptr.
    const TForm* Find(WindowHandle window) const;
    // The open covers, in the order of the monitors.
    const std::vector<std::unique_ptr<TCoverForm>>& Windows() const { return open_; }
    // The monitors the covers were last opened for.
    const std::vector<TMonitor>& OpenedFor() const { return opened_for_; }

private:
    TForm& saver_;
    std::vector<std::unique_ptr<TCoverForm>> open_;
    std::vector<std::unique_ptr<TCoverForm>> closed_;
    std::vector<TMonitor> opened_for_;
};

}  // namespace morl
