/*
 * Cuts one shared mapping into Count equal frames, each seen by the compositor as a wl_buffer and
 * by drawing code as a cairo surface. Free picks the frame to draw next. The release event clears
 * busy, so whoever hands a buffer to the compositor has to set it.
 */
#include "forms/wayland/shm_buffers.h"

#include <sys/mman.h>
#include <unistd.h>

namespace morl {

namespace {

const wl_buffer_listener buffer_listener = {
    [](void* data, wl_buffer*) { static_cast<ShmBuffers::Buffer*>(data)->busy = false; },
};

}  // namespace

bool ShmBuffers::Make(wl_shm* shm, std::int32_t width, std::int32_t height) {
    // The old buffers go first, so after a failure Made() is false.
    Release();
    if (width <= 0 || height <= 0) return false;
    // Both views must use cairo's stride: 100x50 pixels give 400 bytes a row, 20000 a frame, and
    // offsets 0, 20000 and 40000.
    const std::int32_t stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
    const std::size_t one = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    const int fd = memfd_create("morl-buffers", MFD_CLOEXEC);
    if (fd < 0) return false;
    // A new memfd has no size, and touching mapped pages beyond its end would fault.
    if (ftruncate(fd, static_cast<off_t>(Count * one)) != 0) {
        close(fd);
        return false;
    }
    void* memory = mmap(nullptr, Count * one, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(Count * one));
    for (std::size_t k = 0; k < buffers_.size(); ++k) {
        Buffer& buffer = buffers_[k];
        const auto offset = static_cast<std::int32_t>(k * one);
        buffer.buffer = wl_shm_pool_create_buffer(pool, offset, width, height, stride, WL_SHM_FORMAT_XRGB8888);
        // The listener keeps this element's address, which stays fixed because the array is a
        // member and the class cannot be copied.
        wl_buffer_add_listener(buffer.buffer, &buffer_listener, &buffer);
        buffer.surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(memory) + offset,
                                                             CAIRO_FORMAT_RGB24, width, height, stride);
        buffer.busy = false;
    }
    // The buffers keep the pool's memory alive, and the mapping outlasts its descriptor.
    wl_shm_pool_destroy(pool);
    close(fd);
    pool_memory_ = memory;
    pool_size_ = Count * one;
    width_ = width;
    height_ = height;
    return true;
}

// Surfaces go before the unmapping because they point into that memory. Everything is reset, so a
// second call does nothing.
void ShmBuffers::Release() {
    for (Buffer& buffer : buffers_) {
        if (buffer.surface) cairo_surface_destroy(buffer.surface);
        if (buffer.buffer) wl_buffer_destroy(buffer.buffer);
        buffer = Buffer{};
    }
    if (pool_memory_) munmap(pool_memory_, pool_size_);
    pool_memory_ = nullptr;
    pool_size_ = 0;
    width_ = height_ = 0;
}

bool ShmBuffers::HasFree() const {
    for (const Buffer& buffer : buffers_) {
        if (!buffer.busy) return true;
    }
    return false;
}

ShmBuffers::Buffer* ShmBuffers::Free(const Buffer* shown) {
    for (Buffer& buffer : buffers_) {
        if (&buffer != shown && !buffer.busy) return &buffer;
    }
    // The shown buffer is taken only when it is released and the others are held.
    for (Buffer& buffer : buffers_) {
        if (!buffer.busy) return &buffer;
    }
    return nullptr;
}

}  // namespace morl
