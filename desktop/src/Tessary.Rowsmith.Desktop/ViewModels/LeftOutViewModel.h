#pragma once

#include <QString>

namespace Tessary::Rowsmith::Desktop::ViewModels {

// A table the pairing left out, with the sentence why.
struct LeftOutViewModel {
    QString Name{};
    QString Reason{};

    friend bool operator==(const LeftOutViewModel&, const LeftOutViewModel&) = default;
};

} // namespace Tessary::Rowsmith::Desktop::ViewModels
