#pragma once

// Libraries of the application's own that it loads the first time one of
// their features is used, so that the system libraries they need (the
// calendar's data-server client, audio and speech) stay out of every start.
// A module is looked for beside the installed application, then where the
// build put it; once loaded it is never unloaded. Helper programs the
// application starts (formula conversion, fetching) are looked for alike.

#include <QString>

#include <QtGlobal>

namespace velmora {

// The exported function symbol of moduleFile (e.g. "velmora-voice.so"), or
// nullptr with failure set to why it could not be had.
QFunctionPointer resolveModuleFunction(const char *moduleFile, const char *symbol, QString &failure);

// The path of the helper program named name: the installed one when there is
// one, else the build's (which may not exist either).
QString helperProgramPath(const QString &name);

} // namespace velmora
