#include "foundation/Secrets/OsSecretStore.h"
#include "foundation/Secrets/SecureStoreUnavailableException.h"
#include "platform/core/Exceptions.h"
#include "platform/secrets/MemorySecretStorage.h"
#include "platform/secrets/SecretStorageException.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Tessary::Core;
using Tessary::Platform::Core::InnerOf;
using Tessary::Platform::Core::JsonException;
using Tessary::Platform::Secrets::ISecretStorage;
using Tessary::Platform::Secrets::MemorySecretStorage;
using Tessary::Platform::Secrets::SecretStorageException;
using Tessary::Platform::Secrets::StorageCreationProperties;
using Operation = MemorySecretStorage::Operation;

namespace {

// Every store of a test sits over one in-memory item, at a folder of the test's own.
class OsSecretStoreTest : public ::testing::Test {
protected:
    OsSecretStore MakeStore()
    {
        // Stores on two threads make their storage at once, so this records nothing but a count.
        return OsSecretStore(Folder(), [this](const StorageCreationProperties&) {
            ++m_made;
            return std::static_pointer_cast<ISecretStorage>(m_storage);
        });
    }

    static QString Folder()
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        return QStringLiteral("/tmp/tessary-secret-store-tests/%1.%2")
            .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()));
    }

    // The failure a store wrapped into SecureStoreUnavailableException, rethrown as it was.
    template <class Action>
    static std::exception_ptr InnerOfUnavailable(Action action)
    {
        try {
            action();
        } catch (const SecureStoreUnavailableException& failure) {
            EXPECT_EQ(failure.Message(), SecureStoreUnavailableException::FixedMessage());
            return failure.Inner();
        }
        ADD_FAILURE() << "SecureStoreUnavailableException expected";
        return nullptr;
    }

    std::shared_ptr<MemorySecretStorage> m_storage = std::make_shared<MemorySecretStorage>();
    std::atomic<int> m_made{0};
    StorageCreationProperties m_lastProperties;
};

} // namespace

TEST_F(OsSecretStoreTest, NewStoreIsEmptyAndCreatesNothingUntilSet)
{
    OsSecretStore store = MakeStore();
    EXPECT_EQ(m_made, 0) << "making a store touches no storage";

    EXPECT_EQ(store.Get(QStringLiteral("a")), std::nullopt);
    EXPECT_FALSE(store.Remove(QStringLiteral("a")));
    EXPECT_EQ(m_storage->Item(), std::nullopt);
    EXPECT_EQ(m_storage->WriteCount() + m_storage->ClearCount(), 0);

    store.Set(QStringLiteral("sql-login|srv|sa"), QStringLiteral("p\u00e4ss\"word"));
    EXPECT_EQ(m_storage->Item(), QByteArray(R"({"sql-login|srv|sa":"p\u00E4ss\u0022word"})"));
    EXPECT_EQ(store.Get(QStringLiteral("sql-login|srv|sa")), QStringLiteral("p\u00e4ss\"word"));
    EXPECT_EQ(m_made, 1) << "the storage is made once and kept";
}

TEST_F(OsSecretStoreTest, SetReplacesOneKeyAndKeysDifferingInCaseStayApart)
{
    OsSecretStore store = MakeStore();
    store.Set(QStringLiteral("Key"), QStringLiteral("upper"));
    store.Set(QStringLiteral("key"), QStringLiteral("lower"));
    store.Set(QStringLiteral("other"), QStringLiteral("1"));
    store.Set(QStringLiteral("other"), QStringLiteral("2"));

    EXPECT_EQ(store.Get(QStringLiteral("Key")), QStringLiteral("upper"));
    EXPECT_EQ(store.Get(QStringLiteral("key")), QStringLiteral("lower"));
    EXPECT_EQ(store.Get(QStringLiteral("KEY")), std::nullopt);
    EXPECT_EQ(store.Get(QStringLiteral("other")), QStringLiteral("2"));
}

TEST_F(OsSecretStoreTest, RemovingTheLastKeyDeletesTheItem)
{
    OsSecretStore store = MakeStore();
    store.Set(QStringLiteral("a"), QStringLiteral("1"));
    store.Set(QStringLiteral("b"), QStringLiteral("2"));

    EXPECT_TRUE(store.Remove(QStringLiteral("a")));
    EXPECT_EQ(m_storage->Item(), QByteArray(R"({"b":"2"})"));
    EXPECT_FALSE(store.Remove(QStringLiteral("a")));

    EXPECT_TRUE(store.Remove(QStringLiteral("b")));
    EXPECT_EQ(m_storage->Item(), std::nullopt) << "never an empty object";
    EXPECT_EQ(m_storage->ClearCount(), 1);
}

TEST_F(OsSecretStoreTest, EmptyAndNullContentReadAsAnEmptyStore)
{
    const std::optional<QByteArray> contents[] = {std::nullopt, QByteArray(), QByteArray("null"),
                                                  QByteArray(" null\r\n"), QByteArray("{}")};
    for (const auto& content : contents) {
        SCOPED_TRACE(content.value_or("<no item>").toStdString());
        m_storage->SetItem(content);
        OsSecretStore store = MakeStore();
        EXPECT_EQ(store.Get(QStringLiteral("a")), std::nullopt);
        EXPECT_FALSE(store.Remove(QStringLiteral("a")));
        store.Set(QStringLiteral("a"), QStringLiteral("1"));
        EXPECT_EQ(m_storage->Item(), QByteArray(R"({"a":"1"})"));
    }
}

TEST_F(OsSecretStoreTest, DamagedContentIsUnreadableAndStaysAsItWas)
{
    const QByteArray contents[] = {
        "not json", R"({"a":"1")", R"(["a"])", R"("a")", "42", R"({"a":1})", R"({"a":null})",
        R"({"a":{"b":"c"}})", R"({"a":"1"} {})", "{\"a\":\"\xff\"}",
    };
    for (const QByteArray& content : contents) {
        SCOPED_TRACE(content.toStdString());
        m_storage->SetItem(content);
        OsSecretStore store = MakeStore();
        EXPECT_EQ(store.Get(QStringLiteral("a")), std::nullopt);
        EXPECT_FALSE(store.Remove(QStringLiteral("a")));
        const std::exception_ptr inner = InnerOfUnavailable([&] { store.Set(QStringLiteral("b"), QStringLiteral("2")); });
        EXPECT_THROW(std::rethrow_exception(inner), JsonException);
        EXPECT_EQ(m_storage->Item(), content);
    }
}

TEST_F(OsSecretStoreTest, UnreachableOrFailingStorageChangesNothing)
{
    const auto refused = std::make_exception_ptr(SecretStorageException(QStringLiteral("Refused.")));
    struct Case {
        const char* name;
        Operation failing;
        QByteArray item;
    };
    // Removing one of two keys writes the rest; removing the only key clears the item.
    const Case cases[] = {
        {"read refused", Operation::Read, R"({"keep":"1","only":"1"})"},
        {"write refused after a good read", Operation::Write, R"({"keep":"1","only":"1"})"},
        {"clear refused after a good read", Operation::Clear, R"({"only":"1"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_storage = std::make_shared<MemorySecretStorage>();
        m_storage->SetItem(c.item);
        m_storage->FailWith(c.failing, refused);
        OsSecretStore store = MakeStore();

        const bool readable = c.failing != Operation::Read;
        EXPECT_EQ(store.Get(QStringLiteral("only")), readable ? std::optional(QStringLiteral("1")) : std::nullopt);
        EXPECT_FALSE(store.Remove(QStringLiteral("only")));
        if (c.failing != Operation::Clear) {
            EXPECT_EQ(InnerOfUnavailable([&] { store.Set(QStringLiteral("b"), QStringLiteral("2")); }), refused);
        }
        EXPECT_EQ(m_storage->Item(), c.item);
    }
}

TEST_F(OsSecretStoreTest, FailedSetUpIsRememberedAndReportedByEveryLaterUse)
{
    const auto noService = std::make_exception_ptr(SecretStorageException(QStringLiteral("No service.")));
    std::atomic<int> tries{0};
    OsSecretStore store(Folder(), [&](const StorageCreationProperties&) -> std::shared_ptr<ISecretStorage> {
        ++tries;
        std::rethrow_exception(noService);
    });

    EXPECT_EQ(store.Get(QStringLiteral("a")), std::nullopt);
    EXPECT_EQ(InnerOfUnavailable([&] { store.Set(QStringLiteral("a"), QStringLiteral("1")); }), noService);
    EXPECT_FALSE(store.Remove(QStringLiteral("a")));
    EXPECT_EQ(InnerOfUnavailable([&] { store.Set(QStringLiteral("a"), QStringLiteral("1")); }), noService);
    EXPECT_EQ(tries, 1);
}

TEST_F(OsSecretStoreTest, RunningOutOfMemoryIsNeverSwallowed)
{
    m_storage->FailWith(Operation::Read, std::make_exception_ptr(std::bad_alloc()));
    OsSecretStore store = MakeStore();
    EXPECT_THROW(store.Get(QStringLiteral("a")), std::bad_alloc);
    EXPECT_THROW(store.Set(QStringLiteral("a"), QStringLiteral("1")), std::bad_alloc);
    EXPECT_THROW(store.Remove(QStringLiteral("a")), std::bad_alloc);
}

TEST_F(OsSecretStoreTest, TwoStoresOverOneLocationWritingFromTwoThreadsKeepEveryKey)
{
    // A slow read leaves a wide gap between read and write: without one lock per location the two
    // stores would overwrite each other's keys.
    m_storage->SetReadDelay(std::chrono::milliseconds(2));
    OsSecretStore passwords = MakeStore();
    OsSecretStore assistantKeys = MakeStore();
    constexpr int PerThread = 25;
    auto writeKeys = [](OsSecretStore& store, const QString& prefix) {
        for (int i = 0; i < PerThread; ++i)
            store.Set(prefix + QString::number(i), QStringLiteral("v"));
    };
    std::thread first(writeKeys, std::ref(passwords), QStringLiteral("sql-login|s|u"));
    std::thread second(writeKeys, std::ref(assistantKeys), QStringLiteral("assistant-key:p"));
    first.join();
    second.join();

    for (int i = 0; i < PerThread; ++i) {
        EXPECT_EQ(passwords.Get(QStringLiteral("assistant-key:p") + QString::number(i)), QStringLiteral("v"));
        EXPECT_EQ(assistantKeys.Get(QStringLiteral("sql-login|s|u") + QString::number(i)), QStringLiteral("v"));
    }
}

TEST_F(OsSecretStoreTest, ConcurrentFirstUsesMakeTheStorageOnce)
{
    OsSecretStore store = MakeStore();
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&store] { store.Get(QStringLiteral("a")); });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(m_made, 1);
}

TEST_F(OsSecretStoreTest, NoFolderMeansTheApplicationDataFolder)
{
    const bool wasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/tmp/tessary-data-home");
    OsSecretStore store(std::nullopt, [this](const StorageCreationProperties& properties) {
        m_lastProperties = properties;
        return std::static_pointer_cast<ISecretStorage>(m_storage);
    });
    store.Get(QStringLiteral("a"));
    if (wasSet)
        qputenv("XDG_DATA_HOME", saved);
    else
        qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(m_lastProperties.Location(), QStringLiteral("/tmp/tessary-data-home/Tessary/secrets.bin"));
}

TEST(OsSecretStoreProperties, NameTheKeyringItemAndTheLocation)
{
    const StorageCreationProperties p = OsSecretStore::PropertiesFor(QStringLiteral("/data/Tessary"));
    EXPECT_EQ(p.Location(), QStringLiteral("/data/Tessary/secrets.bin"));
    EXPECT_EQ(p.KeyringSchemaName, QStringLiteral("com.tessary.secrets"));
    EXPECT_EQ(p.KeyringCollection, QStringLiteral("default"));
    EXPECT_EQ(p.KeyringSecretLabel, QStringLiteral("Tessary saved secrets"));
    const QList<QPair<QString, QString>> attributes = {{QStringLiteral("Product"), QStringLiteral("Tessary")},
                                                       {QStringLiteral("Kind"), QStringLiteral("Saved secrets")}};
    EXPECT_EQ(p.KeyringAttributes, attributes);
}

TEST(SecureStoreUnavailableException, TellsWhatThisProgramOffersInstead)
{
    const SecureStoreUnavailableException failure;
    EXPECT_EQ(failure.Message(),
              QStringLiteral("Tessary keeps your sign-in in the system's secure store, and it cannot be reached. "
                             "On Linux, install and unlock a keyring such as gnome-keyring (libsecret), or use your "
                             "az login instead: turn on Use az login in Settings."));
    EXPECT_EQ(failure.TypeName(), QStringLiteral("Tessary.Core.SecureStoreUnavailableException"));
}
