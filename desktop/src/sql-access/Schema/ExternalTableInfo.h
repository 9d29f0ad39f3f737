#pragma once

#include <QString>
#include <optional>

namespace Tessary::Sql::Schema {

struct ExternalTableInfo {
    QString DataSource{};
    std::optional<QString> Location{};
    std::optional<QString> FileFormat{};
    std::optional<QString> RemoteSchema{};
    std::optional<QString> RemoteObject{};

    friend bool operator==(const ExternalTableInfo&, const ExternalTableInfo&) = default;
    QString ToString() const;
};

} // namespace Tessary::Sql::Schema
