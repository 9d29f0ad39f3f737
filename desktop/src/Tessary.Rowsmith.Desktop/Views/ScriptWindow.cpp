#include "Tessary.Rowsmith.Desktop/Views/ScriptWindow.h"

#include "Tessary.Rowsmith.Desktop/Services/ScriptAction.h"
#include "Tessary.Rowsmith.Desktop/Views/ScriptLines.h"
#include "Tessary.Rowsmith.Desktop/Views/SqlTokens.h"
#include "foundation/Clipboard/ClipboardWriter.h"
#include "platform/core/Exception.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/StyleClass.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

namespace Tessary::Rowsmith::Desktop::Views {
namespace {

using Services::ScriptAction;
namespace StyleClass = Platform::Ui::StyleClass;

ScriptWindow::Clipboard& ClipboardInUse()
{
    static ScriptWindow::Clipboard clipboard;
    return clipboard;
}

QLabel* Text(QWidget* parent, const char* name, const QString& styleClass, const QString& text)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Platform::Ui::PlainText::SetLabel(label, text);
    StyleClass::Add(label, styleClass);
    return label;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text, const QString& tip)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    if (!tip.isEmpty())
        button->setToolTip(tip);
    return button;
}

} // namespace

ScriptWindow::ScriptWindow(QWidget* owner) : ScriptWindow(QString(), QString(), QString(), owner) {}

ScriptWindow::ScriptWindow(const QString& title, const QString& note, const QString& script, QWidget* owner)
    : QDialog(owner), m_script(script)
{
    setWindowTitle(title);
    resize(980, 680);
    setMinimumSize(600, 360);
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(0);

    auto* top = new QVBoxLayout;
    top->setSpacing(6);
    top->setContentsMargins(0, 0, 0, 10);
    top->addWidget(Text(this, "Heading", QStringLiteral("heading"), title));
    top->addWidget(Text(this, "Note", QStringLiteral("muted"), note));
    layout->addLayout(top);

    m_lines = new ScriptLines(SqlTokens::Lines(m_script), this);
    layout->addWidget(m_lines, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(10);
    bottom->setContentsMargins(0, 12, 0, 0);
    m_copied = Text(this, "Copied", QStringLiteral("muted"), QString());
    bottom->addWidget(m_copied, 1, Qt::AlignVCenter);
    auto* copy = Button(this, "OnCopy", QStringLiteral("Copy"), QStringLiteral("Copy the script shown"));
    auto* save = Button(this, "OnSave", QStringLiteral("Save as..."),
                        QStringLiteral("Write the whole script to a file, to review and run later. This only reads."));
    auto* sync = Button(this, "OnSync", QStringLiteral("Sync target..."),
                        QStringLiteral("Change the ticked tables in the target to match the source now, in one "
                                       "transaction. Asks first."));
    auto* close = Button(this, "OnClose", QStringLiteral("Close"), QString());
    StyleClass::Add(close, QStringLiteral("accent"));
    close->setDefault(true);
    for (QPushButton* button : {copy, save, sync, close})
        bottom->addWidget(button);
    layout->addLayout(bottom);

    connect(copy, &QPushButton::clicked, this, &ScriptWindow::OnCopy);
    connect(save, &QPushButton::clicked, this, &ScriptWindow::OnSave);
    connect(sync, &QPushButton::clicked, this, &ScriptWindow::OnSync);
    connect(close, &QPushButton::clicked, this, &ScriptWindow::OnClose);
    close->setFocus();
}

void ScriptWindow::UseClipboard(Clipboard clipboard)
{
    ClipboardInUse() = std::move(clipboard);
}

void ScriptWindow::OnCopy()
{
    try {
        if (const Clipboard& clipboard = ClipboardInUse())
            clipboard(m_script);
        else
            Core::Clipboard::ClipboardWriter::SetText(m_script);
        m_copied->setText(QStringLiteral("Copied."));
    } catch (const std::exception& failure) {
        m_copied->setText(Platform::Core::MessageOf(failure));
    }
}

void ScriptWindow::OnSave()
{
    done(int(ScriptAction::Save));
}

void ScriptWindow::OnSync()
{
    done(int(ScriptAction::Sync));
}

void ScriptWindow::OnClose()
{
    done(int(ScriptAction::Close));
}

} // namespace Tessary::Rowsmith::Desktop::Views
