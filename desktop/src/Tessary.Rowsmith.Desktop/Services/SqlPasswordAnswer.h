#pragma once

#include <QString>

namespace Tessary::Rowsmith::Desktop::Services {

// The password prompt's answer. It has no text form on purpose: the password must never reach a
// log or a screen through one.
struct SqlPasswordAnswer {
    QString Password{};
    bool Remember = false; // keep it in the protected storage, not only for this run

    friend bool operator==(const SqlPasswordAnswer&, const SqlPasswordAnswer&) = default;
};

} // namespace Tessary::Rowsmith::Desktop::Services
