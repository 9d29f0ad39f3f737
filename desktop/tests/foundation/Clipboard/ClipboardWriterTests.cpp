#include "foundation/Clipboard/ClipboardWriter.h"

#include "platform/core/Exceptions.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>

using Tessary::Core::Clipboard::ClipboardWriter;
using Tessary::Platform::Core::InvalidOperationException;

namespace {

class ClipboardWriterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (QCoreApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "tessary_foundation_tests";
            static char* argv[] = {name, nullptr};
            s_application = std::make_unique<QGuiApplication>(argc, argv);
        }
    }

    // Qt's GUI state must go before static destruction starts.
    static void TearDownTestSuite() { s_application.reset(); }

    static const QMimeData* Content()
    {
        return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    }

    static inline std::unique_ptr<QGuiApplication> s_application;
};

} // namespace

TEST_F(ClipboardWriterTest, PutsTheTextWithTheSecretMarker)
{
    ASSERT_NE(qobject_cast<QGuiApplication*>(QCoreApplication::instance()), nullptr);
    const QString cases[] = {
        QStringLiteral("SELECT 1;\r\nGO\r\n"),
        QString(),
        QString::fromUtf8("Z\xC3\xBCrich \xF0\x9F\x98\x80"),
    };
    for (const QString& text : cases) {
        SCOPED_TRACE(text.toStdString());
        ASSERT_TRUE(ClipboardWriter::SetText(text));
        const QMimeData* content = Content();
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->text(), text);
        EXPECT_EQ(content->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
    }
}

TEST_F(ClipboardWriterTest, RefusesAnotherThreadAndLeavesTheClipboardAlone)
{
    ASSERT_TRUE(ClipboardWriter::SetText(QStringLiteral("kept")));
    bool refused = false;
    std::thread other([&] {
        try {
            ClipboardWriter::SetText(QStringLiteral("from another thread"));
        } catch (const InvalidOperationException& failure) {
            refused = failure.Message() == QStringLiteral("Could not set the clipboard text.");
        }
    });
    other.join();
    EXPECT_TRUE(refused);
    EXPECT_EQ(Content()->text(), QStringLiteral("kept"));
}

TEST(ClipboardWriterWithoutApplication, FailsWithTheClipboardMessage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fresh child process, in which no GUI application was ever made.
    EXPECT_EXIT(
        {
            try {
                ClipboardWriter::SetText(QStringLiteral("text"));
            } catch (const InvalidOperationException& failure) {
                std::cerr << failure.what() << std::endl;
                std::_Exit(3);
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(3), "Could not set the clipboard text\\.");
}
