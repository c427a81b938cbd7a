#pragma once
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>

namespace morl::testing {

// A socket that takes connections and never says a word.
class SilentBus {
public:
    SilentBus() {
        gchar* folder = g_dir_make_tmp("morl-silent-bus-XXXXXX", nullptr);
        EXPECT_NE(folder, nullptr);
        folder_ = folder ? folder : "";
        g_free(folder);
        path_ = folder_ + "/bus";
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        EXPECT_GE(fd_, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path_.copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // The kernel takes the connections into the backlog: the client is connected and waits.
        EXPECT_EQ(listen(fd_, 16), 0);
    }
    ~SilentBus() {
        close(fd_);
        unlink(path_.c_str());
        rmdir(folder_.c_str());
    }
    std::string Address() const { return "unix:path=" + path_; }

private:
    std::string folder_;
    std::string path_;
    int fd_ = -1;
};

}  // namespace morl::testing
