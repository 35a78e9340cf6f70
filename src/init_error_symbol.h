#pragma once

#include <openvr.h>

/// The symbolic name of an init error, as `VRInitError_...` from the OpenVR header this program
/// is built against; for a code that header does not know, whatever the loader says. The
/// loader's own table is as old as the loader (the Windows package ships an older one than the
/// header), so asking it first would name newer errors "Unknown error (N)" on one platform only.
const char* initErrorSymbol(vr::EVRInitError error);

/// One line in plain words for the init errors a user most often meets (what it means, what to
/// do), without a line end; nullptr for the others. It goes on standard error after the symbol's
/// line, which stays alone on standard output.
const char* initErrorAdvice(vr::EVRInitError error);
