/*
 * Sends a non-empty address to the override's function when one is installed, else to the desktop
 * opener.
 */
#include "shell/LinkLauncher.h"

#include "platform/ProgramLauncher.h"

namespace {
LinkLauncherFunction g_launcher;
}

bool OpenLinkInBrowser(const std::string& url) {
  if (url.empty()) return false;
  if (g_launcher) return g_launcher(url);
  return OpenWithDesktop(url);
}

// Keeps the replaced function, restored on destruction, so overrides nest.
CLinkLauncherOverride::CLinkLauncherOverride(LinkLauncherFunction launcher) : m_previous(std::move(g_launcher)) {
  g_launcher = std::move(launcher);
}

CLinkLauncherOverride::~CLinkLauncherOverride() { g_launcher = std::move(m_previous); }
