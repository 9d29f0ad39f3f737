#pragma once

#include <QString>
#include <optional>

namespace Tessary::Desktop::Diagnostics {

// The program's version as three numbers "major.minor.build", taken from the application's
// version text (missing numbers count as 0), or none when the application has no version.
class AppVersion {
public:
    static std::optional<QString> ThreePart();
};

} // namespace Tessary::Desktop::Diagnostics
