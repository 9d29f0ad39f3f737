// These run against the real Secret Service of the test command's private session (scripts/test
// starts it through scripts/with-keyring); each test keeps its item at a location of its own.
#include "platform/secrets/SecretStorageException.h"
#include "platform/secrets/Storage.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <iostream>

using namespace Tessary::Platform::Secrets;

namespace {

StorageCreationProperties PropertiesAt(const QString& folder)
{
    StorageCreationProperties properties;
    properties.CacheFileName = QStringLiteral("secrets.bin");
    properties.CacheDirectory = folder;
    properties.KeyringSchemaName = QStringLiteral("com.tessary.tests.secrets");
    properties.KeyringCollection = QStringLiteral("default");
    properties.KeyringSecretLabel = QStringLiteral("Tessary test secrets");
    properties.KeyringAttributes = {{QStringLiteral("Product"), QStringLiteral("Tessary")},
                                    {QStringLiteral("Kind"), QStringLiteral("Saved secrets")}};
    return properties;
}

class KeyringSecretStorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        try {
            m_storage = Storage::Create(PropertiesAt(m_folder.path()));
        } catch (const SecretStorageException& failure) {
            FAIL() << "No Secret Service answered; run the tests through scripts/test. " << failure.what();
        }
    }

    void TearDown() override
    {
        if (m_storage)
            m_storage->Clear();
    }

    QTemporaryDir m_folder;
    std::shared_ptr<ISecretStorage> m_storage;
};

} // namespace

TEST_F(KeyringSecretStorageTest, KeepsReplacesAndClearsTheBytesOfOneItem)
{
    EXPECT_TRUE(m_storage->ReadData().isEmpty());

    const QByteArray first("{\"a\":\"1\"}\0tail\xff", 15);
    m_storage->WriteData(first);
    EXPECT_EQ(m_storage->ReadData(), first);

    m_storage->WriteData(QByteArrayLiteral("{\"b\":\"2\"}"));
    EXPECT_EQ(m_storage->ReadData(), QByteArrayLiteral("{\"b\":\"2\"}"));

    m_storage->Clear();
    EXPECT_TRUE(m_storage->ReadData().isEmpty());
    EXPECT_NO_THROW(m_storage->Clear()) << "clearing a missing item is not a failure";
}

TEST_F(KeyringSecretStorageTest, StoragesOverOneLocationShareTheItemAndOtherLocationsDoNot)
{
    QTemporaryDir otherFolder;
    ASSERT_TRUE(otherFolder.isValid());
    auto sameLocation = Storage::Create(PropertiesAt(m_folder.path() + QStringLiteral("/./")));
    auto otherLocation = Storage::Create(PropertiesAt(otherFolder.path()));

    m_storage->WriteData("shared");
    otherLocation->WriteData("other");

    EXPECT_EQ(sameLocation->ReadData(), QByteArray("shared"));
    EXPECT_EQ(otherLocation->ReadData(), QByteArray("other"));

    sameLocation->Clear();
    EXPECT_TRUE(m_storage->ReadData().isEmpty());
    EXPECT_EQ(otherLocation->ReadData(), QByteArray("other"));
    otherLocation->Clear();
}

namespace {

// A session bus of its own on which nothing provides or can start a Secret Service: the case of a
// desktop without any keyring installed.
class BareSessionBus {
public:
    BareSessionBus()
    {
        if (!m_folder.isValid())
            return;
        const QString config = m_folder.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(QStringLiteral(
                       "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                       "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                       "</busconfig>")
                       .arg(m_folder.path())
                       .toUtf8());
        file.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        if (m_daemon.waitForStarted(5000) && m_daemon.waitForReadyRead(5000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed().toUtf8();
    }

    ~BareSessionBus()
    {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }

    const QByteArray& Address() const { return m_address; }

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QByteArray m_address;
};

} // namespace

TEST(KeyringSecretStorageSetUp, FailsWhenNoSecretServiceCanBeReached)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each child re-runs this test from its start; it must use the parent's bus, not start one of
    // its own (which would outlive it and keep the parent waiting).
    constexpr auto BareBusVariable = "TESSARY_TEST_BARE_BUS";
    std::optional<BareSessionBus> bareBus;
    if (!qEnvironmentVariableIsSet(BareBusVariable)) {
        bareBus.emplace();
        ASSERT_FALSE(bareBus->Address().isEmpty()) << "dbus-daemon did not start";
        qputenv(BareBusVariable, bareBus->Address());
    }
    const QByteArray bareBusAddress = qgetenv(BareBusVariable);
    struct Case {
        const char* name;
        const char* busAddress; // null: no address at all
    };
    const Case cases[] = {
        {"bus address pointing nowhere", "unix:path=/nonexistent/tessary-test-bus"},
        {"no bus address and no display", nullptr},
        {"a bus without any Secret Service", bareBusAddress.constData()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A child process of its own, so this process keeps its connection to the real bus.
        EXPECT_EXIT(
            {
                if (c.busAddress != nullptr)
                    setenv("DBUS_SESSION_BUS_ADDRESS", c.busAddress, 1);
                else
                    unsetenv("DBUS_SESSION_BUS_ADDRESS");
                unsetenv("DISPLAY");
                try {
                    Storage::Create(PropertiesAt(QStringLiteral("/tmp/tessary-unreachable")));
                } catch (const SecretStorageException& failure) {
                    std::cerr << failure.what() << std::endl;
                    std::_Exit(3);
                }
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(3), "The Secret Service could not be reached: .+\\.");
    }
    if (bareBus)
        qunsetenv(BareBusVariable);
}
