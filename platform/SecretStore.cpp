#include "platform/SecretStore.h"

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <cstdlib>
#include <mutex>

namespace {

const SecretSchema* Schema() {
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
  return ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

std::mutex g_mutex;
int g_available = -1;

}  // namespace

bool IsSecretServiceAvailable() {
  std::lock_guard lock(g_mutex);
  if (g_available < 0) {
    g_available = 0;
    if (HaveSessionBus()) {
      // A service that runs now: one the bus would start on demand could
      // ask for a keyring password in a window nobody expects.
      GError* error = nullptr;
      if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error)) {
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
  g_available = -1;
  secret_service_disconnect();
}

bool StoreSecret(const std::string& section, const std::string& key, const std::string& label,
                 const std::string& secret) {
  if (!IsSecretServiceAvailable()) return false;
  GError* error = nullptr;
  const gboolean ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                                 nullptr, &error, "section", section.c_str(), "key", key.c_str(),
                                                 nullptr);
  if (error) g_error_free(error);
  return ok;
}

SECRET_LOOKUP LookupSecret(const std::string& section, const std::string& key, std::string* secret) {
  if (!IsSecretServiceAvailable()) return SECRET_UNAVAILABLE;
  GError* error = nullptr;
  gchar* found = secret_password_lookup_sync(Schema(), nullptr, &error, "section", section.c_str(), "key",
                                             key.c_str(), nullptr);
  if (error) {
    g_error_free(error);
    return SECRET_UNAVAILABLE;
  }
  if (!found) return SECRET_NONE;
  if (secret) *secret = found;
  secret_password_free(found);
  return SECRET_FOUND;
}

bool ClearSecret(const std::string& section, const std::string& key) {
  if (!IsSecretServiceAvailable()) return false;
  GError* error = nullptr;
  secret_password_clear_sync(Schema(), nullptr, &error, "section", section.c_str(), "key", key.c_str(), nullptr);
  const bool ok = error == nullptr;
  if (error) g_error_free(error);
  return ok;
}
