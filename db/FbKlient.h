// The Firebird client library, loaded at run time. The layer never links against libfbclient:
// the first attach of the process loads the library with dlopen and resolves every entry point
// it uses by name, so a machine without the library fails that attach with a clear message
// instead of failing to start. ibase.h supplies the types and constants only.
//
// Thread-safety: NactiFbKlienta and NastavSouborFbKlienta may be called from any thread; the
// load happens once per process under a lock. A failed load leaves nothing behind and is tried
// again at the next call.
//
// The first load also installs a SIGFPE handler that masks floating-point exceptions which the
// client has left unmasked (FbKlient.cpp tells why); other SIGFPEs keep their previous action.
//
// Lifetime: a loaded library stays loaded until the process ends; the table returned by
// NactiFbKlienta lives as long and is never changed after it has been published.
#pragma once

#include <ibase.h>

#include <string>

namespace vendrel {

// The entry points the layer calls (and the two that the test support uses to create and drop
// databases).
#define VENDREL_FB_FUNKCE(X)    \
  X(isc_attach_database)        \
  X(isc_detach_database)        \
  X(isc_database_info)          \
  X(isc_drop_database)          \
  X(isc_start_multiple)         \
  X(isc_commit_transaction)     \
  X(isc_commit_retaining)       \
  X(isc_rollback_transaction)   \
  X(isc_rollback_retaining)     \
  X(isc_dsql_alloc_statement2)  \
  X(isc_dsql_prepare)           \
  X(isc_dsql_describe)          \
  X(isc_dsql_describe_bind)     \
  X(isc_dsql_execute)           \
  X(isc_dsql_execute2)          \
  X(isc_dsql_execute_immediate) \
  X(isc_dsql_fetch)             \
  X(isc_dsql_free_statement)    \
  X(isc_dsql_sql_info)          \
  X(fb_interpret)               \
  X(isc_sqlcode)                \
  X(isc_vax_integer)            \
  X(isc_decode_timestamp)       \
  X(isc_decode_sql_date)        \
  X(isc_decode_sql_time)        \
  X(fb_cancel_operation)

struct tFbKlient {
#define VENDREL_FB_UKAZATEL(f) decltype(&::f) f = nullptr;
  VENDREL_FB_FUNKCE(VENDREL_FB_UKAZATEL)
#undef VENDREL_FB_UKAZATEL
};

// The file name that is loaded when no other has been set: Debian's libfbclient2.
inline constexpr const char* kSouborFbKlienta = "libfbclient.so.2";

// The loaded library's entry points, loading it first when this process has not loaded it yet.
// Throws tChyba "InterBase library %s not found in the path. Please install InterBase to use
// this functionality" naming the file when the library cannot be loaded, and the dynamic
// loader's error text when an entry point is missing.
const tFbKlient& NactiFbKlienta();

// The loaded library's entry points. REQUIRES: NactiFbKlienta has succeeded in this process
// (every object that holds a handle was made after an attach, so the layer may rely on it).
const tFbKlient& FbKlient();

// Changes the file name that the next load tries. Has no effect once a library is loaded.
// Meant for tests of the missing-library path.
void NastavSouborFbKlienta(const std::string& aSoubor);

}  // namespace vendrel
