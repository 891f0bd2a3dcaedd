#pragma once

#include <httplib.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "DevPortal.h"

namespace devportal::testing {

// A DevPortal serving on a free port of 127.0.0.1 for the length of one test.
class PortalServer : public ::testing::Test {
protected:
    void SetUp() override {
        m_port = m_portal.Bind(0);
        ASSERT_GT(m_port, 0);
        m_thread = std::thread([this] { m_portal.Serve(); });
    }
    void TearDown() override {
        m_portal.Stop();
        if (m_thread.joinable()) m_thread.join();
    }

    // `target` goes on the request line as written: tests percent-encode.
    httplib::Result Get(const std::string& target, const httplib::Headers& headers = {}) {
        httplib::Client client("127.0.0.1", m_port);
        client.set_url_encode(false);
        return client.Get(target, headers);
    }
    std::string Body(const std::string& target) {
        auto res = Get(target);
        return res ? res->body : "<no answer>";
    }

    std::string HostAndPort() const { return "127.0.0.1:" + std::to_string(m_port); }

    DevPortal m_portal;
    int m_port = -1;
    std::thread m_thread;
};

}  // namespace devportal::testing
