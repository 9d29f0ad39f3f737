#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

// The application's screenshots: each window group's source file registers its shots, and the
// screenshot program draws every one of them in the light or the dark theme.
namespace Screenshots {

// One window to draw: shown, drawn once ready() holds (at once when none), then closed.
struct Scene {
    std::shared_ptr<void> keep;        // what the window needs alive (view models, servers); goes last
    std::unique_ptr<QWidget> window;
    std::function<bool()> ready;
};

using SceneMaker = std::function<Scene()>;

// Adds a shot; its files are "<name>-light.png" and "<name>-dark.png". Call it from a namespace-
// scope initialiser: const bool registered = Screenshots::Register("password", [] { ... });
bool Register(const QString& name, SceneMaker make);

// Every registered shot by name.
const std::map<QString, SceneMaker>& All();

} // namespace Screenshots
