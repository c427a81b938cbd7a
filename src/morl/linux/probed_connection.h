#pragma once
#include <functional>
#include <string>
#include <utility>

namespace morl {

// The connection to a display server that a backend's probe opened to see whether it can run
// here: kept for the session that then starts on it, so the program connects once, and closed
// when no session takes it.
template <typename Connection>
class ProbedConnection {
public:
    // Opens a connection, or returns nullptr and says why not.
    using Open = std::function<Connection*(std::string& why_not)>;
    using Close = std::function<void(Connection*)>;

    ProbedConnection(Open open, Close close) : open_(std::move(open)), close_(std::move(close)) {}
    ~ProbedConnection() {
        if (connection_) close_(connection_);
    }
    ProbedConnection(const ProbedConnection&) = delete;
    ProbedConnection& operator=(const ProbedConnection&) = delete;

    // Why the backend cannot run here; empty when it can. The server is asked once.
    const std::string& WhyNot() {
        if (!probed_) {
            probed_ = true;
            connection_ = open_(why_not_);
        }
        return why_not_;
    }
    // The connection, which the caller owns from now on; nullptr when there is none.
    Connection* Take() { return std::exchange(connection_, nullptr); }

private:
    Open open_;
    Close close_;
    bool probed_ = false;
    std::string why_not_;
    Connection* connection_ = nullptr;
};

}  // namespace morl
