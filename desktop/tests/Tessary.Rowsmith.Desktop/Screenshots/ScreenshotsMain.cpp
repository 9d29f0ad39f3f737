// Draws the application's windows in one theme and saves each as a PNG, for looking at their
// layout by eye. Run it under a display (take.sh uses Xvfb):
//   tessary_rowsmith_screenshots <output folder> light|dark [name ...]
// With names, only those shots are drawn.
#include "Shots.h"

#include "platform/ui/GuardedApplication.h"
#include "shell/Themes/ThemeSwitcher.h"

#include <QDir>
#include <QTest>
#include <cstdio>

namespace {

bool Draw(const QString& name, const Screenshots::SceneMaker& make, const QString& folder, const QString& suffix)
{
    Screenshots::Scene scene = make();
    QWidget& window = *scene.window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "%s was never shown\n", qPrintable(name));
        return false;
    }
    if (scene.ready && !QTest::qWaitFor(scene.ready, 20000)) {
        std::fprintf(stderr, "%s never became ready\n", qPrintable(name));
        return false;
    }
    QTest::qWait(200);
    const QString path = QDir(folder).filePath(name + suffix + QStringLiteral(".png"));
    const bool saved = window.grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    window.close();
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    Tessary::Platform::Ui::GuardedApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <output folder> light|dark [name ...]\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const bool dark = QString::fromLatin1(argv[2]) == QStringLiteral("dark");
    QStringList only;
    for (int i = 3; i < argc; ++i)
        only.append(QString::fromLocal8Bit(argv[i]));
    QDir().mkpath(folder);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.4.2"));
    using Tessary::Desktop::Themes::ThemeSwitcher;
    using Tessary::Desktop::Themes::ThemeVariant;
    ThemeSwitcher::Apply(&app, dark ? ThemeVariant::Dark : ThemeVariant::Light);
    const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");

    bool ok = true;
    for (const auto& [name, make] : Screenshots::All())
        if (only.isEmpty() || only.contains(name))
            ok &= Draw(name, make, folder, suffix);
    return ok ? 0 : 1;
}
