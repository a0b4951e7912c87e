// libcurl, loaded at the first HTTP request instead of at process start: it and
// the libraries it depends on (TLS, Kerberos, LDAP, SSH, ...) cost every
// start-up several milliseconds of loading and linking, for games that may
// never make a request. HTTP code calls it through g_Curl, which Curl_Load fills.
#pragma once

#include <curl/curl.h>

#include <string>

// Field, then the library's function; the fields drop the "curl_" prefix, whose
// names the library's headers may define as checking macros.
#define ORV_CURL_FUNCTIONS(X)                                                                                       \
  X(global_init, curl_global_init) X(global_cleanup, curl_global_cleanup) X(easy_init, curl_easy_init)             \
  X(easy_setopt, curl_easy_setopt) X(easy_getinfo, curl_easy_getinfo) X(easy_cleanup, curl_easy_cleanup)           \
  X(easy_strerror, curl_easy_strerror) X(multi_init, curl_multi_init) X(multi_add_handle, curl_multi_add_handle)   \
  X(multi_remove_handle, curl_multi_remove_handle) X(multi_perform, curl_multi_perform)                           \
  X(multi_info_read, curl_multi_info_read) X(multi_cleanup, curl_multi_cleanup) X(slist_append, curl_slist_append) \
  X(slist_free_all, curl_slist_free_all)

struct CurlLibrary {
#define ORV_CURL_POINTER(field, name) decltype(&::name) field = nullptr;
  ORV_CURL_FUNCTIONS(ORV_CURL_POINTER)
#undef ORV_CURL_POINTER
};
extern CurlLibrary g_Curl;

// Loads the library once (the first call does the work, from any thread); false,
// with the reason in *error, when it or one of its functions is missing. Every
// pointer is set after a true result.
bool Curl_Load(std::string* error);
