#pragma once

#include <QIcon>

namespace Tessary::Desktop::Styles {

// The program's icon: two rows on the accent colour, the source's in white above the target's in
// amber. Its colours are fixed, so it reads the same on any title bar and in either theme. Set
// once for the application at start-up; every window shows it.
class AppIcon {
public:
    static QIcon Make();
};

} // namespace Tessary::Desktop::Styles
