#pragma once

#include <QDateTime>
#include <QString>

namespace Tessary::Platform::Identity {

// A bearer token and the moment it stops being good.
struct AccessToken {
    QString Token;
    QDateTime ExpiresOn;
};

} // namespace Tessary::Platform::Identity
