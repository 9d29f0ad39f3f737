#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace Tessary::Core {

// Links to the product's own addresses.
class TessaryLinks {
public:
    // Where users write for help; the one place that names it.
    static constexpr QStringView SupportAddress = u"support@tessary.com";

    // "mailto:" and the support address, with "?subject=" and the trimmed, percent-encoded subject
    // when the subject has any text.
    static QString SupportMail(const std::optional<QString>& subject = std::nullopt);
};

} // namespace Tessary::Core
