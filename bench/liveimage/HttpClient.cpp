// The benchmarks' HTTP client: one process making every request over a new connection, so
// neither side of a comparison pays a client's start-up. Reads commands from stdin, one a
// line:
//   <port> <path> [file]   GET http://127.0.0.1:<port><path> with "Connection: close", read
//                          to the server's close; prints "<status> <body bytes> <wall ns>"
//                          and, with a file, writes the body there
//   cpu                    prints this process's CPU seconds so far
#include "bench/support/BenchHarness.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct Answer {
    int status = 0;
    std::string body;
};

bool sendAll(int descriptor, const std::string &bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t count = send(descriptor, bytes.data() + sent, bytes.size() - sent, 0);
        if (count <= 0) return false;
        sent += static_cast<size_t>(count);
    }
    return true;
}

Answer get(int port, const std::string &path) {
    Answer answer;
    const int descriptor = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string received;
    if (connect(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
        sendAll(descriptor, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nConnection: close\r\n\r\n")) {
        char chunk[65536];
        ssize_t count = 0;
        while ((count = recv(descriptor, chunk, sizeof chunk, 0)) > 0)
            received.append(chunk, static_cast<size_t>(count));
    }
    close(descriptor);
    const size_t headerEnd = received.find("\r\n\r\n");
    if (headerEnd == std::string::npos) return answer;
    std::sscanf(received.c_str(), "HTTP/%*s %d", &answer.status);
    answer.body = received.substr(headerEnd + 4);
    return answer;
}

} // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "cpu") {
            std::printf("%.9f\n", bench::processCpuSeconds());
            std::fflush(stdout);
            continue;
        }
        std::istringstream words(line);
        int port = 0;
        std::string path, file;
        words >> port >> path >> file;
        Answer answer;
        const bench::Cost cost = bench::measure([&] { answer = get(port, path); });
        if (!file.empty())
            if (FILE *out = std::fopen(file.c_str(), "wb")) {
                std::fwrite(answer.body.data(), 1, answer.body.size(), out);
                std::fclose(out);
            }
        std::printf("%d %zu %.0f\n", answer.status, answer.body.size(), cost.wallSeconds * 1e9);
        std::fflush(stdout);
    }
    return 0;
}
