// HTTP requests against a server on 127.0.0.1: the result maps of the HTTP event,
// status codes, redirects, large bodies, refused and stalled connections,
// cancelled requests, request bodies and headers, and downloads into buffers
// and files.
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../run/run_fixture.h"
#include "runtime/data/buffer_table.h"
#include "runtime/data/ds_map.h"
#include "runtime/io/builtins/http_builtins.h"
#include "runtime/platform/http.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/string_helpers.h"
#include "script/script_test_support.h"
#include "support/local_http_server.h"

using script_test::Real;
using runtest::RunTrace;
using testsupport::HttpReply;
using testsupport::HttpSeen;
using testsupport::LocalHttpServer;

namespace {

// What one HTTP event carried, copied while its map was alive.
struct HttpEvent {
  // Holds each entry whose value is not a string, read through the real field, so ids, status
  // codes and map handles all end up here as doubles.
  std::map<std::string, double> reals;
  std::map<std::string, std::string> texts;
  std::map<std::string, std::string> headers;
  // Kept after the event so that a test can check that the handle no longer resolves.
  int32_t headerMap = -1;
};

// The caller has to release the returned value. Passing it to CallReal does that, so a test can
// build arguments inline.
RValue Text(const std::string& s) {
  RValue v;
  RValue_SetUndefined(&v);
  RValue_SetString(&v, s.c_str());
  return v;
}

// Calls a builtin with the values (released afterwards); its result as a real.
double CallReal(BuiltinFn fn, std::vector<RValue> args) {
  // The arguments are spent by the call: every element is freed before returning, so a value
  // passed in here must not be used again by the test.
  RValue result;
  RValue_SetUndefined(&result);
  fn(result, nullptr, nullptr, int(args.size()), args.data());
  // A 32-bit integer result is held in i32 and any other kind is read from real. The number has to
  // be taken out before the result is freed.
  double out = RValue_Kind(&result) == VALUE_INT32 ? result.i32 : result.real;
  RValue_Free(&result);
  for (RValue& a : args) RValue_Free(&a);
  return out;
}

// Repeatable text without zero bytes, so a text result is not cut short. The letters start a, h,
// o, v, c and repeat every 26 bytes, but i / 251 moves the sequence on by one letter per 251
// bytes: index 251 gives 'q' where the plain sequence would give 'p'. A block that is lost,
// doubled or swapped in transfer therefore tends to show up in a comparison.
std::string Pattern(size_t n) {
  std::string s(n, ' ');
  for (size_t i = 0; i < n; ++i) s[i] = char('a' + (i * 7 + i / 251) % 26);
  return s;
}

// Shared set-up for the tests: a started game whose event handler copies each result map into
// events, and a wait loop that drives the requests from the test's own thread.
class Http : public RunTrace {
 protected:
  void SetUp() override {
    RunTrace::SetUp();
    Start(runtest::DefaultGame());
    Room_Goto(1);
    Run_ApplyRoomChange();  // room 1 has an obj_b, whose event 62 records the map
    Take();
    // The snapshot is taken inside the event, because the header map is gone once the event has
    // finished.
    On("b.http", [this](CInstance*) { events.push_back(Snapshot(g_AsyncLoadMap)); });
    // Set again for each test, so a shorter or clamped value left by another test does not carry
    // over. One minute keeps a slow machine from failing requests that should succeed.
    CallReal(F_HttpSetConnectTimeout, {Real(60000)});
  }
  void TearDown() override {
    // Cancels whatever is still running before the servers go away.
    Http_ClearQueue();
    RunTrace::TearDown();
  }

  // Both maps are walked by key, each step looking up the key after the current one. Keys must be
  // strings, and so must the header values, as their text is read without checking the kind.
  static HttpEvent Snapshot(int32_t map) {
    HttpEvent e;
    const CDS_Map* m = DS_GetMap(map);
    for (const RValue* key = m->FindFirst(); key != nullptr; key = m->FindNext(key)) {
      const RValue& value = m->Find(key)->value;
      const std::string name = key->str->text;
      if (RValue_Kind(&value) == VALUE_STRING) {
        e.texts[name] = value.str->text;
      } else {
        e.reals[name] = value.real;
      }
    }
    // The headers form a second map, and the event map only carries its handle as a number. If the
    // handle does not resolve, headers stays empty.
    e.headerMap = int32_t(e.reals["response_headers"]);
    if (const CDS_Map* h = DS_GetMap(e.headerMap)) {
      for (const RValue* key = h->FindFirst(); key != nullptr; key = h->FindNext(key)) {
        e.headers[key->str->text] = h->Find(key)->value.str->text;
      }
    }
    return e;
  }

  // Runs the asynchronous pass until n events arrived (generous bound for loaded machines).
  void WaitForEvents(size_t n, int seconds = 60) {
    // Events are only delivered from Run_HttpAsyncEvents, so the loop has to keep calling it; the
    // short sleep avoids spinning. The count n covers everything since events was last cleared,
    // and a surplus event fails the check just as a missing one does.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (events.size() < n && std::chrono::steady_clock::now() < deadline) {
      Run_HttpAsyncEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(events.size(), n);
  }

  // In order of arrival. It grows through the whole test unless the test clears it.
  std::vector<HttpEvent> events;
};

HttpReply Reply(int status, std::string body, std::vector<std::pair<std::string, std::string>> headers = {}) {
  HttpReply r;
  r.status = status;
  r.body = std::move(body);
  r.headers = std::move(headers);
  return r;
}

TEST_F(Http, GetDeliversStatusBodyAndHeadersForEachCode) {
  LocalHttpServer server([](const HttpSeen& seen) {
    // The path names the wanted status: "/404" without its slash becomes 404.
    const int code = std::atoi(seen.path.c_str() + 1);
    if (code == 302) return Reply(302, "moved", {{"Location", "/200"}});
    return Reply(code, "body of " + seen.path, {{"X-Reply", "yes"}});
  });
  ASSERT_TRUE(server.Ok());
  struct Case {
    int code;
    std::string body;
  };
  // A redirect is reported, not followed.
  const Case cases[] = {{200, "body of /200"}, {404, "body of /404"}, {500, "body of /500"}, {302, "moved"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Without this the second case would find the first one's event and return from the wait at
    // once.
    events.clear();
    const std::string url = server.Url("/" + std::to_string(c.code));
    const double id = CallReal(F_HttpGet, {Text(url)});
    ASSERT_GE(id, 0);
    WaitForEvents(1);
    const HttpEvent& e = events[0];
    EXPECT_EQ(e.reals.at("id"), id);
    EXPECT_EQ(e.texts.at("url"), url);
    EXPECT_EQ(e.reals.at("http_status"), c.code);
    // This is the outcome of the transfer, not of the request: 404 and 500 also give 0, because a
    // full answer arrived.
    EXPECT_EQ(e.reals.at("status"), 0);
    EXPECT_EQ(e.texts.at("result"), c.body);
    // The key belongs to requests that fill a buffer and is absent from a text result.
    EXPECT_EQ(e.reals.count("contentLength"), 0u);
    if (c.code == 302) {
      EXPECT_EQ(e.headers.at("Location"), "/200");
    } else {
      EXPECT_EQ(e.headers.at("X-Reply"), "yes");
    }
    // The header map goes with the request once the event has run.
    EXPECT_EQ(DS_GetMap(e.headerMap), nullptr);
  }
  // One request per case. Following the redirect would have added a fifth, for /200.
  EXPECT_EQ(server.Seen().size(), 4u);
  EXPECT_EQ(Http_QueueCount(), 0);
}

TEST_F(Http, BodyLargerThanTheReceiveBufferArrivesWhole) {
  // More than three full buffers, so the body cannot arrive in one piece and the parts have to be
  // joined in order.
  const std::string big = Pattern(3 * size_t(kHttpBufferSize) + 12345);
  LocalHttpServer server([&](const HttpSeen&) { return Reply(200, big); });
  ASSERT_TRUE(server.Ok());
  CallReal(F_HttpGet, {Text(server.Url("/big"))});
  WaitForEvents(1);
  // The sizes are compared first for a readable message. The contents use EXPECT_TRUE so that a
  // mismatch does not print both bodies.
  EXPECT_EQ(events[0].texts.at("result").size(), big.size());
  EXPECT_TRUE(events[0].texts.at("result") == big);
}

TEST_F(Http, RequestsRunOneAfterAnotherInCallOrderWithConsecutiveIds) {
  LocalHttpServer server([](const HttpSeen& seen) { return Reply(200, seen.path); });
  ASSERT_TRUE(server.Ok());
  std::vector<double> ids;
  // All three are queued before the first wait, so the order seen below comes from the queue and
  // not from the test.
  for (const char* path : {"/one", "/two", "/three"}) ids.push_back(CallReal(F_HttpGet, {Text(server.Url(path))}));
  EXPECT_EQ(ids[1], ids[0] + 1);
  EXPECT_EQ(ids[2], ids[1] + 1);
  WaitForEvents(3);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(events[i].reals.at("id"), ids[i]);
  EXPECT_EQ(events[0].texts.at("result"), "/one");
  EXPECT_EQ(events[2].texts.at("result"), "/three");
  const std::vector<HttpSeen> seen = server.Seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].path, "/one");
  EXPECT_EQ(seen[1].path, "/two");
  EXPECT_EQ(seen[2].path, "/three");
}

TEST_F(Http, UrlsOfOtherSchemesAreRefusedWithoutAnEvent) {
  const char* urls[] = {"HTTP://127.0.0.1/", "Https://127.0.0.1/", "ftp://127.0.0.1/", "file:///etc/passwd",
                        "", "127.0.0.1/", "http:/127.0.0.1/"};
  const int32_t queued = Http_QueueCount();
  for (const char* url : urls) {
    SCOPED_TRACE(url);
    EXPECT_EQ(CallReal(F_HttpGet, {Text(url)}), -1);
    EXPECT_EQ(CallReal(F_HttpPostString, {Text(url), Text("x")}), -1);
    EXPECT_EQ(CallReal(F_HttpGetFile, {Text(url), Text("f.txt")}), -1);
    // A text body: an empty one would be read as a buffer reference, a wrong type.
    EXPECT_EQ(CallReal(F_HttpRequest, {Text(url), Text("GET"), Real(-1), Text("body")}), -1);
  }
  EXPECT_EQ(Http_QueueCount(), queued);
}

// The starting values are ones the test does not accept: -1 means the callback has not run, and
// the true flag must be overwritten with false by it.
int32_t s_ProbeBytes = -1;
bool s_ProbeHasStatus = true;
// Result callback for the direct call below. It copies the fields out while the request exists.
int32_t ProbeResult(HTTP_REQ_CONTEXT* entry, void*, int32_t*) {
  auto* r = static_cast<HttpRequestContext*>(entry);
  s_ProbeBytes = r->received;
  s_ProbeHasStatus = r->hasResponse;
  return 0;
}

TEST_F(Http, BackEndRefusesOtherProtocolsEvenWhenCalledDirectly) {
  // Extensions reach the back end without the builtins' check.
  std::filesystem::path secret = std::filesystem::temp_directory_path() / "orv_http_not_for_reading.txt";
  // The temporary stream closes at the end of this statement, so the six bytes are on disk before
  // the request starts. Had the file been read, the probe would report 6.
  std::ofstream(secret) << "secret";
  HTTP_Get(("file://" + secret.string()).c_str(), ProbeResult, nullptr, nullptr, 1000);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (s_ProbeBytes < 0 && std::chrono::steady_clock::now() < deadline) Run_HttpAsyncEvents();
  std::filesystem::remove(secret);
  // Zero shows two things: the callback ran, as the value is no longer -1, and no byte of the file
  // was received.
  EXPECT_EQ(s_ProbeBytes, 0);
  EXPECT_FALSE(s_ProbeHasStatus);
}

TEST_F(Http, RefusedAndStalledConnectionsReportFailureAndLaterRequestsStillRun) {
  // A stall is given up after the connect time-out (2 s: ample for the good request on a busy machine).
  CallReal(F_HttpSetConnectTimeout, {Real(2000)});
  LocalHttpServer server([](const HttpSeen& seen) {
    HttpReply r = Reply(200, "0123456789");
    r.stallBeforeHead = seen.path == "/silent";
    r.stallAfterHead = seen.path == "/cut";
    return r;
  });
  ASSERT_TRUE(server.Ok());
  const std::string refused = "http://127.0.0.1:" + std::to_string(LocalHttpServer::UnusedPort()) + "/";
  // A stalled body must not pass for a good answer.
  const std::string urls[] = {refused, server.Url("/silent"), server.Url("/cut")};
  // The three bad requests go ahead of the good one. As requests run one after another, the last
  // can only succeed if each failure frees the back end for its successor.
  for (const std::string& url : urls) CallReal(F_HttpGet, {Text(url)});
  CallReal(F_HttpGet, {Text(server.Url("/fine"))});
  WaitForEvents(4);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(urls[i]);
    EXPECT_EQ(events[i].texts.at("url"), urls[i]);
    // This holds for "/cut" as well: a status line that came in before the stall is not reported
    // once the transfer has failed.
    EXPECT_EQ(events[i].reals.at("http_status"), 0);
    EXPECT_EQ(events[i].reals.at("status"), -1);
  }
  EXPECT_EQ(events[3].reals.at("http_status"), 200);
  EXPECT_EQ(events[3].reals.at("status"), 0);
  EXPECT_EQ(events[3].texts.at("result"), "0123456789");
}

TEST_F(Http, CancelledRequestsLeaveTheBackEndReady) {
  LocalHttpServer server([](const HttpSeen& seen) {
    HttpReply r = Reply(200, "after");
    r.stallBeforeHead = seen.path == "/silent";
    return r;
  });
  ASSERT_TRUE(server.Ok());
  // One running (stalled) and two waiting, then the queue is dropped.
  CallReal(F_HttpGet, {Text(server.Url("/silent"))});
  // These two are queued behind the stalled request and must never reach the server.
  CallReal(F_HttpPostString, {Text(server.Url("/waiting")), Text("body")});
  CallReal(F_HttpGet, {Text(server.Url("/waiting"))});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (server.Seen().empty() && std::chrono::steady_clock::now() < deadline) Run_HttpAsyncEvents();
  ASSERT_EQ(server.Seen().size(), 1u);
  Http_ClearQueue();
  // One more pass gives the dropped requests the chance to raise an event, and none may appear.
  Run_HttpAsyncEvents();
  EXPECT_TRUE(events.empty());
  CallReal(F_HttpGet, {Text(server.Url("/next"))});
  WaitForEvents(1);
  EXPECT_EQ(events[0].texts.at("result"), "after");
  const std::vector<HttpSeen> seen = server.Seen();
  // Only "/silent" and "/next" arrived, so the two waiting requests were dropped before they were
  // sent.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].path, "/next");
}

TEST_F(Http, PostStringSendsTheWholeBody) {
  LocalHttpServer server([](const HttpSeen& seen) { return Reply(201, seen.method); });
  ASSERT_TRUE(server.Ok());
  // The second body is larger than one transfer buffer, so sending it takes more than the short
  // case does.
  const std::string bodies[] = {"a=1&b=2", Pattern(size_t(kHttpBufferSize) + 5000)};
  for (const std::string& body : bodies) CallReal(F_HttpPostString, {Text(server.Url("/p")), Text(body)});
  WaitForEvents(2);
  const std::vector<HttpSeen> seen = server.Seen();
  ASSERT_EQ(seen.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(seen[i].method, "POST");
    EXPECT_EQ(seen[i].body.size(), bodies[i].size());
    EXPECT_TRUE(seen[i].body == bodies[i]);
    EXPECT_EQ(events[i].reals.at("http_status"), 201);
    EXPECT_EQ(events[i].texts.at("result"), "POST");
  }
}

TEST_F(Http, RequestSendsMethodHeadersAndABufferBodyCutByContentLength) {
  LocalHttpServer server([](const HttpSeen&) { return Reply(200, "ok"); });
  ASSERT_TRUE(server.Ok());
  const std::string hundred = Pattern(100);
  struct Case {
    const char* lengthName;
    const char* lengthValue;
    std::string sentLine;
  };
  // The exact name carries the body length; another spelling keeps its own value.
  const Case cases[] = {{"Content-Length", "10", "Content-Length: 10"},
                        {"content-length", "10", "content-length: 10"},
                        {"Content-Length", "500", "Content-Length: 100"}};
  for (const Case& c : cases) {
    const int32_t buffer = Buffer_Create(100, 1, 1);
    ASSERT_EQ(Buffer_WriteRaw(buffer, hundred.data(), 100), 0);
    const int32_t headers = CreateDsMap();
    DsMap_AddString(headers, c.lengthName, c.lengthValue);
    DsMap_AddString(headers, "X-Token", "t1");
    RValue ref;
    RValue_SetRef(&ref, kRefTagBuffer, buffer);
    EXPECT_GE(CallReal(F_HttpRequest, {Text(server.Url("/r")), Text("PUT"), Real(headers), ref}), 0);
    // The header map can go as early as the body: the request no longer needs it once the call has
    // returned.
    DestroyDsMap(headers, true);
    Buffer_Delete(buffer);  // the body was copied when the request was made
  }
  WaitForEvents(3);
  const std::vector<HttpSeen> seen = server.Seen();
  ASSERT_EQ(seen.size(), 3u);
  // The first case cuts the 100 bytes to 10. The third asks for 500 but only 100 exist, so both
  // the body and the header sent are brought down to 100.
  const size_t lengths[] = {10, 10, 100};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].method, "PUT");
    EXPECT_EQ(seen[i].body, hundred.substr(0, lengths[i]));
    // The whole line is searched for, because the spelling of the header name is part of what is
    // checked.
    EXPECT_NE(std::find(seen[i].headerLines.begin(), seen[i].headerLines.end(), cases[i].sentLine),
              seen[i].headerLines.end());
    EXPECT_EQ(seen[i].Header("X-Token"), "t1");
    // The default agent name, sent as the script's headers do not supply one.
    EXPECT_EQ(seen[i].Header("User-Agent"), "libcurl-agent/1.0");
  }
}

TEST_F(Http, BodiesOfTextRequestsAndTheTextResult) {
  LocalHttpServer server([](const HttpSeen& seen) {
    // The text result ends at the first zero byte.
    if (seen.path == "/zero") return Reply(200, std::string("abc\0def", 7));
    return Reply(200, seen.method + ":" + seen.body);
  });
  ASSERT_TRUE(server.Ok());
  CallReal(F_HttpPostString, {Text(server.Url("/e")), Text("")});
  CallReal(F_HttpRequest, {Text(server.Url("/s")), Text("PATCH"), Real(-1), Text("text body")});
  CallReal(F_HttpRequest, {Text(server.Url("/n")), Text("DELETE"), Real(-1), Real(12345)});  // no such buffer
  CallReal(F_HttpGet, {Text(server.Url("/zero"))});
  WaitForEvents(4);
  // The buffer that does not exist is no error: the DELETE still goes out, with an empty body. The
  // seven bytes from "/zero" come back as "abc".
  const char* expected[] = {"POST:", "PATCH:text body", "DELETE:", "abc"};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(events[i].texts.at("result"), expected[i]) << i;
  const std::vector<HttpSeen> seen = server.Seen();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].Header("Content-Length"), "");  // an empty POST has no body at all
}

TEST_F(Http, RequestIntoAnEmptyBufferFillsItFromItsPosition) {
  const std::string body = Pattern(size_t(kHttpBufferSize) + 777);
  LocalHttpServer server([&](const HttpSeen&) { return Reply(200, body); });
  ASSERT_TRUE(server.Ok());
  const int32_t buffer = Buffer_Create(16, 1, 1);  // grow buffer, nothing written yet
  RValue ref;
  RValue_SetRef(&ref, kRefTagBuffer, buffer);
  // The same argument that supplies a body elsewhere is the destination here, because the buffer
  // has nothing written to it. The -1 stands for no header map.
  const double id = CallReal(F_HttpRequest, {Text(server.Url("/b")), Text("GET"), Real(-1), ref});
  ASSERT_GE(id, 0);
  // The pending request holds a use of the buffer, which is given back by the time the event has
  // been handled, as the zero below shows.
  EXPECT_EQ(Buffer_Get(buffer)->useCount, 1);
  WaitForEvents(1);
  const HttpEvent& e = events[0];
  EXPECT_EQ(e.reals.at("id"), id);
  EXPECT_EQ(e.reals.at("status"), 0);
  EXPECT_EQ(e.reals.at("contentLength"), double(body.size()));
  EXPECT_EQ(e.reals.at("sizeDownloaded"), double(body.size()));
  // For a buffer request the result is the number of bytes and not the text, which is why it is
  // found among the reals.
  EXPECT_EQ(e.reals.at("result"), double(body.size()));
  IBuffer* b = Buffer_Get(buffer);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->useCount, 0);
  // The position started at 0 and moves on by the bytes received. The buffer has grown from 16
  // bytes to hold them.
  EXPECT_EQ(IBuffer_Position(b), int32_t(body.size()));
  EXPECT_TRUE(std::string(reinterpret_cast<char*>(IBuffer_Data(b)), body.size()) == body);
  Buffer_Delete(buffer);
}

TEST_F(Http, GetFileWritesTheSaveAreaAndRefusesEscapingNames) {
  // A writable array, because mkdtemp replaces the X characters in place with the name it picked.
  char pattern[] = "/tmp/orv_http_test.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  // Copied before the save area is replaced, as the setting outlives this test and is put back at
  // the end.
  const std::string oldSave = LoadSave_GetSaveArea();
  LoadSave_SetSaveArea((root + "/").c_str());
  LocalHttpServer server([](const HttpSeen&) { return Reply(200, std::string("bin\0ary", 7)); });
  ASSERT_TRUE(server.Ok());
  // The name would climb out of the save area, so the call fails at once and queues nothing. The
  // wait below accepts exactly one event, from the second call.
  EXPECT_EQ(CallReal(F_HttpGetFile, {Text(server.Url("/f")), Text("../outside.bin")}), -1);
  EXPECT_GE(CallReal(F_HttpGetFile, {Text(server.Url("/f")), Text("sub/dir/got.bin")}), 0);
  WaitForEvents(1);
  std::ifstream in(root + "/sub/dir/got.bin", std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // All seven bytes are in the file, including the zero in the middle that would end a text
  // result. The missing folders sub/dir were created on the way.
  EXPECT_EQ(written, std::string("bin\0ary", 7));
  // A download to a file reports the full path of the file as its result, not the contents.
  EXPECT_EQ(events[0].texts.at("result"), root + "/sub/dir/got.bin");
  EXPECT_EQ(events[0].reals.at("status"), 0);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(root).parent_path() / "outside.bin"));
  LoadSave_SetSaveArea(oldSave.c_str());
  std::filesystem::remove_all(root);
}

TEST_F(Http, ConnectTimeoutIsKeptInRange) {
  // Values are clamped to 1 through 600000 milliseconds: 0 and -50 become 1, 1000000 becomes
  // 600000, and both limits themselves are kept.
  const std::pair<double, int32_t> cases[] = {{0, 1}, {-50, 1}, {1, 1}, {5000, 5000}, {600000, 600000},
                                              {1000000, 600000}};
  for (const auto& [given, kept] : cases) {
    CallReal(F_HttpSetConnectTimeout, {Real(given)});
    RValue result;
    RValue_SetUndefined(&result);
    // Called directly and not through CallReal, which would hide whether the result is a 32-bit
    // integer or a real.
    F_HttpGetConnectTimeout(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(RValue_Kind(&result), VALUE_INT32);
    EXPECT_EQ(result.i32, kept) << given;
  }
}

}  // namespace
