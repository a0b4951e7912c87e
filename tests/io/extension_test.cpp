// Native extension packages: the package table read from a built data file, the
// lookups, the test library loaded beside the game file and called with every
// argument and result kind, its start and end functions, the runner interface
// table it receives, and what happens when a library or function is missing.
#include <dlfcn.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "io/io_test_support.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/input/async_queue.h"
#include "runtime/io/dll_binding.h"
#include "runtime/io/extension_calls.h"
#include "runtime/io/extension_main.h"
#include "runtime/io/extension_package.h"
#include "runtime/io/runner_interface.h"
#include "runtime/platform/console.h"
#include "runtime/boot/chunk_dispatch.h"
#include "runtime/boot/init_functions.h"
#include "runtime/script/function_registry.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/async_requests.h"
#include "runtime/script/arguments.h"
#include "runtime/script/exception.h"
#include "runtime/script/execution_helpers.h"
#include "runtime/script/method_call.h"
#include "runtime/script/script_table.h"
#include "runtime/script/string_helpers.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/method_value.h"
#include "runtime/value/object_def.h"
#include "runtime/value/ref_string.h"
#include "runtime/value/scratch_arena.h"
#include "runtime/value/struct.h"
#include "support/capture_console.h"
#include "script/vm_test_support.h"
#include "tools/builder/builder.h"

namespace {

using namespace io_test;
using orvbuild::ExtensionFile;
using orvbuild::ExtensionFunction;
using orvbuild::ExtensionPackage;

constexpr int S = gamedata::EXTN_KIND_STRING;
constexpr int R = gamedata::EXTN_KIND_REAL;
constexpr int kCdecl = gamedata::EXTN_CALL_KIND_CDECL;

// The functions of the test library, ids from 1, as the data file declares them.
const std::vector<ExtensionFunction> kLibraryFunctions = {
    {"tx_zero", "", 1, kCdecl, R, {}},
    {"tx_real1", "", 2, kCdecl, R, {R}},
    {"tx_text1", "", 3, kCdecl, S, {S}},
    {"tx_rt", "", 4, kCdecl, R, {R, S}},
    {"tx_tr", "", 5, kCdecl, S, {S, R}},
    {"tx_rrr", "", 6, kCdecl, R, {R, R, R}},
    {"tx_ttt", "", 7, kCdecl, S, {S, S, S}},
    {"tx_rtrt", "", 8, kCdecl, R, {R, S, R, S}},
    {"tx_trtr", "", 9, kCdecl, S, {S, R, S, R}},
    {"tx_sum5", "", 10, kCdecl, R, {R, R, R, R, R}},
    {"tx_sum16", "", 11, kCdecl, R, std::vector<int>(16, R)},
    {"tx_null_text", "", 12, kCdecl, S, {}},
    {"tx_pointer_value", "", 13, kCdecl, R, {S}},
    // Builtin-signature functions: the declared count does not matter.
    {"tx_kinds", "", 14, kCdecl, R, {R}},
    {"tx_struct", "", 15, kCdecl, R, {}},
    {"tx_reals", "", 16, kCdecl, R, {}},
    {"tx_post", "", 17, kCdecl, R, {}},
    {"tx_fail", "", 18, kCdecl, R, {}},
    // Script name and library name differ.
    {"script_double", "tx_real1", 19, 0, R, {R}},
    {"tx_init", "", 20, kCdecl, R, {}},
    {"tx_final", "", 21, kCdecl, R, {}},
    {"tx_RegisterCallbacks", "", 22, kCdecl, R, {R, R, R, R}},
};

// `scripts` are script assets of code unit 0; before the scripts are bound,
// running one fails.
std::vector<uint8_t> BuildGame(const std::vector<ExtensionPackage>& packages,
                               const std::vector<std::string>& scripts = {}) {
  orvbuild::GameFileBuilder b;
  b.header().project = "ExtensionTest";
  b.add_code("kwl_Script_a");
  for (size_t i = 0; i < scripts.size(); ++i) b.add_script(int(i), scripts[i], 0);
  b.add_room(0, "room_a", 64, 64);
  int index = 0;
  for (const ExtensionPackage& p : packages) {
    ExtensionPackage& added = b.add_extension(index++, p.identifier, p.name);
    added = p;
    added.index = index - 1;
  }
  return b.build();
}

ExtensionPackage Package(std::string name, std::vector<ExtensionFile> files) {
  ExtensionPackage p;
  p.index = 0;
  p.identifier = name + "-id";
  p.name = std::move(name);
  p.files = std::move(files);
  return p;
}

ExtensionFile File(std::string name, std::vector<ExtensionFunction> functions, std::string init = "",
                   std::string final = "") {
  ExtensionFile f;
  f.name = std::move(name);
  f.init = std::move(init);
  f.final = std::move(final);
  f.functions = std::move(functions);
  return f;
}

class ExtensionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnableRaising();
    g_ExtensionCallsDisabled = false;
    // The game file's directory holds the library, as a shipped game would.
    oldBundle_ = LoadSave_GetBundleRoot();
    LoadSave_SetBundleRoot(ORV_TEST_NATIVE_DIR "/");
    library_ = dlopen(ORV_TEST_NATIVE_DIR "/liborvtestext.so", RTLD_NOW);
    ASSERT_NE(library_, nullptr) << dlerror();
    Query<void (*)()>("tx_reset")();
  }
  void TearDown() override {
    g_ExtensionCallsDisabled = false;
    Extension_Free();
    DLL_FreeAll();
    GameData_ForgetTables();
    GameHeader_Free();
    Http_ClearQueue();
    LoadSave_SetBundleRoot(oldBundle_.c_str());
    if (library_ != nullptr) dlclose(library_);
  }

  template <class Fn>
  Fn Query(const char* name) {
    return reinterpret_cast<Fn>(dlsym(library_, name));
  }
  int Counter(const char* name) { return Query<int (*)()>(name)(); }

  void Load(const std::vector<ExtensionPackage>& packages) {
    file_ = BuildGame(packages);
    ASSERT_TRUE(LoadGameData_PreScan(file_.data(), file_.size()));
  }
  void LoadTestLibrary() {
    Load({Package("orvtest", {File("orvtestext.dll", kLibraryFunctions, "tx_init", "tx_final")})});
  }

  Result CallId(int32_t id, std::vector<RValue> args) {
    ReleaseAll release{args};
    Result r;
    EXPECT_TRUE(Extension_Call(nullptr, nullptr, id, int(args.size()), args.data(), &r.v)) << id;
    return r;
  }

  std::string oldBundle_;
  void* library_ = nullptr;
  std::vector<uint8_t> file_;
};

TEST_F(ExtensionTest, TheLibraryBesideTheGameIsLoadedAndHandedTheTable) {
  CaptureConsole console;
  LoadTestLibrary();
  // "orvtestext.dll" is nowhere; the pattern "lib%s.so" finds the library.
  EXPECT_EQ(Counter("tx_initialise_calls"), 1);
  EXPECT_EQ(Query<size_t (*)()>("tx_table_size")(), 800u);
  EXPECT_NE(console.text.find("orvtestext: initialised with a table of 800 bytes\n"), std::string::npos);
  // The functions record the name as given.
  const DLL_RFunction* bound = DLL_GetEntry(Extension_BoundIndex(1));
  ASSERT_NE(bound, nullptr);
  EXPECT_STREQ(bound->libraryPath, "orvtestext.dll");
  EXPECT_EQ(Extension_MaxFunctionId(), 22);
  int32_t index = -1;
  EXPECT_TRUE(Function_Find("tx_rrr", &index));
  EXPECT_EQ(index, 500006);
  // RegisterCallbacks functions get the runner's four callbacks when bound.
  EXPECT_EQ(Query<void* (*)(int)>("tx_callback")(0), reinterpret_cast<void*>(&Async_PostEvent));
  EXPECT_EQ(Query<void* (*)(int)>("tx_callback")(1), reinterpret_cast<void*>(&Extension_CreateDsMap));
  EXPECT_EQ(Query<void* (*)(int)>("tx_callback")(3), reinterpret_cast<void*>(&DsMap_AddString));
}

TEST_F(ExtensionTest, PlainFunctionsTakeEveryArgumentAndResultKind) {
  LoadTestLibrary();
  RValue ptr = Ptr(reinterpret_cast<void*>(uintptr_t(0x1234)));
  const struct {
    int32_t id;
    std::vector<RValue> args;
    uint32_t kind;
    double real;
    const char* text;
  } cases[] = {
      {1, {}, VALUE_REAL, 42, ""},
      {2, {Real(3.5)}, VALUE_REAL, 7, ""},
      {2, {I32(4)}, VALUE_REAL, 8, ""},
      {2, {I64(5)}, VALUE_REAL, 10, ""},
      {2, {Bool(true)}, VALUE_REAL, 2, ""},
      {2, {Str("9")}, VALUE_REAL, 0, ""},  // a string reaches a real parameter as 0
      {2, {ptr}, VALUE_REAL, 0, ""},       // and so does a pointer
      {19, {Real(21)}, VALUE_REAL, 42, ""},
      {3, {Str("abc")}, VALUE_STRING, 0, "<abc>"},
      {3, {Real(1)}, VALUE_STRING, 0, "<(null)>"},  // a real reaches a text parameter as null
      {4, {Real(1), Str("four")}, VALUE_REAL, 5, ""},
      {5, {Str("a"), Real(7)}, VALUE_STRING, 0, "a:7"},
      {6, {Real(1), Real(2), Real(3)}, VALUE_REAL, 123, ""},
      {7, {Str("x"), Str("y"), Str("z")}, VALUE_STRING, 0, "xyz"},
      {8, {Real(1), Str("ab"), Real(3), Str("abcd")}, VALUE_REAL, 4321, ""},
      {9, {Str("a"), Real(1), Str("b"), Real(2)}, VALUE_STRING, 0, "a1b2"},
      {10, {Real(1), Real(2), Real(3), Real(4), Real(5)}, VALUE_REAL, 55, ""},
      {11, std::vector<RValue>(16, Real(1)), VALUE_REAL, 136, ""},
      {12, {}, VALUE_STRING, 0, ""},  // a null text result is the empty string
      {13, {ptr}, VALUE_REAL, 0x1234, ""},  // a pointer reaches a text parameter as itself
      {6, {Real(1), Real(2)}, VALUE_REAL, 0, ""},  // the wrong count: no call
  };
  for (const auto& c : cases) {
    Result r = CallId(c.id, c.args);
    ASSERT_EQ(r.kind(), c.kind) << c.id;
    if (c.kind == VALUE_STRING) {
      EXPECT_EQ(r.text(), c.text) << c.id;
    } else {
      EXPECT_EQ(r.real(), c.real) << c.id;
    }
  }
  EXPECT_EQ(CallId(1, {Real(1)}).real(), 0);  // tx_zero with an argument is never entered
  EXPECT_EQ(Counter("tx_plain_calls"), 1);
}

TEST_F(ExtensionTest, BuiltinSignatureFunctionsGetScriptValuesAndUseTheTable) {
  LoadTestLibrary();
  EXPECT_EQ(DLL_GetEntry(Extension_BoundIndex(14))->callKind, DLL_CALL_BUILTIN);
  EXPECT_EQ(CallId(14, {Real(1), Str("s"), Bool(false), Undef(), I64(3)}).text(), "number,string,bool,undefined,int64");

  Result made = CallId(15, {Str("first value")});
  ASSERT_EQ(made.kind(), VALUE_OBJECT);
  EXPECT_EQ(made.v.obj->FindMember("count")->real, 1);
  EXPECT_EQ(TextOf(*made.v.obj->FindMember("first")), "first value");
  EXPECT_EQ(TextOf(*made.v.obj->FindMember("text")), "made");

  Result reals = CallId(16, {Real(1.5), I32(2), Bool(true)});
  ASSERT_EQ(reals.kind(), VALUE_ARRAY);
  ASSERT_EQ(reals.v.arr->length, 3);
  EXPECT_EQ(reals.v.arr->items[1].real, 2);

  // An event posted through the table arrives with its map.
  const int32_t before = Http_QueueCount();
  EXPECT_EQ(CallId(17, {Real(8)}).real(), 8);
  EXPECT_EQ(Http_QueueCount(), before + 1);

  EXPECT_EQ(ErrorOf([&] { CallId(18, {Str("boom")}); }), "tx_fail was told boom");

  // "-ext" stops plain calls only.
  g_ExtensionCallsDisabled = true;
  EXPECT_EQ(CallId(1, {}).real(), 0);
  EXPECT_EQ(Counter("tx_plain_calls"), 0);
  EXPECT_EQ(CallId(14, {Real(1)}).text(), "number");
}

TEST_F(ExtensionTest, StartAndEndFunctionsRunInPackageOrder) {
  LoadTestLibrary();
  EXPECT_TRUE(Extension_Initialize());
  EXPECT_EQ(Counter("tx_init_calls"), 1);
  EXPECT_EQ(Counter("tx_final_calls"), 0);
  EXPECT_TRUE(Extension_Finalize());
  EXPECT_EQ(Counter("tx_final_calls"), 1);
}

// The start function runs on an instance of the runner's placeholder object, the
// end function on one of object 0.
TEST_F(ExtensionTest, StartAndEndFunctionsRunOnTheirOwnInstances) {
  std::vector<ExtensionFunction> functions = kLibraryFunctions;
  functions.push_back({"tx_init_self", "", 23, kCdecl, R, {}});
  functions.push_back({"tx_final_self", "", 24, kCdecl, R, {}});
  Load({Package("orvtest", {File("orvtestext.dll", functions, "tx_init_self", "tx_final_self")})});
  // The placeholder object of a loaded game (this one has no objects to collide with).
  const int32_t placeholder = g_ObjectInternalIndex;
  g_ObjectInternalIndex = 5;
  EXPECT_TRUE(Extension_Initialize());
  EXPECT_TRUE(Extension_Finalize());
  g_ObjectInternalIndex = placeholder;
  EXPECT_EQ(Counter("tx_init_self_object"), 5);
  EXPECT_EQ(Counter("tx_final_self_object"), 0);
}

TEST_F(ExtensionTest, AMissingStartFunctionStopsTheStart) {
  Load({Package("orvtest", {File("orvtestext.dll", kLibraryFunctions, "no_such_init", "no_such_final")})});
  EXPECT_EQ(ErrorOf([] { Extension_Initialize(); }), "Could not locate initialization function no_such_init");
  EXPECT_EQ(ErrorOf([] { Extension_Finalize(); }), "Could not locate finalization function no_such_final");
}

// A start or end script that fails stops the walk with its own report.
TEST_F(ExtensionTest, AFailingStartScriptRaisesTheLastScriptError) {
  file_ = BuildGame({Package("orvtest", {File("orvtestext.dll", kLibraryFunctions, "broken_init", "broken_final")})},
                    {"kwl_Script_broken_init", "kwl_Script_broken_final"});
  ASSERT_TRUE(LoadGameData_PreScan(file_.data(), file_.size()));
  const uint8_t tag[] = {'S', 'C', 'P', 'T'};
  const auto at = std::search(file_.begin(), file_.end(), std::begin(tag), std::end(tag));
  ASSERT_NE(at, file_.end());
  uint32_t length;
  std::memcpy(&length, &*(at + 4), 4);
  ASSERT_TRUE(Script_Load(&*(at + 8), length, file_.data(), file_.size()));
  for (bool start : {true, false}) {
    RValue last = Str("In script broken:\nthe reason");
    if (g_ErrorLast != nullptr) RefString_Release(g_ErrorLast);
    g_ErrorLast = last.str;
    EXPECT_EQ(ErrorOf([&] { start ? Extension_Initialize() : Extension_Finalize(); }),
              "In script broken:\nthe reason")
        << start;
  }
  EXPECT_EQ(Counter("tx_init_calls"), 0);
  Script_Free();
}

TEST_F(ExtensionTest, MissingLibrariesAndFunctionsAreReportedAndTheGameGoesOn) {
  CaptureConsole console;
  Load({Package("gone", {File("missing_lib.so", {{"gone_fn", "", 1, kCdecl, R, {R}}})}),
        Package("orvtest", {File("liborvtestext.so", {{"tx_absent", "", 2, kCdecl, R, {S, R}},
                                                       {"tx_zero", "", 3, kCdecl, R, {}}})})});
  EXPECT_NE(console.text.find("dlopen(missing_lib.so) failed with error: \""), std::string::npos) << console.text;
  EXPECT_NE(console.text.find("Could not find function \"tx_absent\" in \"" ORV_TEST_NATIVE_DIR
                              "/liborvtestext.so\" with argument types [1, 0].\n"),
            std::string::npos)
      << console.text;
  // Their calls give the real 0; the other functions work.
  EXPECT_EQ(CallId(1, {Real(1)}).real(), 0);
  EXPECT_EQ(CallId(2, {Str("a"), Real(1)}).real(), 0);
  EXPECT_EQ(CallId(3, {}).real(), 42);
  EXPECT_EQ(Extension_BoundIndex(1), -1);
}

TEST_F(ExtensionTest, ALibraryNamedByManyFilesIsLookedForOnce) {
  // Damaged packages may name one missing library many times: each file record
  // would otherwise search the disk for it again.
  std::vector<ExtensionPackage> packages;
  for (int i = 0; i < 8; ++i) {
    packages.push_back(Package("gone" + std::to_string(i), {File("missing_lib.so", {{"gone_fn", "", 1, kCdecl, R, {R}}})}));
  }
  CaptureConsole console;
  Load(packages);
  size_t searches = 0;
  for (size_t at = console.text.find("dlopen("); at != std::string::npos; at = console.text.find("dlopen(", at + 1)) {
    ++searches;
  }
  EXPECT_EQ(searches, 1u) << console.text;
  EXPECT_EQ(Extension_BoundIndex(1), -1);
}

TEST_F(ExtensionTest, BindingRulesTable) {
  CaptureConsole console;
  char path[kDllPathSize];
  void* handle = DLL_OpenLibrary("liborvtestext.so", path, sizeof path);
  ASSERT_NE(handle, nullptr);
  const int32_t oneText[17] = {0, 0, 1};
  const int32_t noText[17] = {};
  // Five arguments with a text one are refused; with four they bind.
  EXPECT_EQ(DLL_Bind(handle, path, "tx_sum5", 0, 5, oneText, false), -1);
  EXPECT_NE(console.text.find("ERROR :: Extension function tx_sum5 has more than 4 parameters and they are not all numbers\n"),
            std::string::npos);
  EXPECT_GE(DLL_Bind(handle, path, "tx_rtrt", 0, 4, oneText, false), 0);
  EXPECT_EQ(DLL_Bind(handle, path, "tx_sum16", 0, 17, noText, false), -1);
  EXPECT_NE(console.text.find("ERROR :: Extension function tx_sum16 has too many parameters (limit 16) - has 17\n"),
            std::string::npos);
  // Binding the same function again reuses the entry with the new count.
  const int32_t first = DLL_Bind(handle, path, "tx_rrr", 0, 3, noText, false);
  EXPECT_EQ(DLL_Bind(handle, path, "tx_rrr", 0, 2, noText, false), first);
  EXPECT_EQ(DLL_GetEntry(first)->argCount, 2);
  // Without flags a missing function binds silently to -1.
  const size_t said = console.text.size();
  EXPECT_EQ(DLL_Bind(handle, path, "tx_nowhere", 0, 1, nullptr, false), -1);
  EXPECT_EQ(console.text.size(), said);
  // A builtin-signature function binds whatever its declared count.
  const int32_t builtin = DLL_Bind(handle, path, "tx_kinds", 0, 40, noText, false);
  ASSERT_GE(builtin, 0);
  EXPECT_EQ(DLL_GetEntry(builtin)->callKind, DLL_CALL_BUILTIN);
  EXPECT_EQ(DLL_Bind(nullptr, path, "tx_rrr", 0, 3, noText, false), -1);
}

TEST_F(ExtensionTest, ClosedLibrariesAnswerZero) {
  LoadTestLibrary();
  EXPECT_EQ(CallId(1, {}).real(), 42);
  DLL_CloseLibrary("orvtestext.dll");
  EXPECT_EQ(CallId(1, {}).real(), 0);
}

TEST_F(ExtensionTest, PackageTableLookupsAndOptions) {
  ExtensionPackage first = Package("alpha", {File("script_only.kwlx", {{"shared", "a_ext", 5, kCdecl, R, {R, S}},
                                                                       {"a_any", "", 6, kCdecl, R, {}}})});
  first.version = "2.1.0";
  first.options = {{"enabled", "True", gamedata::EXTN_OPTION_BOOL},
                   {"lower", "true", gamedata::EXTN_OPTION_BOOL},
                   {"speed", "2.5", gamedata::EXTN_OPTION_REAL},
                   {"title", "Hello there", gamedata::EXTN_OPTION_STRING}};
  first.files[0].functions[1].args.clear();
  ExtensionFunction wide{"wide", "", 7, kCdecl, R, std::vector<int>(20, S)};
  wide.args[17] = R;
  // The builder refuses two packages of one name: the second is renamed in the
  // built bytes below.
  ExtensionPackage second = Package("alphZ", {File("other.kwlx", {{"a_ext", "", 8, kCdecl, R, {}}, wide})});
  ExtensionPackage maker = Package("makers", {File("maker.so", {{"made", "", 9, kCdecl, R, {}}})});
  maker.identifier = "Orvolith";
  file_ = BuildGame({first, second, maker});
  const std::string renamed("alphZ", 6);
  auto at = std::search(file_.begin(), file_.end(), renamed.begin(), renamed.end());
  ASSERT_NE(at, file_.end());
  at[4] = 'a';
  ASSERT_TRUE(LoadGameData_PreScan(file_.data(), file_.size()));

  EXPECT_EQ(Extension_PackageCount(), 3);
  EXPECT_EQ(Extension_FindPackage("alpha"), 0);  // the first of two with one name
  EXPECT_EQ(Extension_FindPackage("beta"), -1);
  // External names win over script names function by function: "a_ext" is the
  // external name of "shared" in the first package.
  EXPECT_EQ(Extension_FindFunctionId("a_ext"), 5);
  EXPECT_EQ(Extension_FindFunctionId("shared"), 5);
  EXPECT_EQ(Extension_FindFunctionId("wide"), 7);
  EXPECT_EQ(Extension_FindFunctionId("nothing"), -1);
  EXPECT_EQ(Extension_GetFunctionArgCount(5), 2);
  EXPECT_EQ(Extension_GetFunctionArgCount(7), 20);
  EXPECT_EQ(Extension_GetFunctionArgCount(1234), -100);
  EXPECT_STREQ(Extension_GetFunctionName(8), "a_ext");
  EXPECT_EQ(Extension_GetFunctionName(1234), nullptr);
  // A function value of an extension function prints with the function's name.
  RValue method;
  Method_CreateExtension(&method, 8);
  EXPECT_STREQ(QkGetString(&method, 0), "function a_ext");
  GC_NurseryReset();

  // Only 16 argument kinds are kept; beyond them every kind reads as real.
  const CExtensionFunction* stored = Extension_GetPackage(1)->FindFunctionById(7);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->GetArgKind(15), S);
  EXPECT_EQ(stored->GetArgKind(16), R);
  EXPECT_EQ(stored->GetArgKind(17), R);

  // Script-only files and the maker's packages load no library: their ids are
  // never called.
  EXPECT_EQ(Extension_CallKind(5), -1);
  EXPECT_EQ(Extension_MaxFunctionId(), 8);
  RValue unused;
  RValue_SetUndefined(&unused);
  EXPECT_FALSE(Extension_Call(nullptr, nullptr, 5, 0, nullptr, &unused));
  EXPECT_FALSE(Extension_Call(nullptr, nullptr, 9, 0, nullptr, &unused));

  Result version;
  Extension_GetVersion(0, &version.v);
  EXPECT_EQ(version.text(), "2.1.0");
  const struct {
    const char* option;
    uint32_t kind;
    double real;
    const char* text;
  } options[] = {{"enabled", VALUE_BOOL, 1, ""},
                 {"lower", VALUE_BOOL, 0, ""},  // only "True" is true
                 {"speed", VALUE_REAL, 2.5, ""},
                 {"title", VALUE_STRING, 0, "Hello there"},
                 {"absent", VALUE_UNDEFINED, 0, ""}};
  for (const auto& o : options) {
    Result value;
    Extension_GetOptionValue(0, o.option, &value.v);
    ASSERT_EQ(value.kind(), o.kind) << o.option;
    if (o.kind == VALUE_STRING) {
      EXPECT_EQ(value.text(), o.text);
    } else if (o.kind != VALUE_UNDEFINED) {
      EXPECT_EQ(value.real(), o.real) << o.option;
    }
    // The library's real reader takes the payload whatever the kind: a text's
    // is its (non-zero) address, not 0.
    const double payload = Extension_GetOptionReal("alpha", o.option);
    if (o.kind == VALUE_STRING) {
      EXPECT_NE(std::bit_cast<uint64_t>(payload), 0u) << o.option;
    } else {
      EXPECT_EQ(payload, o.real) << o.option;
    }
  }
  Result count;
  Extension_GetOptionCount(0, &count.v);
  EXPECT_EQ(count.real(), 4);
  Result names;
  Extension_GetOptionNames(0, &names.v);
  ASSERT_EQ(names.kind(), VALUE_ARRAY);
  ASSERT_EQ(names.v.arr->length, 4);
  EXPECT_EQ(TextOf(names.v.arr->items[2]), "speed");
  Result all;
  Extension_GetOptions(0, &all.v);
  ASSERT_EQ(all.kind(), VALUE_OBJECT);
  EXPECT_EQ(TextOf(*all.v.obj->FindMember("title")), "Hello there");
  for (auto lookup : {Extension_GetVersion, Extension_GetOptionCount, Extension_GetOptionNames, Extension_GetOptions}) {
    Result bad;
    lookup(7, &bad.v);
    EXPECT_EQ(bad.kind(), VALUE_UNDEFINED);
  }
}

// The script builtins read packages by name: a missing package or option leaves
// the result undefined, and a wrong argument count is an error.
TEST_F(ExtensionTest, ScriptsReadPackagesByName) {
  InitKwLFunctions();
  ExtensionPackage package = Package("alpha", {File("script_only.kwlx", {})});
  package.version = "3.0.1";
  package.options = {{"speed", "2.5", gamedata::EXTN_OPTION_REAL}, {"title", "Hi", gamedata::EXTN_OPTION_STRING}};
  Load({package});
  auto call = [](const char* name, std::vector<RValue> args) {
    ReleaseAll release{args};
    Result r;
    const int32_t index = Function_FindBuiltin(name);
    EXPECT_GE(index, 0) << name;
    Function_CallBuiltin(index, r.v, nullptr, nullptr, int(args.size()), args.data());
    return r;
  };
  EXPECT_EQ(call("extension_exists", {Str("alpha")}).real(), 1);
  EXPECT_EQ(call("extension_exists", {Str("beta")}).real(), 0);
  EXPECT_EQ(call("extension_get_version", {Str("alpha")}).text(), "3.0.1");
  EXPECT_EQ(call("extension_get_option_count", {Str("alpha")}).real(), 2);
  EXPECT_EQ(call("extension_get_option_value", {Str("alpha"), Str("speed")}).real(), 2.5);
  EXPECT_EQ(call("extension_get_option_value", {Str("alpha"), Str("title")}).text(), "Hi");
  Result names = call("extension_get_option_names", {Str("alpha")});
  ASSERT_EQ(names.kind(), VALUE_ARRAY);
  ASSERT_EQ(names.v.arr->length, 2);
  EXPECT_EQ(TextOf(names.v.arr->items[1]), "title");
  Result all = call("extension_get_options", {Str("alpha")});
  ASSERT_EQ(all.kind(), VALUE_OBJECT);
  EXPECT_EQ(all.v.obj->FindMember("speed")->real, 2.5);
  for (const char* name : {"extension_get_version", "extension_get_options", "extension_get_option_count",
                           "extension_get_option_names"}) {
    EXPECT_EQ(call(name, {Str("beta")}).kind(), VALUE_UNDEFINED) << name;
  }
  EXPECT_EQ(call("extension_get_option_value", {Str("alpha"), Str("absent")}).kind(), VALUE_UNDEFINED);
  EXPECT_EQ(call("extension_get_option_value", {Str("beta"), Str("speed")}).kind(), VALUE_UNDEFINED);

  EXPECT_EQ(ErrorOf([&] { call("extension_exists", {}); }),
            "extension_exists() - requires one argument to be passed in");
  EXPECT_EQ(ErrorOf([&] { call("extension_get_option_names", {Str("alpha"), Str("x")}); }),
            "extension_get_option_names() - requires one argument to be passed in");
  EXPECT_EQ(ErrorOf([&] { call("extension_get_option_value", {Str("alpha")}); }),
            "extension_get_option_value() - requires two arguments to be passed in");
}

TEST_F(ExtensionTest, AnEmptyTableFindsNothing) {
  Load({});
  EXPECT_EQ(Extension_PackageCount(), 0);
  EXPECT_EQ(Extension_FindFunctionId("tx_zero"), -1);
  EXPECT_EQ(Extension_MaxFunctionId(), 0);
  EXPECT_EQ(Extension_CallKind(0), -1);
  EXPECT_TRUE(Extension_Initialize());
}

TEST_F(ExtensionTest, DamagedRecordsAreSurvived) {
  LoadTestLibrary();
  // Find the EXTN chunk and break its offsets and counts.
  const struct {
    uint32_t offsetInChunk;
    uint32_t value;
  } damage[] = {{0, 0xFFFFFFFFu}, {4, 0x7FFFFFF0u}, {4, 3}};
  for (const auto& d : damage) {
    std::vector<uint8_t> file = file_;
    size_t at = 8;
    uint32_t tag = 0, length = 0;
    while (at + 8 <= file.size()) {
      std::memcpy(&tag, &file[at], 4);
      std::memcpy(&length, &file[at + 4], 4);
      if (tag == gamedata::TAG_EXTN) break;
      at += 8 + length;
    }
    ASSERT_EQ(tag, gamedata::TAG_EXTN);
    std::memcpy(&file[at + 8 + d.offsetInChunk], &d.value, 4);
    CaptureConsole console;
    EXPECT_EQ(Extension_Load(file.data() + at + 8, length, file.data(), file.size()), 0);
    EXPECT_NE(console.text.find("Damaged game data: chunk EXTN"), std::string::npos) << d.value;
    Extension_LoadNativeLibraries();
  }
}

TEST_F(ExtensionTest, RecordsNamedManyTimesAreNotMultiplied) {
  // P package offsets name one package, whose file list names one file F times,
  // whose function list names one function G times: read as trusted counts, a
  // few kilobytes build P x F x G functions, each with its own copy of the name.
  using namespace gamedata;
  constexpr uint32_t P = 16, F = 16, G = 1024;
  const uint32_t chunk = 16, package = chunk + 4 + 4 * P, files = package + EXTN_PACKAGE_SIZE;
  const uint32_t file = files + 4 + 4 * F, function = file + EXTN_FILE_FIXED_SIZE + 4 * G;
  const uint32_t options = function + EXTN_FUNCTION_FIXED_SIZE, name = options + 4;
  std::vector<uint8_t> block(name + 8, 0);
  auto put = [&](uint32_t at, uint32_t v) { std::memcpy(block.data() + at, &v, 4); };
  put(chunk, P);
  for (uint32_t i = 0; i < P; ++i) put(chunk + 4 + 4 * i, package);
  put(package + EXTN_PACKAGE_NAME, name);
  put(package + EXTN_PACKAGE_FILES, files);
  put(package + EXTN_PACKAGE_OPTIONS, options);
  put(files, F);
  for (uint32_t i = 0; i < F; ++i) put(files + 4 + 4 * i, file);
  put(file + EXTN_FILE_FUNCTION_COUNT, G);
  for (uint32_t i = 0; i < G; ++i) put(file + EXTN_FILE_FIXED_SIZE + 4 * i, function);
  put(function + EXTN_FUNCTION_NAME, name);
  put(function + EXTN_FUNCTION_ID, 1);
  std::memcpy(block.data() + name, "tx_zero", 8);

  CaptureConsole console;
  const int64_t before = MemoryManager::GetBytesInUse();
  Extension_Load(block.data() + chunk, uint32_t(block.size() - chunk), block.data(), block.size());
  const int64_t used = MemoryManager::GetBytesInUse() - before;
  int64_t functions = 0;
  for (int32_t p = 0; p < Extension_PackageCount(); ++p) {
    const CExtensionPackage* read = Extension_GetPackage(p);
    for (int32_t f = 0; read != nullptr && f < read->m_fileCount; ++f) functions += read->m_files[f]->m_functionCount;
  }
  ASSERT_NE(Extension_GetPackage(0), nullptr);
  EXPECT_STREQ(Extension_GetPackage(0)->m_name, "tx_zero");
  // No more functions than records of their size fit the chunk, and the memory
  // they take stays within a small multiple of the block.
  EXPECT_LE(functions, int64_t(block.size()) / EXTN_FUNCTION_FIXED_SIZE);
  EXPECT_LT(used, int64_t(64) * int64_t(block.size()));
  EXPECT_NE(console.text.find("Damaged game data: chunk EXTN"), std::string::npos) << console.text;
}

TEST_F(ExtensionTest, RunnerInterfaceSlots) {
  LoadTestLibrary();
  const QkRunnerInterface* t = Query<const QkRunnerInterface* (*)()>("tx_table")();
  char out[16];
  EXPECT_FALSE(t->Extension_Base64Encode("abc", 3, out, 7));
  EXPECT_TRUE(t->Extension_Base64Encode("abc", 3, out, 8));
  EXPECT_STREQ(out, "YWJj");
  RValue real = Real(3);
  EXPECT_EQ(t->Extension_GetArrayLength(&real), -1);
  RValue undefined = Undef();
  EXPECT_EQ(t->RValue_Hash32(&undefined), 1u);
  EXPECT_EQ(t->RValue_GetKind(&real), int(VALUE_REAL));
  // Slot 54 keeps what a library writes into it.
  *t->Extension_ReservedWord = 77;
  EXPECT_EQ(*Query<const QkRunnerInterface* (*)()>("tx_table")()->Extension_ReservedWord, 77);

  // A library's null text is a string without text: it converts to 0 quietly.
  RValue held = Real(1);
  t->RValue_AssignString(&held, nullptr);
  EXPECT_EQ(RValue_Kind(&held), VALUE_STRING);
  EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(RValue_ToReal(&held), 0.0); }), "");
  RValue_Free(&held);

  RValue s;
  RValue_SetUndefined(&s);
  t->Extension_StructCreate(&s);
  t->Extension_StructAddReal(&s, "a", 1);
  t->Extension_StructAddString(&s, "b", "x");
  const char* names[4] = {"unwritten", "unwritten", "unwritten", "unwritten"};
  int count = 0;
  EXPECT_EQ(t->Extension_StructGetMemberNames(&s, names, &count), 2);
  EXPECT_EQ(count, 0);
  EXPECT_STREQ(names[0], "unwritten");
  count = 4;
  EXPECT_EQ(t->Extension_StructGetMemberNames(&s, names, &count), 2);
  EXPECT_EQ(count, 2);
  ASSERT_NE(t->Extension_StructFindMember(&s, "b"), nullptr);
  EXPECT_EQ(TextOf(*t->Extension_StructFindMember(&s, "b")), "x");
  EXPECT_EQ(t->Extension_StructFindMember(&s, "c"), nullptr);

  const int32_t map = t->CreateDsMap(2, "text", "value", 0.0, "number", nullptr, 4.5);
  EXPECT_EQ(DsMap_GetString(map, "text"), "value");
  EXPECT_EQ(DsMap_GetReal(map, "number"), 4.5);
  EXPECT_FALSE(t->DsMap_AddReal(map, "number", 1));  // present already
  EXPECT_TRUE(t->DsMap_AddBool(map, "flag", true));
  EXPECT_FALSE(t->DsMap_AddBool(9999, "flag", true));
  // The bool slot answers true for a key already there, which keeps its value;
  // false only for a null key.
  EXPECT_TRUE(t->DsMap_AddBool(map, "flag", false));
  ASSERT_NE(DsMap_Find(map, "flag"), nullptr);
  EXPECT_EQ(RValue_Kind(DsMap_Find(map, "flag")), uint32_t(VALUE_BOOL));
  EXPECT_EQ(DsMap_Find(map, "flag")->real, 1);
  EXPECT_TRUE(t->DsMap_AddBool(map, "text", true));
  EXPECT_EQ(DsMap_GetString(map, "text"), "value");
  EXPECT_FALSE(t->DsMap_AddBool(map, nullptr, true));
  const int32_t list = t->DsList_Create();
  t->DsMap_AddList(map, "list", list);
  t->DsList_AddInt64(list, 5);
  t->DsMap_Destroy(map);
  EXPECT_FALSE(DsList_Exists(list));

  EXPECT_EQ(ErrorOf([&] { t->Code_Error("from the library %d", 5); }), "from the library 5");
  int32_t index = -1;
  EXPECT_TRUE(t->Function_Find("tx_ttt", &index));
  EXPECT_EQ(index, 500007);
  EXPECT_EQ(t->Extension_GetOptionReal("orvtest", "none"), 0);
  EXPECT_STREQ(t->Extension_GetVersionByName("orvtest"), "1.0.0");
  EXPECT_EQ(t->Extension_GetVersionByName("nobody"), nullptr);
  // The typed form fills a value as extension_get_version does.
  RValue version = Real(1);
  Extension_GetVersionValue(&version, "orvtest");
  EXPECT_EQ(TextOf(version), "1.0.0");
  Extension_GetVersionValue(&version, "nobody");
  EXPECT_EQ(RValue_Kind(&version), VALUE_UNDEFINED);
  EXPECT_STREQ(Extension_GetVersionString("orvtest"), "1.0.0");
}

// Compiled code calls an extension function by function index (500000 + id)
// with pointers to its values: plain C functions and runner-signature ones
// alike, the caller's values untouched; interpreted code reaches the same
// functions through its call instruction.
TEST_F(ExtensionTest, CompiledAndInterpretedCodeCallByFunctionIndex) {
  LoadTestLibrary();
  RValue n = Real(21), text = Str("abc");
  struct Case {
    int32_t index;
    std::vector<RValue*> args;
    std::string expected;
  };
  const Case cases[] = {
      {kFunctionIndexExtensionBase + 2, {&n}, "real 42"},                     // plain C, a real
      {kFunctionIndexExtensionBase + 3, {&text}, "text <abc>"},               // plain C, a text
      {kFunctionIndexExtensionBase + 19, {&n}, "real 42"},                    // its script name differs
      {kFunctionIndexExtensionBase + 14, {&n, &text}, "text number,string"},  // runner signature
      {kFunctionIndexExtensionBase + 99, {&n}, "real 7"},                     // no such function: no call
      {kFunctionIndexExtensionBase, {}, "real 7"},                            // 500000 names none
  };
  for (const Case& c : cases) {
    Result r;
    RValue_SetReal(&r.v, 7);
    std::vector<RValue*> args = c.args;
    Code_CallExtension(nullptr, nullptr, &r.v, int32_t(args.size()), c.index, args.data());
    const std::string got = r.kind() == VALUE_STRING ? "text " + r.text() : "real " + std::to_string(int(r.real()));
    EXPECT_EQ(got, c.expected) << c.index;
  }
  EXPECT_EQ(n.real, 21);
  EXPECT_EQ(text.str->refcount, 1);
  RValue_Free(&text);

  vm_test::RegisterBuiltins();
  // tx_rrr(1, 2, 3) + tx_real1(2), arguments pushed last first.
  auto num = [](int k) { return "push.d " + std::to_string(k) + "\nconv.d.v\n"; };
  auto call = [](int id, int argc) {
    return "call.i #" + std::to_string(kFunctionIndexExtensionBase + id) + " " + std::to_string(argc) + "\n";
  };
  vm_test::Unit unit =
      vm_test::Assemble(num(3) + num(2) + num(1) + call(6, 3) + num(2) + call(2, 1) + "add.v.v\nret.v\n");
  ASSERT_NE(unit, nullptr);
  RValue result = vm_test::RunUnit(unit.get());
  EXPECT_EQ(RValue_Kind(&result), VALUE_REAL);
  EXPECT_EQ(result.real, 127);
  RValue_Free(&result);
}

// An extension function named by its index is a function value like any other:
// `method` binds it, and it can be the unhandled-exception handler; both are
// called here (tx_real1 doubles its argument).
TEST_F(ExtensionTest, ExtensionFunctionsBecomeMethodsAndTheUnhandledHandler) {
  LoadTestLibrary();
  const int32_t index = kFunctionIndexExtensionBase + 2;
  auto callBuiltin = [](const char* name, std::vector<RValue> args, std::string* error) {
    ReleaseAll release{args};
    Result r;
    *error = ErrorOf([&] {
      Function_CallBuiltin(Function_FindBuiltin(name), r.v, nullptr, nullptr, int(args.size()), args.data());
    });
    return r;
  };
  auto callValue = [](const RValue& callee) {
    Result r;
    RValue n = Real(21);
    RValue* args[1] = {&n};
    Code_CallMethod(nullptr, nullptr, &r.v, 1, &callee, args);
    return r;
  };
  QkObjectBase* target = Struct_New();
  RValue targetValue = {{0}, 0, VALUE_OBJECT};
  targetValue.obj = target;
  std::string error;
  struct Case {
    const char* what;
    RValue context;
  } cases[] = {{"unbound", Undef()}, {"bound to a struct", targetValue}};
  for (const Case& c : cases) {
    Result method = callBuiltin("method", {c.context, Real(index)}, &error);
    EXPECT_EQ(error, "") << c.what;
    ASSERT_TRUE(Method_IsMethod(&method.v)) << c.what;
    EXPECT_EQ(callValue(method.v).real(), 42) << c.what;
  }

  callBuiltin("exception_unhandled_handler", {Real(index)}, &error);
  EXPECT_EQ(error, "");
  ASSERT_TRUE(Method_IsMethod(Exception_GetUnhandledHandler()));
  EXPECT_EQ(callValue(*Exception_GetUnhandledHandler()).real(), 42);
  // An id no package declares is refused.
  callBuiltin("exception_unhandled_handler", {Real(kFunctionIndexExtensionBase + 99)}, &error);
  EXPECT_EQ(error, "attempting to call invalid function with script index 500099");
  callBuiltin("exception_unhandled_handler", {Undef()}, &error);
  EXPECT_EQ(RValue_Kind(Exception_GetUnhandledHandler()), VALUE_UNDEFINED);
}

// `method` makes a function value of any extension id, one that no package
// declares included: that one has no name and a call of it does nothing. Its
// name, when it has one, is what script_get_name answers.
TEST_F(ExtensionTest, MethodOfAnExtensionIdIsAFunctionValueCarryingItsName) {
  LoadTestLibrary();
  auto callBuiltin = [](const char* name, std::vector<RValue> args) {
    ReleaseAll release{args};
    Result r;
    const std::string error = ErrorOf([&] {
      Function_CallBuiltin(Function_FindBuiltin(name), r.v, nullptr, nullptr, int(args.size()), args.data());
    });
    EXPECT_EQ(error, "") << name;
    return r;
  };
  QkObjectBase* target = Struct_New();
  RValue targetValue = {{0}, 0, VALUE_OBJECT};
  targetValue.obj = target;
  const struct {
    const char* what;
    int32_t id;
    const char* name;  // null: script_get_name answers undefined
  } rows[] = {
      {"a declared function", 2, "tx_real1"},
      {"an id no package declares", 99, nullptr},
  };
  for (const auto& row : rows) {
    const double index = kFunctionIndexExtensionBase + row.id;
    Result unbound = callBuiltin("method", {Undef(), Real(index)});
    ASSERT_TRUE(Method_IsMethod(&unbound.v)) << row.what;
    EXPECT_EQ(callBuiltin("method", {Undef(), Real(index)}).v.obj, unbound.v.obj) << row.what << ": kept";
    Result bound = callBuiltin("method", {targetValue, Real(index)});
    ASSERT_TRUE(Method_IsMethod(&bound.v)) << row.what;
    EXPECT_NE(bound.v.obj, unbound.v.obj) << row.what;
    Result name = callBuiltin("script_get_name", {bound.v});
    if (row.name == nullptr) {
      EXPECT_EQ(RValue_Kind(&name.v), uint32_t(VALUE_UNDEFINED)) << row.what;
      // Called, it reaches no function and leaves the result as it was.
      Result called;
      RValue n = Real(21);
      RValue* args[1] = {&n};
      Code_CallMethod(nullptr, nullptr, &called.v, 1, &unbound.v, args);
      EXPECT_EQ(RValue_Kind(&called.v), uint32_t(VALUE_UNDEFINED)) << row.what;
    } else {
      EXPECT_EQ(name.text(), row.name) << row.what;
    }
  }
}

}  // namespace
