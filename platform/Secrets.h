#pragma once

// Passwords at rest: sealed with a per-user key kept in a file only the user
// can read ($XDG_CONFIG_HOME/orvane/secret.key, default ~/.config). A stored
// value carries a marker prefix; a value without it is a plain password.

#include "Export.h"

#include <QString>

inline constexpr const char kProtectedMarker[] = "ORVSEAL1:";

// The protected form of a password (an empty password stays empty).
ORV_PLATFORM_API QString ProtectSecret(const QString& plain);
// The plain password from a stored value. A value without the marker is
// returned as it is. Raises RuntimeError when a protected value cannot be
// opened (another user's key, a damaged value).
ORV_PLATFORM_API QString UnprotectSecret(const QString& stored);
ORV_PLATFORM_API bool IsProtectedSecret(const QString& stored);
// Where the key lives (for tests and diagnostics; never the key itself).
ORV_PLATFORM_API QString SecretKeyFilePath();
