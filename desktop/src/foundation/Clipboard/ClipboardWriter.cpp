#include "foundation/Clipboard/ClipboardWriter.h"

#include "platform/core/Exceptions.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

namespace Tessary::Core::Clipboard {

namespace {

// KDE's Klipper and the clipboard managers that follow it skip content carrying this entry; it is
// the X11 and Wayland counterpart of Windows' ExcludeClipboardContentFromMonitorProcessing.
constexpr auto PasswordManagerHint = "x-kde-passwordManagerHint";
constexpr auto SecretHint = "secret";

[[noreturn]] void ThrowNotSet()
{
    throw Platform::Core::InvalidOperationException(QStringLiteral("Could not set the clipboard text."));
}

} // namespace

bool ClipboardWriter::SetText(const QString& text)
{
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Without a GUI application there is no clipboard, and Qt's clipboard works only on its thread.
    if (application == nullptr || QThread::currentThread() != application->thread())
        ThrowNotSet();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr)
        ThrowNotSet();

    auto* content = new QMimeData;
    content->setText(text);
    content->setData(QString::fromLatin1(PasswordManagerHint), QByteArray(SecretHint));
    clipboard->setMimeData(content, QClipboard::Clipboard);

    // The platform may refuse ownership (a lost display connection, for one); then the text is not
    // there and the caller must not report it copied. The marker alone missing is no failure.
    const QMimeData* now = clipboard->mimeData(QClipboard::Clipboard);
    if (now == nullptr || now->text() != text)
        ThrowNotSet();
    return true;
}

} // namespace Tessary::Core::Clipboard
