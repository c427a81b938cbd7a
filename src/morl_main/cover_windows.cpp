#include "morl_main/cover_windows.h"

#include <algorithm>

namespace morl {

void SaverCovers::Open(const std::vector<TMonitor>& monitors) {
    closed_.clear();
    // A monitor that stays where it was keeps its cover: only the monitors that came get new
    // ones, so a monitor more costs one window, not a new one for every monitor, and the
    // covers that stay keep the keyboard where the desktop gave it.
    std::vector<std::unique_ptr<TCoverForm>> kept = std::move(open_);
    open_.clear();
    for (const TMonitor& monitor : monitors) {
        if (monitor.Primary) continue;
        auto same = std::find_if(kept.begin(), kept.end(), [&](const std::unique_ptr<TCoverForm>& cover) {
            return cover && cover->Left() == monitor.Left() && cover->Top() == monitor.Top() &&
                   cover->ClientWidth() == monitor.Width() && cover->ClientHeight() == monitor.Height();
        });
        if (same != kept.end()) {
            open_.push_back(std::move(*same));
            continue;
        }
        auto cover = std::make_unique<TCoverForm>(saver_.Application());
        cover->BorderStyle = TBorderStyle::bsNone;
        cover->FormStyle = TFormStyle::fsStayOnTop;
        cover->Color = saver_.Color;
        cover->SetBounds(monitor.Left(), monitor.Top(), monitor.Width(), monitor.Height());
        cover->OnClick = [this](TObject*) { saver_.Close(); };
        cover->Show();
        open_.push_back(std::move(cover));
    }
    // Those of monitors that went are released here and now, their buffers with them (no
    // handler of theirs runs: this is the saver window's).
    for (auto& cover : kept) {
        if (cover) cover->Hide();
    }
    opened_for_ = monitors;
}

void SaverCovers::Close() {
    for (auto& cover : open_) {
        cover->Hide();
        closed_.push_back(std::move(cover));
    }
    open_.clear();
}

void SaverCovers::DrawTiles(const TBitmap& tile) {
    const std::int32_t tile_width = tile.Width();
    const std::int32_t tile_height = tile.Height();
    if (tile_width <= 0 || tile_height <= 0) return;
    for (auto& cover : open_) {
        const std::int32_t width = cover->ClientWidth();
        const std::int32_t height = cover->ClientHeight();
        for (std::int32_t y = 0; y < height; y += tile_height) {
            for (std::int32_t x = 0; x < width; x += tile_width) cover->Canvas.Draw(x, y, tile);
        }
    }
}

const TForm* SaverCovers::Find(WindowHandle window) const {
    for (const auto& cover : open_) {
        if (cover->Handle() == window) return cover.get();
    }
    return nullptr;
}

}  // namespace morl
