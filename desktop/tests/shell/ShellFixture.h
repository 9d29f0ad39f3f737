#pragma once

#include "foundation/Diagnostics/DiagnosticLog.h"
#include "support/common/ScopedEnvironment.h"
#include "support/common/TemporaryFolder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace Tessary::Tests {

// Each test gets its own application-data folder (through XDG_DATA_HOME), no diagnostics
// variable, and the log off before and after.
class ShellFixture : public ::testing::Test {
protected:
    ShellFixture()
        : m_data("XDG_DATA_HOME", m_folder.Path().toUtf8()), m_diagnostics("TESSARY_DIAGNOSTICS", std::nullopt)
    {
        Core::Diagnostics::DiagnosticLog::TurnOff();
    }
    ~ShellFixture() override { Core::Diagnostics::DiagnosticLog::TurnOff(); }

    QString LogsFolder() const { return m_folder.File(QStringLiteral("Tessary/logs")); }

    static QString ReadText(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    TemporaryFolder m_folder;

private:
    ScopedEnvironment m_data;
    ScopedEnvironment m_diagnostics;
};

} // namespace Tessary::Tests
