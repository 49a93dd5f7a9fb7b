#pragma once

#include <QString>

#include <chrono>
#include <cmath>

namespace Vantrel::Core::Diagnostics::detail {

// Milliseconds since `start`, to the nearest whole number (halves away from
// zero), as invariant text.
inline QString ElapsedMilliseconds(std::chrono::steady_clock::time_point start) {
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    return QString::number(static_cast<long long>(std::round(elapsed.count())));
}

}  // namespace Vantrel::Core::Diagnostics::detail
