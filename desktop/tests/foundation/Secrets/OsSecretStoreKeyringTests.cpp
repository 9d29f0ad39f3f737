// The store over the real Secret Service of the test command's private session.
#include "foundation/Secrets/OsSecretStore.h"
#include "foundation/Secrets/SecureStoreUnavailableException.h"
#include "platform/secrets/SecretStorageException.h"
#include "platform/secrets/Storage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

using namespace Tessary::Core;
using Tessary::Platform::Secrets::SecretStorageException;
using Tessary::Platform::Secrets::Storage;

TEST(OsSecretStoreKeyring, TwoStoresShareOneItemThatGoesWithTheLastKey)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    OsSecretStore passwords(folder.path());
    OsSecretStore assistantKeys(folder.path());

    ASSERT_NO_THROW(passwords.Set(QStringLiteral("sql-login|srv|sa"), QStringLiteral("s3cret \u00e9")))
        << "no Secret Service answered; run the tests through scripts/test";
    assistantKeys.Set(QStringLiteral("assistant-key:openai"), QStringLiteral("sk-test"));
    EXPECT_EQ(assistantKeys.Get(QStringLiteral("sql-login|srv|sa")), QStringLiteral("s3cret \u00e9"));
    EXPECT_EQ(passwords.Get(QStringLiteral("assistant-key:openai")), QStringLiteral("sk-test"));

    const auto item = Storage::Create(OsSecretStore::PropertiesFor(folder.path()));
    EXPECT_EQ(item->ReadData(),
              QByteArray(R"({"assistant-key:openai":"sk-test","sql-login|srv|sa":"s3cret \u00E9"})"));

    EXPECT_TRUE(passwords.Remove(QStringLiteral("sql-login|srv|sa")));
    EXPECT_TRUE(assistantKeys.Remove(QStringLiteral("assistant-key:openai")));
    EXPECT_TRUE(item->ReadData().isEmpty()) << "the item is removed with the last key";
}

TEST(OsSecretStoreKeyring, NoReachableKeyringMakesEveryOperationFailSafely)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A child process of its own, so this process keeps its connection to the real bus.
    EXPECT_EXIT(
        {
            setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tessary-test-bus", 1);
            OsSecretStore store(QStringLiteral("/tmp/tessary-unreachable"));
            if (store.Get(QStringLiteral("a")) || store.Remove(QStringLiteral("a")))
                std::_Exit(1);
            try {
                store.Set(QStringLiteral("a"), QStringLiteral("1"));
            } catch (const SecureStoreUnavailableException& failure) {
                try {
                    std::rethrow_exception(failure.Inner());
                } catch (const SecretStorageException& inner) {
                    std::cerr << failure.what() << " / " << inner.what() << std::endl;
                    std::_Exit(3);
                }
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(3), "cannot be reached.* / The Secret Service could not be reached");
}
