// libcurl is opened when the client first needs it rather than when the
// program starts (POSIX side; the Windows build links its own static
// libcurl). Linking it made the dynamic loader map it and some two dozen
// libraries it needs (TLS, Kerberos, LDAP, SSH, IDN, compression) before
// main, about half of the start's loading, all before the window's first
// frame, which needs none of them. The functions the client calls are defined
// here and forward to the library's own.
#include <curl/curl.h>

#include <cstdarg>

#include "net/library_loader.h"

namespace {

namespace loader = corvind::net::loader;

// The library's functions, found once, whichever thread asks first. Without
// the library the program cannot do its job: it stops as the dynamic loader
// would have stopped it at the start.
struct Curl {
  CURLcode (*global_init)(long);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  void (*easy_reset)(CURL*);
  void (*easy_cleanup)(CURL*);
  const char* (*easy_strerror)(CURLcode);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
  CURLU* (*url)();
  CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int);
  CURLUcode (*url_get)(CURLU*, CURLUPart, char**, unsigned int);
  void (*url_cleanup)(CURLU*);
  void (*free)(void*);
};

Curl open_curl() {
  constexpr const char* kFile = "libcurl.so.4";
  void* library = loader::open_library(kFile);
  Curl c{};
  loader::find(library, kFile, c.global_init, "curl_global_init");
  loader::find(library, kFile, c.easy_init, "curl_easy_init");
  loader::find(library, kFile, c.easy_setopt, "curl_easy_setopt");
  loader::find(library, kFile, c.easy_perform, "curl_easy_perform");
  loader::find(library, kFile, c.easy_getinfo, "curl_easy_getinfo");
  loader::find(library, kFile, c.easy_reset, "curl_easy_reset");
  loader::find(library, kFile, c.easy_cleanup, "curl_easy_cleanup");
  loader::find(library, kFile, c.easy_strerror, "curl_easy_strerror");
  loader::find(library, kFile, c.slist_append, "curl_slist_append");
  loader::find(library, kFile, c.slist_free_all, "curl_slist_free_all");
  loader::find(library, kFile, c.url, "curl_url");
  loader::find(library, kFile, c.url_set, "curl_url_set");
  loader::find(library, kFile, c.url_get, "curl_url_get");
  loader::find(library, kFile, c.url_cleanup, "curl_url_cleanup");
  loader::find(library, kFile, c.free, "curl_free");
  return c;
}

const Curl& curl() {
  static const Curl library = open_curl();
  return library;
}

}  // namespace

// The parentheses keep curl.h's type-checking macros of the same names out.
// The two variadic ones start their arguments after an enum, as libcurl's own
// definitions do: the enums are int-sized, so no promotion changes them.
#ifdef __clang__
#pragma clang diagnostic ignored "-Wvarargs"
#endif
extern "C" {

CURLcode(curl_global_init)(long flags) {
  return curl().global_init(flags);
}
CURL*(curl_easy_init)() {
  return curl().easy_init();
}
// Every option the client sets takes one long, pointer or curl_off_t, each
// passed as one 64-bit word: that word is handed on unchanged.
CURLcode(curl_easy_setopt)(CURL* handle, CURLoption option, ...) {
  va_list args;
  va_start(args, option);
  void* value = va_arg(args, void*);
  va_end(args);
  return curl().easy_setopt(handle, option, value);
}
CURLcode(curl_easy_perform)(CURL* handle) {
  return curl().easy_perform(handle);
}
CURLcode(curl_easy_getinfo)(CURL* handle, CURLINFO info, ...) {
  va_list args;
  va_start(args, info);
  void* out = va_arg(args, void*);
  va_end(args);
  return curl().easy_getinfo(handle, info, out);
}
void(curl_easy_reset)(CURL* handle) {
  curl().easy_reset(handle);
}
void(curl_easy_cleanup)(CURL* handle) {
  curl().easy_cleanup(handle);
}
const char*(curl_easy_strerror)(CURLcode code) {
  return curl().easy_strerror(code);
}
curl_slist*(curl_slist_append)(curl_slist* list, const char* text) {
  return curl().slist_append(list, text);
}
void(curl_slist_free_all)(curl_slist* list) {
  curl().slist_free_all(list);
}
CURLU*(curl_url)() {
  return curl().url();
}
CURLUcode(curl_url_set)(CURLU* handle, CURLUPart what, const char* part, unsigned int flags) {
  return curl().url_set(handle, what, part, flags);
}
CURLUcode(curl_url_get)(CURLU* handle, CURLUPart what, char** part, unsigned int flags) {
  return curl().url_get(handle, what, part, flags);
}
void(curl_url_cleanup)(CURLU* handle) {
  curl().url_cleanup(handle);
}
void(curl_free)(void* p) {
  curl().free(p);
}

}  // extern "C"
