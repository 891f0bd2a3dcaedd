#pragma once

#include <httplib.h>

#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "RequestLog.h"

namespace devportal {

// The local stand-in for the portal's web hosts: the main web host, the pay
// host and the customer-service server are all this one server on 127.0.0.1.
// The address map is in README.md.
class DevPortal {
public:
    DevPortal();
    DevPortal(const DevPortal&) = delete;
    DevPortal& operator=(const DevPortal&) = delete;

    // Binds 127.0.0.1:`port`, or a free port when `port` is 0. Returns the
    // port, or -1 when it cannot be had.
    int Bind(int port);
    // Answers requests until Stop(). False when Bind() did not succeed or
    // the listening socket failed.
    bool Serve();
    // Ends Serve() from any thread, also one that races with its start.
    void Stop();

    int port() const { return m_port; }
    RequestLog& log() { return m_log; }

private:
    void Handle(const httplib::Request& req, httplib::Response& res);
    void HandleControl(const httplib::Request& req, httplib::Response& res);
    // "http://" and the Host the request named, so every address a page hands
    // over points back at the host the client used (127.0.0.1 or localhost).
    std::string Origin(const httplib::Request& req) const;
    // The customer-service server's agent messages, waiting per user id until
    // the player's plug-in asks for them ("" waits for whoever asks first).
    void QueueAgentMessage(const std::string& uid, std::string text);
    std::string TakeAgentMessages(const std::string& uid);

    httplib::Server m_server;
    RequestLog m_log;
    int m_port = -1;
    std::mutex m_runMutex;
    bool m_serving = false;
    bool m_stopRequested = false;
    std::mutex m_agentMutex;
    std::map<std::string, std::deque<std::string>> m_agentMessages;
};

}  // namespace devportal
