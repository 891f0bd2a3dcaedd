// devportal [--port N]: the local portal for walking the client by hand and
// for tests. See README.md.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>

#include "DevPortal.h"

namespace {

void Usage(std::FILE* to) {
    std::fputs(
        "usage: devportal [--port N]\n"
        "  Serves the local Vantoro portal on 127.0.0.1:N (N = 0 or absent: a free port)\n"
        "  and prints \"devportal listening on 127.0.0.1:PORT\" once it accepts requests.\n",
        to);
}

bool ParsePort(std::string_view text, int& port) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    return error == std::errc{} && end == text.data() + text.size() && port >= 0 && port <= 65535;
}

}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view value;
        if (arg == "--port" && i + 1 < argc) {
            value = argv[++i];
        } else if (arg.starts_with("--port=")) {
            value = arg.substr(7);
        } else if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        } else {
            Usage(stderr);
            return 2;
        }
        if (!ParsePort(value, port)) {
            std::fprintf(stderr, "devportal: not a port: %.*s\n", static_cast<int>(value.size()),
                         value.data());
            return 2;
        }
    }

    // The signals are taken by sigwait below; blocked before any thread
    // starts, so none of the server's threads is interrupted by them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    // A client that hangs up mid-answer must not end the server.
    signal(SIGPIPE, SIG_IGN);

    devportal::DevPortal portal;
    if (portal.Bind(port) < 0) {
        std::fprintf(stderr, "devportal: cannot listen on 127.0.0.1:%d: %s\n", port,
                     std::strerror(errno));
        return 1;
    }
    // The socket listens from here on: a client that connects before the
    // accept loop runs waits in the backlog.
    std::printf("devportal listening on 127.0.0.1:%d\n", portal.port());
    std::fflush(stdout);

    bool served = true;
    std::jthread server([&] {
        served = portal.Serve();
        // A listening socket that fails ends the program the same way a stop
        // request does.
        if (!served) ::kill(::getpid(), SIGTERM);
    });
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    portal.Stop();
    server.join();
    return served ? 0 : 1;
}
