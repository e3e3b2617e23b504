/*
 * Loads a Firebird client library at run time and binds each client entry point by name into a
 * TFBClientLibrary. Entry points the library lacks get a stub, so they raise only when called.
 * TFBClientLibraryList keeps the loaded libraries under one mutex: Acquire first looks for a
 * listed one by name, then refuses a place others could change, then loads and lists. One list
 * lives for the whole process behind AcquireClientLibrary and LoadedClientLibraryNames, so every
 * caller shares the same loaded libraries.
 */
#include "fbaccess/client_library.h"

#include "platform/env.h"
#include "platform/error.h"
#include "platform/text.h"
#include "platform/trusted_path.h"

namespace orv {
namespace {

// Stands in for an entry point the library does not export.
template <typename R, typename... A>
R NotLinked(A...) {
  throw Error("GDS function is not linked");
}

// R and A are deduced from the slot, so the fallback stub is instantiated with exactly the slot's
// signature and can be stored in it.
template <typename R, typename... A>
void Bind(void* module, const char* name, R (*&slot)(A...)) {
  void* address = Env::Current()->LibrarySymbol(module, name);
  slot = address ? reinterpret_cast<R (*)(A...)>(address) : &NotLinked<R, A...>;
}

}  // namespace

TFBClientLibrary::TFBClientLibrary(std::string name, void* module) : name_(std::move(name)) {
// #fn turns each member name into the symbol that is looked up, so a member's name must stay
// identical to the name the library exports.
#define ORV_BIND(fn) Bind(module, #fn, fn)
  ORV_BIND(isc_attach_database);
  ORV_BIND(isc_detach_database);
  ORV_BIND(isc_drop_database);
  ORV_BIND(isc_database_info);
  ORV_BIND(isc_start_multiple);
  ORV_BIND(isc_commit_transaction);
  ORV_BIND(isc_rollback_transaction);
  ORV_BIND(isc_commit_retaining);
  ORV_BIND(isc_rollback_retaining);
  ORV_BIND(isc_sqlcode);
  ORV_BIND(isc_interprete);
  ORV_BIND(isc_service_attach);
  ORV_BIND(isc_service_detach);
  ORV_BIND(isc_service_query);
  ORV_BIND(isc_service_start);
  ORV_BIND(isc_dsql_alloc_statement2);
  ORV_BIND(isc_dsql_prepare);
  ORV_BIND(isc_dsql_describe);
  ORV_BIND(isc_dsql_describe_bind);
  ORV_BIND(isc_dsql_execute);
  ORV_BIND(isc_dsql_execute2);
  ORV_BIND(isc_dsql_fetch);
  ORV_BIND(isc_dsql_free_statement);
  ORV_BIND(isc_dsql_sql_info);
  ORV_BIND(isc_create_blob2);
  ORV_BIND(isc_open_blob2);
  ORV_BIND(isc_get_segment);
  ORV_BIND(isc_put_segment);
  ORV_BIND(isc_close_blob);
  ORV_BIND(isc_cancel_blob);
#undef ORV_BIND
  // fb_interpret gets no stub: it stays nullptr when there is no module or the symbol is absent,
  // so a null value tells that the library lacks it.
  void* bounded = module ? Env::Current()->LibrarySymbol(module, "fb_interpret") : nullptr;
  fb_interpret = reinterpret_cast<decltype(fb_interpret)>(bounded);
}

std::string UnsafeClientLibraryPlace(const std::string& requested) {
  const std::string name = TrimText(requested);
  std::vector<std::string> files;
  // An empty name checks the places of both default names, because Acquire may fall back from the
  // first to the second.
  for (const std::string& tried :
       name.empty() ? std::vector<std::string>{kDefaultClientLibrary, kFirebirdClientLibrary}
                    : std::vector<std::string>{name}) {
    for (std::string& file : LibraryFilesOf(tried)) files.push_back(std::move(file));
  }
  return FirstUnsafePlace(files);
}

TFBClientLibrary& TFBClientLibraryList::Acquire(const std::string& requested) {
  const std::string name = TrimText(requested);
  // The lock is held through the lookup and the load, so two threads asking for an unlisted name
  // load it only once.
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& library : libraries_) {
    // An empty name returns the first listed library, whatever name it was loaded under.
    if (name.empty() || SameTextIgnoringCase(library->Name(), name)) return *library;
  }
  // Nothing is loaded from a place that anyone but root could change: a library runs
  // its code as the process as soon as it is loaded.
  const std::string unsafe = UnsafeClientLibraryPlace(name);
  if (!unsafe.empty()) throw Error(UnsafePermissionsText(unsafe));
  Env* env = Env::Current();
  std::string loaded_name = name;
  void* module = nullptr;
  // loaded_name keeps the first default when neither default loads, so the error names the first;
  // after a fallback it becomes the second.
  if (name.empty()) {
    loaded_name = kDefaultClientLibrary;
    module = env->LoadSharedLibrary(kDefaultClientLibrary);
    if (!module) {
      module = env->LoadSharedLibrary(kFirebirdClientLibrary);
      if (module) loaded_name = kFirebirdClientLibrary;
    }
  } else {
    module = env->LoadSharedLibrary(name);
  }
  if (!module) throw Error("Cannot load client DLL: " + loaded_name);
  // A library is listed only after a successful load. unique_ptr keeps each library at a fixed
  // address, so references already returned stay valid as the vector grows.
  libraries_.push_back(std::make_unique<TFBClientLibrary>(loaded_name, module));
  return *libraries_.back();
}

std::vector<std::string> TFBClientLibraryList::Names() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> names;
  for (auto& library : libraries_) names.push_back(library->Name());
  return names;
}

namespace {
// Never destroyed: libraries stay loaded until the process ends, and the system unloads
// them then.
TFBClientLibraryList& ProcessLibraries() {
  static TFBClientLibraryList* list = new TFBClientLibraryList;
  return *list;
}
}  // namespace

TFBClientLibrary& AcquireClientLibrary(const std::string& name) {
  return ProcessLibraries().Acquire(name);
}

std::vector<std::string> LoadedClientLibraryNames() {
  return ProcessLibraries().Names();
}

}  // namespace orv
