#pragma once

#include "platform/core/JsonValue.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace Tessary::Rowsmith {

// A project file's JSON as it stands, before its content is checked. Every member may be absent.
struct RowsmithProjectDatabase {
    std::optional<QString> Server;
    std::optional<QString> Database;
    std::optional<QString> SignIn;
    std::optional<QString> User;
    bool TrustServerCertificate = false;
};

struct RowsmithProjectFile {
    using Texts = std::optional<QList<std::optional<QString>>>;
    std::optional<RowsmithProjectDatabase> Source;
    std::optional<RowsmithProjectDatabase> Target;
    Texts Include;
    Texts Exclude;
    // Table names exactly as written, in file order.
    std::optional<QList<std::pair<QString, Texts>>> Keys;
    std::optional<QList<std::pair<QString, std::optional<QString>>>> Where;

    // Member names match ignoring case and unknown ones are ignored. A value of the wrong JSON
    // type fails with a JsonException carrying its path and position.
    static RowsmithProjectFile FromJson(const Platform::Core::JsonValue& document);
    // Indented by two spaces with CR LF, defaults left out, relaxed escaping; no final line break.
    QByteArray ToJson() const;
};

} // namespace Tessary::Rowsmith
