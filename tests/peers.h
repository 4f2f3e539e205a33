// Real peers on 127.0.0.1 for the playback tests: a test stream made with
// ffmpeg, an HTTP server that serves it, a server that accepts connections and
// never answers, one that records what each connection sends, and a port where
// nothing listens.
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

// python3's http.server over a folder, on a free port of 127.0.0.1.
class HttpServer {
public:
    explicit HttpServer(const std::filesystem::path& folder);
    ~HttpServer();
    int port() const { return port_; }
    std::string url(const std::string& file) const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + file; }

private:
    int pid_ = -1;
    int port_ = 0;
};

// Accepts every connection on 127.0.0.1 and never sends a byte.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    int port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::vector<int> accepted_;
    std::thread thread_;
};

// Accepts connections on 127.0.0.1 one after the other, records the first bytes
// each one sends and closes it without answering.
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
