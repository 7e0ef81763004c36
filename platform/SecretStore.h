#pragma once
// Passwords in the desktop's Secret Service (libsecret: GNOME Keyring,
// KWallet's service), stored under the program's schema with the settings
// section and key as attributes; no wxWidgets. Where no service answers on
// the session bus the caller keeps the secret its own way.
//
// Only storing may bring up the desktop's prompt to unlock a locked keyring,
// and a prompt waits for the user: the call then runs on a worker thread
// while the calling thread goes on handling its windows (see SecretWait).

#include <functional>
#include <string>

enum SECRET_LOOKUP {
  SECRET_FOUND,        // the secret was read
  SECRET_NONE,         // the service runs and holds no such secret
  SECRET_UNAVAILABLE,  // no session bus, or no service on it (or it refused)
  SECRET_LOCKED,       // the service holds it in a locked keyring (nothing was asked)
};

enum SECRET_STORE {
  SECRET_STORED,             // the keyring holds the secret
  SECRET_STORE_UNAVAILABLE,  // no session bus, or no service on it
  SECRET_STORE_LOCKED,       // the keyring stayed locked (the unlock prompt was cancelled or could not show)
  SECRET_STORE_REFUSED,      // the service gave an error (its message in `why`)
};

// Called again and again on the calling thread while a call that may prompt
// runs (about every 15 ms): the place to keep the windows painting. An empty
// one just waits.
using SecretWait = std::function<void()>;

// True when a Secret Service answers on the session bus (asked once and
// remembered; ResetSecretServiceCheck asks again).
bool IsSecretServiceAvailable();
void ResetSecretServiceCheck();

// True when the service runs and its default keyring (where StoreSecret puts
// secrets) is locked, so that storing would prompt.
bool IsSecretKeyringLocked();

// The secret of (section, key); `label` is what the desktop's keyring shows.
// Storing into a locked keyring brings up the desktop's unlock prompt.
SECRET_STORE StoreSecret(const std::string& section, const std::string& key, const std::string& label,
                         const std::string& secret, const SecretWait& wait = {}, std::string* why = nullptr);
// Never prompts: a secret kept in a locked keyring gives SECRET_LOCKED.
SECRET_LOOKUP LookupSecret(const std::string& section, const std::string& key, std::string* secret);
// Reads the secret, unlocking its keyring first when it is locked (the
// desktop's prompt: `wait` as for StoreSecret). SECRET_LOCKED when it stayed locked.
SECRET_LOOKUP UnlockAndLookupSecret(const std::string& section, const std::string& key, std::string* secret,
                                    const SecretWait& wait = {});
// Removes the secret from unlocked keyrings (never prompts).
bool ClearSecret(const std::string& section, const std::string& key);
