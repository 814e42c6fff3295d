#include <gtest/gtest.h>

#include "platform/platform.h"

namespace corvind::platform {
namespace {

TEST(WebUrl, AdmitsAbsoluteHttpAndHttps) {
  const char* good[] = {
      "https://www.microsoft.com/link",
      "http://127.0.0.1:8080/x?y=1#z",
      "HTTPS://Example.com",
      "https://user@host:443/path",
      "https://[::1]:80/",
      "https://ex\xc3\xa1mple.com/\xc3\xb1",
      "https://example.com/a%20b?q=a+b&r=(1)",
  };
  for (const char* url : good) {
    EXPECT_TRUE(is_web_url(url)) << url;
  }
}

// Each of these would let an outside text pick a program, a local file or a
// different handler, or would need quoting on a command line.
TEST(WebUrl, RefusesEverythingElse) {
  const char* bad[] = {
      "",
      "C:\\Windows\\System32\\calc.exe",
      "file:///etc/passwd",
      "javascript:alert(1)",
      "ms-settings:",
      "https:example.com",
      "//example.com/x",
      "www.example.com",
      "https://",
      "https:///path",
      "https://user@/path",
      "https://:80/",
      "https://[::1/",
      "http://[]",
      "https://user@[]:80/x",
      " https://example.com",
      "https://example.com/a b",
      "https://example.com/\"x",
      "https://example.com/\tx",
      "https://example.com/\nx",
      "https://example.com/<x>",
      "httpx://example.com",
  };
  for (const char* url : bad) {
    EXPECT_FALSE(is_web_url(url)) << url;
    EXPECT_FALSE(open_url(url)) << url;
  }
}

}  // namespace
}  // namespace corvind::platform
