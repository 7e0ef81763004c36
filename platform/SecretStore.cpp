/*
 * Keeps passwords in the desktop's Secret Service through libsecret, each item tagged with the
 * section and key attributes of Schema. Every public call first passes IsSecretServiceAvailable,
 * which asks the session bus once and remembers the answer in g_available under g_mutex. Lookups
 * search the items of (section, key) and take the first unlocked one with a loaded secret. Storing
 * and unlocking can bring up the desktop's prompt, so both run their libsecret work through
 * RunWaiting, which moves it to a worker thread while the caller's SecretWait runs on the calling
 * thread.
 */
#include "platform/SecretStore.h"

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

const SecretSchema* Schema() {
  // Built once on first use and shared by every call. The attribute list ends at the entry with a
  // null name, and the trailing zeros fill the struct's remaining fields. With SECRET_SCHEMA_NONE
  // the schema's name is matched as well, so searches and clears reach only items stored under
  // this schema.
  static const SecretSchema schema = {"org.pictoravell.Password",
                                      SECRET_SCHEMA_NONE,
                                      {
                                          {"section", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      },
                                      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// A session bus is there to ask: an address in the environment or the
// per-user bus socket. Without one nothing is started to find a service.
bool HaveSessionBus() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  struct stat st;
  // For XDG_RUNTIME_DIR=/run/user/1000 this checks that /run/user/1000/bus exists and is a socket;
  // a plain file there does not count.
  return ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

std::mutex g_mutex;
// -1 not asked yet, 0 no service, 1 a service owns its name; read and written only with g_mutex
// held.
int g_available = -1;

}  // namespace

bool IsSecretServiceAvailable() {
  // The lock is held through the bus round trip, so callers racing on the first check wait for one
  // answer instead of each asking.
  std::lock_guard lock(g_mutex);
  if (g_available < 0) {
    // Set before asking, so a missing bus, a failed connection or a failed call all leave 0
    // remembered until ResetSecretServiceCheck.
    g_available = 0;
    if (HaveSessionBus()) {
      // A service that runs now: one the bus would start on demand could
      // ask for a keyring password in a window nobody expects.
      GError* error = nullptr;
      if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error)) {
        // NameHasOwner only reports whether the name is owned now and starts nothing. The call
        // waits at most 2000 ms and takes no error pointer, so a failure simply leaves 0.
        if (GVariant* reply = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000,
                nullptr, nullptr)) {
          gboolean owned = FALSE;
          g_variant_get(reply, "(b)", &owned);
          g_available = owned ? 1 : 0;
          g_variant_unref(reply);
        }
        g_object_unref(bus);
      }
      if (error) g_error_free(error);
    }
  }
  return g_available == 1;
}

void ResetSecretServiceCheck() {
  std::lock_guard lock(g_mutex);
  // Back to -1 so the next IsSecretServiceAvailable asks the bus again; secret_service_disconnect
  // drops libsecret's shared service so later calls connect afresh.
  g_available = -1;
  secret_service_disconnect();
}

namespace {

// Runs `call` on a worker thread and calls `wait` on this thread until it
// ends; the call's result.
template <typename Result>
Result RunWaiting(const std::function<Result()>& call, const SecretWait& wait) {
  if (!wait) return call();
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  Result result {};
  std::thread worker([&] {
    Result r = call();
    std::lock_guard lock(mutex);
    result = r;
    done = true;
    ended.notify_all();
  });
  for (;;) {
    {
      std::unique_lock lock(mutex);
      // Waits in 15 ms slices with the lock held only inside this block, so wait() runs unlocked
      // and the worker can store its result meanwhile; the predicate also catches a notify sent
      // before the wait began.
      if (ended.wait_for(lock, std::chrono::milliseconds(15), [&] { return done; })) break;
    }
    wait();
  }
  worker.join();
  return result;
}

SecretService* Service(GError** error) {
  return secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, error);
}

// The default collection's locked state: 1 locked, 0 unlocked, -1 unknown
// (no such collection, or the service did not say).
int DefaultCollectionLocked() {
  GError* error = nullptr;
  SecretService* service = Service(&error);
  int locked = -1;
  if (service) {
    if (SecretCollection* collection =
            secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr,
                                             &error)) {
      locked = secret_collection_get_locked(collection) ? 1 : 0;
      g_object_unref(collection);
    }
    g_object_unref(service);
  }
  if (error) g_error_free(error);
  return locked;
}

// The items of (section, key), unlocked ones with their secrets loaded;
// never prompts. Free with g_list_free_full(list, g_object_unref).
GList* SearchItems(const std::string& section, const std::string& key, GError** error) {
  GHashTable* attributes =
      secret_attributes_build(Schema(), "section", section.c_str(), "key", key.c_str(), nullptr);
  // A null service makes libsecret use its default one. SECRET_SEARCH_ALL returns every match, not
  // only the first; without SECRET_SEARCH_UNLOCK, locked items come back still locked and with no
  // secret loaded.
  GList* items = secret_service_search_sync(nullptr, Schema(), attributes,
                                            static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
                                            nullptr, error);
  g_hash_table_unref(attributes);
  return items;
}

// The first unlocked item with a secret wins; locked ones only mark the result. For [locked,
// unlocked] the answer is SECRET_FOUND, for [locked] SECRET_LOCKED, for an empty list SECRET_NONE.
SECRET_LOOKUP ReadItems(GList* items, std::string* secret) {
  bool locked = false;
  for (GList* i = items; i; i = i->next) {
    auto* item = static_cast<SecretItem*>(i->data);
    if (secret_item_get_locked(item)) {
      locked = true;
      continue;
    }
    if (SecretValue* value = secret_item_get_secret(item)) {
      gsize length = 0;
      const gchar* text = secret_value_get(value, &length);
      if (secret) secret->assign(text ? text : "", text ? length : 0);
      secret_value_unref(value);
      return SECRET_FOUND;
    }
  }
  return locked ? SECRET_LOCKED : SECRET_NONE;
}

}  // namespace

bool IsSecretKeyringLocked() { return IsSecretServiceAvailable() && DefaultCollectionLocked() == 1; }

SECRET_STORE StoreSecret(const std::string& section, const std::string& key, const std::string& label,
                         const std::string& secret, const SecretWait& wait, std::string* why) {
  if (!IsSecretServiceAvailable()) return SECRET_STORE_UNAVAILABLE;
  std::string message;
  const std::function<SECRET_STORE()> call = [&]() {
    GError* error = nullptr;
    const gboolean ok =
        secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr,
                                   &error, "section", section.c_str(), "key", key.c_str(), nullptr);
    SECRET_STORE result = SECRET_STORED;
    if (!ok) {
      // A failure counts as locked when the service says so, or when the default collection is
      // still locked afterwards, as after a dismissed prompt.
      const bool locked = (error && g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED)) ||
                          DefaultCollectionLocked() == 1;
      result = locked ? SECRET_STORE_LOCKED : SECRET_STORE_REFUSED;
      message = error ? error->message : "the service gave no reason";
    }
    if (error) g_error_free(error);
    return result;
  };
  const SECRET_STORE result = RunWaiting(call, wait);
  if (result != SECRET_STORED && why) *why = message;
  return result;
}

SECRET_LOOKUP LookupSecret(const std::string& section, const std::string& key, std::string* secret) {
  if (!IsSecretServiceAvailable()) return SECRET_UNAVAILABLE;
  GError* error = nullptr;
  GList* items = SearchItems(section, key, &error);
  if (error) {
    g_error_free(error);
    g_list_free_full(items, g_object_unref);
    return SECRET_UNAVAILABLE;
  }
  const SECRET_LOOKUP result = ReadItems(items, secret);
  g_list_free_full(items, g_object_unref);
  return result;
}

SECRET_LOOKUP UnlockAndLookupSecret(const std::string& section, const std::string& key, std::string* secret,
                                    const SecretWait& wait) {
  // Only SECRET_LOCKED goes on to prompt; every other answer returns here without starting a
  // worker thread.
  const SECRET_LOOKUP first = LookupSecret(section, key, secret);
  if (first != SECRET_LOCKED) return first;
  const std::function<SECRET_LOOKUP()> call = [&]() {
    GError* error = nullptr;
    GList* items = SearchItems(section, key, &error);
    SECRET_LOOKUP result = error ? SECRET_UNAVAILABLE : SECRET_NONE;
    if (!error && items) {
      // This list borrows the items' pointers, hence plain g_list_free below while items keeps its
      // references.
      GList* locked = nullptr;
      for (GList* i = items; i; i = i->next)
        if (secret_item_get_locked(static_cast<SecretItem*>(i->data))) locked = g_list_append(locked, i->data);
      if (locked) {
        // The desktop's prompt; a cancelled one unlocks nothing.
        secret_service_unlock_sync(nullptr, locked, nullptr, nullptr, &error);
        g_list_free(locked);
      }
      // An unlock error is dropped: the search that follows decides, and items still locked then
      // give SECRET_LOCKED.
      if (error) {
        g_error_free(error);
        error = nullptr;
      }
      g_list_free_full(items, g_object_unref);
      items = SearchItems(section, key, &error);
      result = error ? SECRET_UNAVAILABLE : ReadItems(items, secret);
    }
    if (error) g_error_free(error);
    g_list_free_full(items, g_object_unref);
    return result;
  };
  return RunWaiting(call, wait);
}
bool ClearSecret(const std::string& section, const std::string& key) {
  if (!IsSecretServiceAvailable()) return false;
  GError* error = nullptr;
  secret_password_clear_sync(Schema(), nullptr, &error, "section", section.c_str(), "key", key.c_str(), nullptr);
  // Judged by the error alone, so a clear that matched no item still returns true.
  const bool ok = error == nullptr;
  if (error) g_error_free(error);
  return ok;
}
