#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace Tessary::Sql::Schema {

struct ServerSetting {
    QString Name{};
    QString Value{}; // "" when the server gives none

    friend bool operator==(const ServerSetting&, const ServerSetting&) = default;
    QString ToString() const;
};

// The SQL Server instance a database lives on.
struct ServerInfo {
    QString Name{};
    QString ProductVersion{}; // "" when the server gives none
    std::optional<QString> ProductLevel{};
    std::optional<QString> UpdateLevel{};
    std::optional<QString> Edition{};
    qint32 EngineEdition = 0; // 0 when unknown
    std::optional<QString> Collation{};
    QList<ServerSetting> Settings{}; // empty on engine edition 5

    // The product's name, by engine edition first, else by the major version.
    QString Product() const;
    bool IsAzureSqlDatabase() const { return EngineEdition == 5; }

    friend bool operator==(const ServerInfo&, const ServerInfo&) = default;
    QString ToString() const;
};

} // namespace Tessary::Sql::Schema
