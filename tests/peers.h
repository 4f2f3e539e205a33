// Real peers on 127.0.0.1 for the playback tests: a test stream made with
// ffmpeg, an HTTP or https server that serves it, a server that accepts
// connections and never answers, one that records what each connection sends,
// and a port where nothing listens.
#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelvaro::test {

// An H.264/AAC MPEG-TS test picture with a moving pattern and a tone, made once
// per process in a temporary folder that goes when the process exits.
std::filesystem::path test_stream_folder();
inline constexpr const char* kTestStreamName = "test-stream.ts";

// A self-signed certificate and its key, made with openssl in `folder` for
// one subject alternative name such as "IP:127.0.0.1" or "DNS:other.example".
struct Certificate {
    std::filesystem::path certificate;
    std::filesystem::path key;
};
Certificate self_signed_certificate(const std::filesystem::path& folder, const std::string& subject_alt_name);

// python3's http.server over a folder, on a free port of 127.0.0.1; with a
// certificate, https with that certificate.
class HttpServer {
public:
    explicit HttpServer(const std::filesystem::path& folder);
    HttpServer(const std::filesystem::path& folder, const Certificate& tls);
    ~HttpServer();
    int port() const { return port_; }
    std::string url(const std::string& file) const
    {
        return scheme_ + "://127.0.0.1:" + std::to_string(port_) + "/" + file;
    }

private:
    void start(const char* const* argv);
    int pid_ = -1;
    int port_ = 0;
    std::string scheme_ = "http";
};

// Accepts every connection on 127.0.0.1 and never sends a byte. Counts the
// connections it accepted and those the client has closed since.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    int port() const { return port_; }
    int accepted() const { return accepted_count_; }
    int closed_by_client() const { return closed_count_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_count_{0};
    std::atomic<int> closed_count_{0};
    std::vector<int> accepted_;
    std::thread thread_;
};

// Accepts connections on 127.0.0.1 one after the other, records the first bytes
// each one sends and closes it without answering: what a connection sent is
// recorded before the client can see it closed.
class RecordingServer {
public:
    RecordingServer();
    ~RecordingServer();
    int port() const { return port_; }
    // What each connection sent so far, in the order they came.
    std::vector<std::string> received() const;

private:
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> received_;
    std::thread thread_;
};

// A port on 127.0.0.1 on which nothing listens.
int closed_port();

}  // namespace kelvaro::test
