#pragma once
#include <cairo.h>
#include <wayland-client.h>

#include <array>
#include <cstdint>

namespace morl {

// The buffers of a surface, in memory shared with the compositor (XRGB8888, which is cairo's
// RGB24: opaque, so the compositor need not blend), made once for a size and reused: one is
// shown while the next frame is drawn into another. There are three: some compositors (KWin)
// hand a buffer back only once the next one is shown, and with two the next frame would then
// often find none free and be lost.
class ShmBuffers {
public:
    struct Buffer {
        wl_buffer* buffer = nullptr;
        cairo_surface_t* surface = nullptr;  // the same pixels, for the drawing device
        bool busy = false;                   // held by the compositor until it releases it
    };

    ShmBuffers() = default;
    ~ShmBuffers() { Release(); }
    ShmBuffers(const ShmBuffers&) = delete;
    ShmBuffers& operator=(const ShmBuffers&) = delete;

    // Makes the buffers for the given size in pixels; false when the memory cannot be had.
    bool Make(wl_shm* shm, std::int32_t width, std::int32_t height);
    void Release();
    bool Made() const { return pool_memory_ != nullptr; }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    static constexpr std::size_t Count = 3;

    // A buffer the compositor does not hold, one not shown last first; nullptr when it holds
    // them all.
    Buffer* Free(const Buffer* shown);
    bool HasFree() const;
    std::array<Buffer, Count>& Buffers() { return buffers_; }
    std::size_t IndexOf(const Buffer* buffer) const { return static_cast<std::size_t>(buffer - buffers_.data()); }

private:
    std::array<Buffer, Count> buffers_{};
    void* pool_memory_ = nullptr;
    std::size_t pool_size_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
};

}  // namespace morl
