#include "peers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace kelvaro::test {

namespace {

int bound_socket(int& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("cannot bind a socket on 127.0.0.1");
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

bool can_connect(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

std::filesystem::path test_stream_folder()
{
    static const std::filesystem::path folder = [] {
        const auto dir = std::filesystem::temp_directory_path() / ("kelvaro-stream-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        const std::string cmd =
            "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=640x360:rate=25 "
            "-f lavfi -i sine=frequency=440 -t 40 -c:v libx264 -preset ultrafast -bf 0 -g 25 -pix_fmt yuv420p "
            "-c:a aac -f mpegts '" +
            (dir / kTestStreamName).string() + "'";
        if (std::system(cmd.c_str()) != 0) throw std::runtime_error("ffmpeg could not make the test stream");
        return dir;
    }();
    return folder;
}

HttpServer::HttpServer(const std::filesystem::path& folder)
{
    const int probe = bound_socket(port_);
    ::close(probe);
    const std::string port = std::to_string(port_);
    const std::string dir = folder.string();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::execl("/usr/bin/python3", "python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory", dir.c_str(),
                port.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    for (int i = 0; i < 200 && !can_connect(port_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (!can_connect(port_)) throw std::runtime_error("the HTTP server did not start");
}

HttpServer::~HttpServer()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

SilentServer::SilentServer()
{
    listener_ = bound_socket(port_);
    ::listen(listener_, 16);
    thread_ = std::thread([this] {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) accepted_.push_back(fd);  // held open, never answered
            }
        }
    });
}

SilentServer::~SilentServer()
{
    stop_ = true;
    thread_.join();
    for (int fd : accepted_) ::close(fd);
    ::close(listener_);
}

int closed_port()
{
    int port = 0;
    ::close(bound_socket(port));
    return port;
}

}  // namespace kelvaro::test
