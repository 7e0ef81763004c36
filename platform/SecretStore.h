#pragma once
// Passwords in the desktop's Secret Service (libsecret: GNOME Keyring,
// KWallet's service), stored under the program's schema with the settings
// section and key as attributes; no wxWidgets. Where no service answers on
// the session bus the caller keeps the secret its own way.

#include <string>

enum SECRET_LOOKUP {
  SECRET_FOUND,        // the secret was read
  SECRET_NONE,         // the service runs and holds no such secret
  SECRET_UNAVAILABLE,  // no session bus, or no service on it (or it refused)
};

// True when a Secret Service answers on the session bus (asked once and
// remembered; ResetSecretServiceCheck asks again).
bool IsSecretServiceAvailable();
void ResetSecretServiceCheck();

// The secret of (section, key); `label` is what the desktop's keyring shows.
bool StoreSecret(const std::string& section, const std::string& key, const std::string& label,
                 const std::string& secret);
SECRET_LOOKUP LookupSecret(const std::string& section, const std::string& key, std::string* secret);
bool ClearSecret(const std::string& section, const std::string& key);
