#pragma once

#include <QStringView>

namespace Tessary::Desktop::Views {

// The maker's web presence, as the about window shows it (a setting of the build).
struct MakerLinks {
    static constexpr QStringView WebDomain = u"tessary.com";
    static constexpr QStringView WebSite = u"https://tessary.com";
};

} // namespace Tessary::Desktop::Views
