#pragma once
#include <cairo.h>
#include <wayland-client.h>

#include <array>
#include <cstdint>

namespace morl {

// The two buffers of a surface, in memory shared with the compositor (XRGB8888, which is
// cairo's RGB24: opaque, so the compositor need not blend), made once for a size and reused:
// one is shown while the next frame is drawn into the other.
class ShmBufferPair {
public:
    struct Buffer {
        wl_buffer* buffer = nullptr;
        cairo_surface_t* surface = nullptr;  // the same pixels, for the drawing device
        bool busy = false;                   // held by the compositor until it releases it
    };

    ShmBufferPair() = default;
    ~ShmBufferPair() { Release(); }
    ShmBufferPair(const ShmBufferPair&) = delete;
    ShmBufferPair& operator=(const ShmBufferPair&) = delete;

    // Makes the buffers for the given size in pixels; false when the memory cannot be had.
    bool Make(wl_shm* shm, std::int32_t width, std::int32_t height);
    void Release();
    bool Made() const { return pool_memory_ != nullptr; }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    // The buffer the compositor does not hold, the one not shown last first; nullptr when it
    // holds both.
    Buffer* Free(const Buffer* shown);
    bool HasFree() const { return !buffers_[0].busy || !buffers_[1].busy; }
    std::array<Buffer, 2>& Buffers() { return buffers_; }

private:

    std::array<Buffer, 2> buffers_{};
    void* pool_memory_ = nullptr;
    std::size_t pool_size_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
};

}  // namespace morl
