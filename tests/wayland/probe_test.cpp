// The Wayland backend's probe against sockets that are no compositor: it gives up in a stated
// time and says why, instead of waiting for ever.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "forms/wayland/wayland_platform.h"
#include "scoped_env.h"

namespace morl {
namespace {

namespace fs = std::filesystem;

// A listening socket at a path of the test's own, as a compositor's would be.
class Socket {
public:
    explicit Socket(const fs::path& path) : path_(path) {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.string().copy(address.sun_path, sizeof address.sun_path - 1);
        bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd_, 4) == 0;
    }
    ~Socket() {
        close(fd_);
        fs::remove(path_);
    }
    bool Bound() const { return bound_; }
    int Fd() const { return fd_; }

private:
    fs::path path_;
    int fd_ = -1;
    bool bound_ = false;
};

TEST(WaylandProbe, ASocketThatNeverAnswersOrSpeaksSomethingElseIsGivenUp) {
    const fs::path folder = fs::temp_directory_path() / ("morl-probe-" + std::to_string(getpid()));
    fs::create_directories(folder);
    for (const bool speaks : {false, true}) {
        const fs::path path = folder / (speaks ? "speaks" : "silent");
        Socket socket(path);
        ASSERT_TRUE(socket.Bound()) << path;
        const testing::ScopedEnv display("WAYLAND_DISPLAY", path.string());
        std::thread talker;
        if (speaks) {
            // Answers with something that is no Wayland message, and hangs up, as a server of
            // another kind does.
            talker = std::thread([&socket] {
                const int peer = accept(socket.Fd(), nullptr, nullptr);
                if (peer < 0) return;
                const char junk[] = "HTTP/1.1 400 Bad Request\r\n\r\n";
                [[maybe_unused]] const auto written = write(peer, junk, sizeof junk - 1);
                close(peer);
            });
        }
        std::string why;
        wl_display* connection = WaylandPlatform::ConnectUsable(why);
        EXPECT_EQ(connection, nullptr) << path;
        if (connection) wl_display_disconnect(connection);
        EXPECT_EQ(why, speaks ? "the connection to the compositor '" + path.string() + "' failed"
                              : "the compositor '" + path.string() + "' did not answer within 3 s")
            << path;
        if (talker.joinable()) {
            shutdown(socket.Fd(), SHUT_RDWR);
            talker.join();
        }
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace morl
