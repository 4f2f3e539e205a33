/*
 * Network and file helpers for the tests, all bound to the loopback interface. Ports come from
 * binding port 0 and reading the chosen number back. HttpServer runs a child python3 process that
 * serves a folder over HTTP or, with a self-signed certificate from self_signed_certificate, over
 * HTTPS; start waits until the port accepts connections. SilentServer accepts connections and
 * never answers. RecordingServer stores the bytes of each request it receives. test_stream_folder
 * creates a generated MPEG-TS stream once per process and deletes it at exit.
 */
#include "peers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace kelvaro::test {

namespace {

// Binding port 0 lets the kernel choose a free port, which getsockname then reads back into port.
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

// True only if a connection succeeds; start uses this to poll until the child server is listening.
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

// A folder of the process, filled once and removed with everything in it at exit.
class TemporaryFolder {
public:
    // If fill throws, the folder is removed here, because the destructor does not run for an
    // object whose constructor threw.
    TemporaryFolder(std::filesystem::path path, void (*fill)(const std::filesystem::path&)) : path_(std::move(path))
    {
        std::filesystem::create_directories(path_);
        try {
            fill(path_);
        } catch (...) {
            remove();
            throw;
        }
    }
    ~TemporaryFolder() { remove(); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    // Errors are ignored so that removal in the destructor cannot throw.
    void remove()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::filesystem::path path_;
};

// Makes 40 s of test pattern with a 440 Hz tone; at 25 frames per second, -g 25 gives one keyframe
// per second and -bf 0 disables B-frames.
void write_test_stream(const std::filesystem::path& folder)
{
    const std::string cmd =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=640x360:rate=25 "
        "-f lavfi -i sine=frequency=440 -t 40 -c:v libx264 -preset ultrafast -bf 0 -g 25 -pix_fmt yuv420p "
        "-c:a aac -f mpegts '" +
        (folder / kTestStreamName).string() + "'";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("ffmpeg could not make the test stream");
}

// A free port of 127.0.0.1 for a server that binds it itself.
int reserve_port(int& port)
{
    ::close(bound_socket(port));
    // The socket is closed before returning, so the server that binds the port later finds it
    // free.
    return port;
}

}  // namespace

// The file stem is the subject alternative name with ':' and '/' replaced by '-', e.g.
// "DNS:localhost" gives DNS-localhost.crt and DNS-localhost.key.
Certificate self_signed_certificate(const std::filesystem::path& folder, const std::string& subject_alt_name)
{
    std::string stem = subject_alt_name;
    for (char& c : stem)
        if (c == ':' || c == '/') c = '-';
    const Certificate made{folder / (stem + ".crt"), folder / (stem + ".key")};
    const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=kelvaro-test -addext "
                            "subjectAltName=" + subject_alt_name + " -keyout '" + made.key.string() + "' -out '" +
                            made.certificate.string() + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("openssl could not make a certificate");
    return made;
}

std::filesystem::path test_stream_folder()
{
    // A function-local static: the stream is made on the first call only, its folder name carries
    // the process id, and its destructor removes the folder at exit.
    static const TemporaryFolder folder(
        std::filesystem::temp_directory_path() / ("kelvaro-stream-" + std::to_string(::getpid())), write_test_stream);
    return folder.path();
}

// The plain variant runs the standard library module with the folder and reserved port as
// command-line arguments.
HttpServer::HttpServer(const std::filesystem::path& folder)
{
    const std::string dir = folder.string();
    const std::string port = std::to_string(reserve_port(port_));
    const char* const argv[] = {"python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory", dir.c_str(),
                                port.c_str(), nullptr};
    start(argv);
}

HttpServer::HttpServer(const std::filesystem::path& folder, const Certificate& tls) : scheme_("https")
{
    // A handshake that the client breaks off ends in an OSError, which the
    // server drops, serving on.
    static constexpr const char* kServer = R"(
import functools, http.server, ssl, sys
port, folder, certificate, key = sys.argv[1:5]
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
server = http.server.ThreadingHTTPServer(("127.0.0.1", int(port)), handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(certificate, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
server.serve_forever()
)";
    // Arguments follow the script's sys.argv order: port, folder, certificate, key.
    const std::string dir = folder.string();
    const std::string port = std::to_string(reserve_port(port_));
    const std::string certificate = tls.certificate.string();
    const std::string key = tls.key.string();
    const char* const argv[] = {"python3", "-c", kServer, port.c_str(), dir.c_str(), certificate.c_str(), key.c_str(),
                                nullptr};
    start(argv);
}

// The child runs python3 from a fixed path and exits with 127 if execv fails; the parent polls up
// to 200 times at 25 ms intervals, about 5 s, before giving up.
void HttpServer::start(const char* const* argv)
{
    pid_ = ::fork();
    if (pid_ == 0) {
        // Ends with the test process, also when that one dies without cleaning up.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::execv("/usr/bin/python3", const_cast<char* const*>(argv));
        ::_exit(127);
    }
    for (int i = 0; i < 200 && !can_connect(port_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (!can_connect(port_)) throw std::runtime_error("the HTTP server did not start");
}

// SIGTERM, then waitpid, so the child process is reaped before the server object is gone.
HttpServer::~HttpServer()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

// Accepted connections are counted and held open without reply; closed_count_ rises when a client
// ends its side.
SilentServer::SilentServer()
{
    listener_ = bound_socket(port_);
    ::listen(listener_, 16);
    thread_ = std::thread([this] {
        // The listener first, then every connection still open.
        std::vector<pollfd> watched{{listener_, POLLIN, 0}};
        while (!stop_) {
            // The 50 ms timeout lets the loop see stop_ even when no data arrives.
            if (::poll(watched.data(), watched.size(), 50) <= 0) continue;
            for (std::size_t i = 1; i < watched.size(); ++i) {
                if (watched[i].revents == 0) continue;
                // What the client sends is read and dropped; its end of the
                // connection shows as end of file.
                char buffer[4096];
                if (::read(watched[i].fd, buffer, sizeof buffer) <= 0) {
                    watched[i].fd = -1;  // poll skips it from now on; closed in the destructor
                    ++closed_count_;
                }
            }
            // Accepting after the read loop keeps the new entry out of this pass, whose revents
            // were never filled in for it.
            if (watched[0].revents & POLLIN) {
                const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0) continue;
                accepted_.push_back(fd);  // held open, never answered
                watched.push_back({fd, POLLIN, 0});
                ++accepted_count_;
            }
        }
    });
}

// The thread is joined before any descriptor is closed, so it never polls a closed descriptor.
SilentServer::~SilentServer()
{
    stop_ = true;
    thread_.join();
    for (int fd : accepted_) ::close(fd);
    ::close(listener_);
}

// Handles one connection at a time: it waits up to 2 s for the first bytes, then reads until a 200
// ms pause, end of file, or 64 KiB, and stores whatever arrived, even nothing.
RecordingServer::RecordingServer()
{
    listener_ = bound_socket(port_);
    ::listen(listener_, 16);
    thread_ = std::thread([this] {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            // A request is taken as whole once the client pauses.
            std::string bytes;
            char buffer[4096];
            for (pollfd c{fd, POLLIN, 0};
                 !stop_ && bytes.size() < 65536 && ::poll(&c, 1, bytes.empty() ? 2000 : 200) > 0;) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n <= 0) break;
                bytes.append(buffer, static_cast<std::size_t>(n));
            }
            {
                // received() reads from another thread, so appends happen under the mutex.
                const std::lock_guard lock(mutex_);
                received_.push_back(std::move(bytes));
            }
            ::close(fd);
        }
    });
}

RecordingServer::~RecordingServer()
{
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

// Returns a copy taken under the lock, so callers never see a list that is being appended to.
std::vector<std::string> RecordingServer::received() const
{
    const std::lock_guard lock(mutex_);
    return received_;
}

// A port that was free a moment ago and now has no listener, so connecting to it should be
// refused.
int closed_port()
{
    int port = 0;
    return reserve_port(port);
}

}  // namespace kelvaro::test
