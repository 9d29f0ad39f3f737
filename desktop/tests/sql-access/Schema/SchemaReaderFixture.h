#pragma once

#include "support/secrets/FakeSecretStore.h"
#include "support/catalog/CatalogFixture.h"

#include "sql-access/Schema/CatalogBatches.h"
#include "sql-access/SqlService.h"
#include "support/tds/TdsTestServer.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <stdexcept>

// A TLS test server that answers the server batch with CatalogFixture's facts; each test serves the
// catalog batch it needs and reads through SqlService::ReadSchemaAsync.

struct SchemaReaderTest : ::testing::Test {
    SchemaReaderTest()
    {
        Tessary::Tests::Tds::ServerOptions options;
        options.encryption = Tessary::Tests::Tds::Encryption::Required;
        server = std::make_unique<Tessary::Tests::Tds::TdsTestServer>(options);
        server->On(Tessary::Sql::Schema::CatalogBatches::ServerBatch(), CatalogFixture::ServerBatch());
        passwords.Set(Target().Server, *Target().UserName, QStringLiteral("Pa55word!"), false);
    }

    Tessary::Sql::SqlTarget Target() const
    {
        return Tessary::Sql::SqlTarget{QStringLiteral("127.0.0.1,%1").arg(server ? server->Port() : 0), QStringLiteral("Shop"),
                         Tessary::Sql::SqlSignIn::SqlLogin, true, QStringLiteral("tester")};
    }

    void ServeCatalog(const CatalogFixture::CatalogSets& sets, int count = 24)
    {
        server->On(Tessary::Sql::Schema::CatalogBatches::CatalogBatch(), CatalogFixture::CatalogBatch(sets, count));
    }

    Tessary::Sql::Schema::DatabaseSchema Read(Tessary::Platform::Core::CancellationToken token = {})
    {
        Tessary::Sql::SqlService service(nullptr, &passwords);
        return service.ReadSchemaAsync(Target(), token);
    }

    // The texts of the batches the server received, in order, the client's own session SETs aside.
    QStringList Batches() const
    {
        QStringList texts;
        for (const auto& request : server->Requests())
            if (request.kind == Tessary::Tests::Tds::Request::Kind::Batch && !request.text.startsWith(QLatin1String("SET ")))
                texts.append(request.text);
        return texts;
    }

    std::unique_ptr<Tessary::Tests::Tds::TdsTestServer> server;
    Tessary::Sql::SqlPasswords passwords{std::make_shared<FakeSecretStore>()};
};

inline const Tessary::Sql::Schema::TableInfo& TableNamed(const Tessary::Sql::Schema::DatabaseSchema& schema, const char* fullName)
{
    for (const auto& table : schema.Tables)
        if (table.FullName() == QLatin1String(fullName))
            return table;
    throw std::runtime_error(fullName);
}

