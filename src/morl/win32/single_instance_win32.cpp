#include "system/windows_api.h"
#include "morl/single_instance.h"

namespace morl {

SaverSemaphore::SaverSemaphore() {
    handle_ = CreateSemaphoreA(nullptr, 0, 1, "SimpleSaverSemaphore");
    // Read the error at once: nothing may run between the creation and this test.
    already_existed_ = handle_ != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
}

SaverSemaphore::~SaverSemaphore() = default;

void SaverSemaphore::Close() {
    if (handle_) CloseHandle(handle_);
    handle_ = nullptr;
}

}  // namespace morl
