#pragma once

#include <QDialog>
#include <functional>

class QLabel;

namespace Tessary::Rowsmith::Desktop::Views {

class ScriptLines;

// Shows a sync script, coloured as T-SQL, before anything changes. Closes with int(ScriptAction):
// "Save as..." Save, "Sync target..." Sync; "Close", Escape, Enter and the title bar give 0, Close.
class ScriptWindow : public QDialog {
    Q_OBJECT
public:
    // Where Copy puts the text; throws with the user's sentence when it cannot.
    using Clipboard = std::function<void(const QString& text)>;

    explicit ScriptWindow(QWidget* owner = nullptr);
    ScriptWindow(const QString& title, const QString& note, const QString& script, QWidget* owner = nullptr);

    // The whole script it was given, which Copy copies.
    const QString& Script() const { return m_script; }

    // Tests give their own clipboard; an empty function restores the system one.
    static void UseClipboard(Clipboard clipboard);

    void OnCopy();
    void OnSave();
    void OnSync();
    void OnClose();

private:
    QString m_script;
    QLabel* m_copied = nullptr;
    ScriptLines* m_lines = nullptr;
};

} // namespace Tessary::Rowsmith::Desktop::Views
