/*
 * Implements the window-test helpers: private user folders inside a temporary home, fixed-time
 * event pumping built on PumpWithin, the display's rectangle, a shown window's geometry read from
 * xdotool, and answering a toolkit box through its GTK signal. ShownWindowRect polls through
 * PumpUntil, so events keep being dispatched while it waits.
 */
#include "tests/support/WxTestSupport.h"

#include <glib-object.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>

#include "tests/support/TestSupport.h"

namespace testing_support {

void UsePrivateUserFolders(const TempDir& home) {
  const std::string root = home.path().string();
  for (const char* name : {"config", "data", "cache"}) std::filesystem::create_directories(root + "/" + name);
  setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
  // The config file lies under config/pictoravell, a folder not created here.
  setenv("PICTORAVELL_CONFIG", (root + "/config/pictoravell/pictoravell.conf").c_str(), 1);
  setenv("PICTORAVELL_TEST_HOME", root.c_str(), 1);
}

void PumpFor(long ms) {
  // A condition that never holds makes PumpWithin run the whole ms.
  PumpWithin([] { return false; }, ms);
}

wxRect ScreenRect() { return wxRect(0, 0, wxGetDisplaySize().x, wxGetDisplaySize().y); }

wxRect ShownWindowRect(const std::string& title) {
  std::string ids, geometry;
  if (!PumpUntil(
          [&] {
            // Anchoring with ^ and $ matches only the exact title.
            RunCommand("xdotool search --onlyvisible --name " + ShellQuote("^" + title + "$") + " 2>/dev/null", &ids);
            return !ids.empty();
          },
          5000))
    return wxRect();
  PumpFor(300);  // placed and sized
  // Only the first id, before the first newline, is asked for its geometry.
  RunCommand("xdotool getwindowgeometry --shell " + ids.substr(0, ids.find('\n')), &geometry);
  wxRect r;
  std::istringstream in(geometry);
  for (std::string line; std::getline(in, line);) {
    // Each line reads like "WIDTH=640", matched by its key at the line's start; that one sets
    // r.width to 640.
    const std::string value = line.substr(line.find('=') + 1);
    if (line.rfind("X=", 0) == 0) r.x = std::stoi(value);
    if (line.rfind("Y=", 0) == 0) r.y = std::stoi(value);
    if (line.rfind("WIDTH=", 0) == 0) r.width = std::stoi(value);
    if (line.rfind("HEIGHT=", 0) == 0) r.height = std::stoi(value);
  }
  return r;
}

void AnswerToolkitBox(wxDialog& box, int gtkResponse) {
  // The response id reaches the GTK widget's "response" signal, as its button's click would send
  // it.
  g_signal_emit_by_name(box.GetHandle(), "response", gtkResponse);
}

}  // namespace testing_support
