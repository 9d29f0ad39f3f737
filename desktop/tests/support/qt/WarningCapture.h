#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

namespace Tessary::Tests {

// Takes every Qt warning of one test instead of standard error, to check what would be written there.
class WarningCapture {
public:
    WarningCapture()
    {
        {
            QMutexLocker lock(&Lock());
            Taken().clear();
        }
        m_previous = qInstallMessageHandler(&WarningCapture::Take);
    }
    ~WarningCapture() { qInstallMessageHandler(m_previous); }
    WarningCapture(const WarningCapture&) = delete;
    WarningCapture& operator=(const WarningCapture&) = delete;

    QStringList Lines() const
    {
        QMutexLocker lock(&Lock());
        return Taken();
    }

private:
    static void Take(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        QMutexLocker lock(&Lock());
        Taken() << message;
    }
    static QMutex& Lock()
    {
        static QMutex lock;
        return lock;
    }
    static QStringList& Taken()
    {
        static QStringList taken;
        return taken;
    }

    QtMessageHandler m_previous = nullptr;
};

} // namespace Tessary::Tests
