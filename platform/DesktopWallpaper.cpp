#include "platform/DesktopWallpaper.h"

// The default settings backend is looked at: is the setting stored at all?
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "base/MessageReport.h"

namespace {

constexpr const char* kSchema = "org.gnome.desktop.background";

std::string GetUserName() {
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name) return pw->pw_name;
  if (const char* user = std::getenv("USER"); user && *user) return user;
  return "user";
}

GSettingsSchema* LookUpSchema() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return nullptr;
  return g_settings_schema_source_lookup(source, kSchema, TRUE);
}

bool HasUserValue(GSettings* settings, const char* key) {
  GVariant* value = g_settings_get_user_value(settings, key);
  if (value) g_variant_unref(value);
  return value != nullptr;
}

bool ReadsAs(GSettings* settings, const char* key, const char* expected) {
  gchar* value = g_settings_get_string(settings, key);
  const bool same = value && std::strcmp(value, expected) == 0;
  g_free(value);
  return same;
}

// Why the settings service did not keep what it was handed: the session
// bus it is reached through, when that cannot be had.
std::string WhyNotStored() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus) g_object_unref(bus);
  if (!error) return "the settings service refused them";
  std::string cause = "no session bus: " + std::string(error->message);
  g_error_free(error);
  return cause;
}

}  // namespace

std::string GetWallpaperFilePath() {
  std::string data;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    data = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || *home != '/') return std::string();
    data = std::string(home) + "/.local/share";
  }
  if (data.back() != '/') data += '/';
  const std::string folder = data + "pictoravell";
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return std::string();
  // A user name never leaves the folder.
  std::string user = GetUserName();
  for (char& c : user)
    if (c == '/') c = '_';
  return folder + "/PtWallpaper_" + user + ".bmp";
}

bool HasDesktopBackgroundSettings() {
  GSettingsSchema* schema = LookUpSchema();
  if (!schema) return false;
  const bool ok = g_settings_schema_has_key(schema, "picture-uri") && g_settings_schema_has_key(schema, "picture-options");
  g_settings_schema_unref(schema);
  return ok;
}

bool SetDesktopBackground(const std::string& path, bool tiled) {
  GSettingsSchema* schema = LookUpSchema();
  if (!schema || !g_settings_schema_has_key(schema, "picture-uri") ||
      !g_settings_schema_has_key(schema, "picture-options")) {
    if (schema) g_settings_schema_unref(schema);
    ReportMessage(MESSAGE_ERROR,
                  "The desktop background cannot be set: this desktop has no " + std::string(kSchema) + " settings.");
    return false;
  }
  const bool hasDark = g_settings_schema_has_key(schema, "picture-uri-dark");
  g_settings_schema_unref(schema);
  // Without a settings service GLib keeps the values in memory only: the
  // desktop would never see them, so that is said instead of a silent success.
  GSettingsBackend* backend = g_settings_backend_get_default();
  const bool kept = backend && std::strcmp(G_OBJECT_TYPE_NAME(backend), "GMemorySettingsBackend") != 0;
  if (backend) g_object_unref(backend);
  if (!kept) {
    ReportMessage(MESSAGE_ERROR, "The desktop background cannot be set: the desktop settings cannot be stored "
                                 "(no settings service runs in this session).");
    return false;
  }
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri) {
    ReportMessage(MESSAGE_ERROR, "The desktop background cannot be set to " + path + ".");
    return false;
  }
  const char* placement = tiled ? "wallpaper" : "centered";
  GSettings* settings = g_settings_new(kSchema);
  bool ok = g_settings_set_string(settings, "picture-options", placement);
  // A desktop may ignore a value that did not change: clear it first.
  g_settings_reset(settings, "picture-uri");
  if (hasDark) g_settings_reset(settings, "picture-uri-dark");
  g_settings_sync();
  // A settings service may refuse what it was handed (dconf without a
  // session bus only warns on stderr): whether it kept the values is seen
  // by reading them back once it has had them. A picture already set keeps
  // the same address, so the clearing is looked at too.
  bool stored = !HasUserValue(settings, "picture-uri") && (!hasDark || !HasUserValue(settings, "picture-uri-dark"));
  ok = g_settings_set_string(settings, "picture-uri", uri) && ok;
  if (hasDark) ok = g_settings_set_string(settings, "picture-uri-dark", uri) && ok;
  g_settings_sync();
  g_object_unref(settings);
  if (ok) {
    GSettings* check = g_settings_new(kSchema);
    stored = stored && ReadsAs(check, "picture-options", placement) && ReadsAs(check, "picture-uri", uri) &&
             (!hasDark || ReadsAs(check, "picture-uri-dark", uri));
    g_object_unref(check);
  }
  g_free(uri);
  if (!ok) {
    ReportMessage(MESSAGE_ERROR, "The desktop background cannot be set to " + path + ".");
  } else if (!stored) {
    ReportMessage(MESSAGE_ERROR, "The desktop background cannot be set: the desktop settings were not stored (" +
                                     WhyNotStored() + ").");
  }
  return ok && stored;
}
