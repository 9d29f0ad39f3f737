#pragma once

#include "shell/Themes/ThemeSwitcher.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <optional>

// What the screenshot programs share: "<program> <output folder> light|dark ..." and drawing one
// window into a PNG once it is on screen.
namespace Tessary::Desktop::Testing {

struct ScreenshotRun {
    QString Folder;
    QString Suffix; // "-light" or "-dark", for the file names
};

// Reads the folder and theme, makes the folder and applies the theme; none after printing the
// usage line when they are missing. moreUsage describes any further arguments.
inline std::optional<ScreenshotRun> StartScreenshots(QApplication& app, int argc, char** argv, const char* moreUsage = "")
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <output folder> light|dark%s\n", argv[0], moreUsage);
        return std::nullopt;
    }
    ScreenshotRun run{QString::fromLocal8Bit(argv[1]), QString()};
    const bool dark = QString::fromLatin1(argv[2]) == QStringLiteral("dark");
    QDir().mkpath(run.Folder);
    // The about window shows the version: a fixed one keeps the pictures comparable.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.4.2"));
    Themes::ThemeSwitcher::Apply(&app, dark ? Themes::ThemeVariant::Dark : Themes::ThemeVariant::Light);
    run.Suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
    return run;
}

// Shows the window, waits until it is drawn (and ready holds, when given), saves it as
// <folder>/<name>.png and says so. The window stays open.
inline bool SaveScreenshot(QWidget& window, const QString& folder, const QString& name, const std::function<bool()>& ready = {})
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "%s was never shown\n", qPrintable(name));
        return false;
    }
    if (ready && !QTest::qWaitFor(ready, 20000)) {
        std::fprintf(stderr, "%s never became ready\n", qPrintable(name));
        return false;
    }
    QTest::qWait(200);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    const bool saved = window.grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

} // namespace Tessary::Desktop::Testing
