/*
 * Tests the desktop wallpaper helpers: where the wallpaper file goes, and how SetDesktopBackground
 * writes the picture URI and placement into the org.gnome.desktop.background settings through
 * GSettings. Each test picks a settings backend and data folders through environment variables
 * before its first GLib call, then checks both the return value and what a RecordingMessageSink
 * collected. REQUIRE_INSTALLED guards the tests that need the schema or the dconf module. GIO
 * declares the backend API in gsettingsbackend.h only when this macro is defined first.
 */
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/DesktopWallpaper.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RecordingMessageSink;
using testing_support::TempDir;

// g_settings_new aborts when the schema is missing, so this is only called after REQUIRE_INSTALLED
// has passed; a null string comes back as "".
std::string ReadKey(const char* key) {
  GSettings* settings = g_settings_new("org.gnome.desktop.background");
  gchar* value = g_settings_get_string(settings, key);
  std::string text = value ? value : "";
  g_free(value);
  g_object_unref(settings);
  return text;
}

// GLib reads its environment once per process; ctest runs each test alone.
TEST(DesktopWallpaper, FilePathIsInTheUsersDataFolder) {
  TempDir dir;
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  const std::string path = GetWallpaperFilePath();
  // rfind with position 0 tests for a prefix: the name continues after "PtWallpaper_" and ends in
  // ".bmp".
  EXPECT_EQ(path.rfind((dir / "data/pictoravell/PtWallpaper_").string(), 0), 0u) << path;
  EXPECT_EQ(path.substr(path.size() - 4), ".bmp");
  // Asking for the path also creates its folder.
  EXPECT_TRUE(fs::is_directory(dir / "data/pictoravell"));
}

TEST(DesktopWallpaper, SetsPictureAndPlacementThroughGSettings) {
  TempDir dir;
  setenv("GSETTINGS_BACKEND", "keyfile", 1);  // stored in a file of its own
  // Keeps the keyfile inside the temporary folder, so the user's own settings are not changed.
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  REQUIRE_INSTALLED(HasDesktopBackgroundSettings(), "org.gnome.desktop.background (package gsettings-desktop-schemas)");
  RecordingMessageSink sink;
  // true is stored as "wallpaper" and false as "centered"; a space in the path is written as %20
  // in the file URI.
  ASSERT_TRUE(SetDesktopBackground("/tmp/walls/PtWallpaper_me.bmp", true));
  EXPECT_EQ(ReadKey("picture-uri"), "file:///tmp/walls/PtWallpaper_me.bmp");
  EXPECT_EQ(ReadKey("picture-options"), "wallpaper");
  ASSERT_TRUE(SetDesktopBackground("/tmp/walls/a b.bmp", false));
  EXPECT_EQ(ReadKey("picture-uri"), "file:///tmp/walls/a%20b.bmp");
  EXPECT_EQ(ReadKey("picture-options"), "centered");
  // Not every installed schema has picture-uri-dark, so it is only checked where it exists, and
  // then it must hold the same URI.
  GSettingsSchema* schema =
      g_settings_schema_source_lookup(g_settings_schema_source_get_default(), "org.gnome.desktop.background", TRUE);
  if (g_settings_schema_has_key(schema, "picture-uri-dark")) {
    EXPECT_EQ(ReadKey("picture-uri-dark"), "file:///tmp/walls/a%20b.bmp");
  }
  g_settings_schema_unref(schema);
  // A successful write reports nothing.
  EXPECT_TRUE(sink.messages.empty());
}

// Settings only in memory (no settings service) are never seen by the
// desktop: false with a message, not a silent success.
TEST(DesktopWallpaper, SettingsThatCannotBeStoredAnswerFalseWithAMessage) {
  // The memory backend accepts writes that no other process ever sees, which SetDesktopBackground
  // must report as a failure.
  setenv("GSETTINGS_BACKEND", "memory", 1);
  REQUIRE_INSTALLED(HasDesktopBackgroundSettings(), "org.gnome.desktop.background (package gsettings-desktop-schemas)");
  RecordingMessageSink sink;
  EXPECT_FALSE(SetDesktopBackground("/tmp/walls/PtWallpaper_me.bmp", true));
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].first, MESSAGE_ERROR);
  EXPECT_NE(sink.messages[0].second.find("cannot be stored"), std::string::npos) << sink.messages[0].second;
}

// The desktop's settings service (dconf) reached through a session bus that
// is not there: the values are handed over, refused, and only a warning on
// stderr says so. The program reads them back and says why they were not
// stored.
TEST(DesktopWallpaper, SettingsTheServiceDoesNotKeepAnswerFalseWithTheCause) {
  TempDir dir;
  setenv("GSETTINGS_BACKEND", "dconf", 1);
  // Nothing creates this socket, so no session bus can be reached; XDG_RUNTIME_DIR likewise keeps
  // dconf's runtime files in the temporary folder.
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir / "no-bus").string()).c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  REQUIRE_INSTALLED(HasDesktopBackgroundSettings(), "org.gnome.desktop.background (package gsettings-desktop-schemas)");
  // GLib can fall back to another backend when dconf is not installed, so the backend's type name
  // confirms dconf is really in use; the reference returned here must be released.
  GSettingsBackend* backend = g_settings_backend_get_default();
  const std::string type = G_OBJECT_TYPE_NAME(backend);
  g_object_unref(backend);
  REQUIRE_INSTALLED(type == "DConfSettingsBackend", "the dconf settings module (package dconf-gsettings-backend)");
  for (int run = 0; run < 2; ++run) {  // the second: the same picture again
    // Each run has its own sink, so writing an unchanged value must still report the failure
    // again.
    RecordingMessageSink sink;
    EXPECT_FALSE(SetDesktopBackground((dir / "PtWallpaper_me.bmp").string(), true));
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].first, MESSAGE_ERROR);
    const std::string& text = sink.messages[0].second;
    EXPECT_NE(text.find("not stored"), std::string::npos) << text;
    EXPECT_NE(text.find("no session bus"), std::string::npos) << text;
  }
}

TEST(DesktopWallpaper, WithoutTheSchemaAnswersFalseWithAMessage) {
  TempDir dir;
  // An empty schema folder plus data folders that do not exist leave the schema nowhere to be
  // found, so both calls must fail gracefully instead of aborting inside g_settings_new.
  fs::create_directories(dir / "schemas");
  setenv("GSETTINGS_BACKEND", "memory", 1);
  setenv("GSETTINGS_SCHEMA_DIR", (dir / "schemas").c_str(), 1);
  setenv("XDG_DATA_DIRS", (dir / "none").c_str(), 1);
  setenv("XDG_DATA_HOME", (dir / "none2").c_str(), 1);
  RecordingMessageSink sink;
  EXPECT_FALSE(HasDesktopBackgroundSettings());
  EXPECT_FALSE(SetDesktopBackground("/tmp/w.bmp", false));
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_NE(sink.messages[0].second.find("desktop background cannot be set"), std::string::npos);
}

}  // namespace
