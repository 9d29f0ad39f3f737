// Draws the application's windows in one theme and saves each as a PNG, for looking at their
// layout by eye. Run it under a display (take.sh uses Xvfb):
//   tessary_rowsmith_screenshots <output folder> light|dark [name ...]
// With names, only those shots are drawn.
#include "Shots.h"

#include "platform/ui/GuardedApplication.h"
#include "support/shell/Screenshot.h"


namespace {

bool Draw(const QString& name, const Screenshots::SceneMaker& make, const QString& folder, const QString& suffix)
{
    Screenshots::Scene scene = make();
    const bool saved = Tessary::Desktop::Testing::SaveScreenshot(*scene.window, folder, name + suffix, scene.ready);
    scene.window->close();
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    Tessary::Platform::Ui::GuardedApplication app(argc, argv);
    const auto run = Tessary::Desktop::Testing::StartScreenshots(app, argc, argv, " [name ...]");
    if (!run)
        return 2;
    QStringList only;
    for (int i = 3; i < argc; ++i)
        only.append(QString::fromLocal8Bit(argv[i]));

    bool ok = true;
    for (const auto& [name, make] : Screenshots::All())
        if (only.isEmpty() || only.contains(name))
            ok &= Draw(name, make, run->Folder, run->Suffix);
    return ok ? 0 : 1;
}
