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
        port_ = portal_.Bind(0);
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { portal_.Serve(); });
    }
    void TearDown() override {
        portal_.Stop();
        if (thread_.joinable()) thread_.join();
    }

    // `target` goes on the request line as written: tests percent-encode.
    httplib::Result Get(const std::string& target, const httplib::Headers& headers = {}) {
        httplib::Client client("127.0.0.1", port_);
        client.set_url_encode(false);
        return client.Get(target, headers);
    }
    std::string Body(const std::string& target) {
        auto res = Get(target);
        return res ? res->body : "<no answer>";
    }

    std::string HostAndPort() const { return "127.0.0.1:" + std::to_string(port_); }

    DevPortal portal_;
    int port_ = -1;
    std::thread thread_;
};

}  // namespace devportal::testing
