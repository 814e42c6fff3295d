// The client object and its pool of idle curl handles. A request takes its
// host's idle handle if there is one, else a fresh one; afterwards the handle is
// kept only while its host's slot and the total allow it, so the pool holds at
// most max_idle_per_host per host and max_idle_total in all.
#include <curl/curl.h>

#include <mutex>

#include "net/transport.h"

namespace corvind::net {

namespace {

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

Client::Client(ClientSettings s) : settings(std::move(s)) {
  global_init();
}

Client::~Client() {
  for (auto& [host, handles] : idle)
    for (CURL* h : handles) curl_easy_cleanup(h);
}

std::shared_ptr<Client> make_client(ClientSettings settings) {
  return std::make_shared<Client>(std::move(settings));
}

Client& shared_client() {
  // Never destroyed: detached jobs may still be mid-request while the process
  // exits, and the static destructors must not pull the pool from under them.
  static Client* const client = new Client(ClientSettings{});
  return *client;
}

const ClientSettings& client_settings(const Client& client) {
  return client.settings;
}

namespace detail {

Lease::Lease(Client& c, std::string host_key) : client(&c), host(std::move(host_key)) {
  {
    std::lock_guard<std::mutex> hold(c.lock);
    auto it = c.idle.find(host);
    if (it != c.idle.end() && !it->second.empty()) {
      handle = it->second.back();
      it->second.pop_back();
      --c.idle_total;
      if (it->second.empty()) c.idle.erase(it);
    }
  }
  if (!handle) handle = curl_easy_init();
}

Lease::~Lease() {
  if (!handle) return;
  {
    std::lock_guard<std::mutex> hold(client->lock);
    auto& slot = client->idle[host];
    if (!host.empty() && slot.size() < client->settings.max_idle_per_host &&
        client->idle_total < client->settings.max_idle_total) {
      slot.push_back(handle);
      ++client->idle_total;
      return;
    }
    if (slot.empty()) client->idle.erase(host);
  }
  curl_easy_cleanup(handle);  // closes its connection, outside the lock
}

std::string host_key(const std::string& url) {
  CURLU* u = curl_url();
  std::string key;
  if (u && curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char *scheme = nullptr, *host = nullptr, *port = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      key = std::string(scheme) + "://" + host + ":" + port;
      for (char& ch : key)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(u);
  return key;
}

}  // namespace detail
}  // namespace corvind::net
