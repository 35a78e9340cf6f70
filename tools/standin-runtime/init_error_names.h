#pragma once

#include <openvr.h>

#include <cstddef>

namespace standin {

/// One init error as the OpenVR header of this build names it.
struct InitErrorName {
    vr::EVRInitError error;
    const char* symbol;
};

/// Every init error the header defines, in its order; generated at build time from the header
/// by the program's own generator (cmake/generate-init-error-table.cmake), so the runtime's
/// names never lag the SDK.
extern const InitErrorName kInitErrorNames[];
extern const std::size_t kInitErrorNameCount;

} // namespace standin
