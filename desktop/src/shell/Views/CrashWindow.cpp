#include "shell/Views/CrashWindow.h"

#include "foundation/TessaryLinks.h"
#include "platform/mvvm/UiThread.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/StyleClass.h"
#include "shell/Diagnostics/AppVersion.h"
#include "shell/Diagnostics/Launcher.h"
#include "shell/Diagnostics/LogsFolder.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace Tessary::Desktop::Views {
namespace {

using Platform::Ui::StyleClass::Add;

QLabel* WrappedLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    Platform::Ui::PlainText::SetLabel(label, text);
    return label;
}

QPushButton* Button(const QString& name, const QString& text, int horizontal, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    button->setStyleSheet(QStringLiteral("padding: 5px %1px;").arg(horizontal));
    return button;
}

} // namespace

QString CrashWindow::MailSubject(const QString& title)
{
    const auto version = Diagnostics::AppVersion::ThreePart();
    return title + u' ' + version.value_or(QString()) + QStringLiteral(" crash");
}

CrashWindow::CrashWindow(const QString& title, const QString& details, bool lastTime, QWidget* owner)
    : QDialog(owner), m_subject(MailSubject(title))
{
    setWindowTitle(title);
    const QString support = Core::TessaryLinks::SupportAddress.toString();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);

    auto* heading = WrappedLabel(QStringLiteral("HeadingText"),
                                 title + (lastTime ? QStringLiteral(" closed unexpectedly last time")
                                                   : QStringLiteral(" hit a problem it did not expect")),
                                 this);
    Add(heading, QStringLiteral("heading"));
    layout->addWidget(heading);

    const QString ask = QStringLiteral("To help us fix it, copy the details and send them to ") + support + u'.';
    layout->addWidget(WrappedLabel(
        QStringLiteral("NoteText"),
        lastTime ? QStringLiteral("Here is what happened. ") + ask
                 : QStringLiteral("You can keep working, but if something looks wrong, close the app and open it "
                                  "again. ") + ask,
        this));

    auto* promise = WrappedLabel(QStringLiteral("PromiseText"),
                                 QStringLiteral("The details hold no passwords, connection strings or tokens."), this);
    Add(promise, QStringLiteral("muted"));
    promise->setStyleSheet(QStringLiteral("font-size: 12px;"));
    layout->addWidget(promise);

    m_details = new QPlainTextEdit(this);
    m_details->setObjectName(QStringLiteral("DetailsBox"));
    m_details->setReadOnly(true);
    m_details->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_details->setFixedHeight(260);
    QFont mono;
    mono.setFamilies({QStringLiteral("Cascadia Mono"), QStringLiteral("Consolas"), QStringLiteral("Menlo"),
                      QStringLiteral("DejaVu Sans Mono")});
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(12);
    m_details->setFont(mono);
    m_details->setPlainText(details);
    layout->addWidget(m_details);

    auto* row = new QGridLayout;
    row->setHorizontalSpacing(8);
    row->setContentsMargins(0, 4, 0, 0);
    auto* copy = Button(QStringLiteral("CopyButton"), QStringLiteral("Copy details"), 14, this);
    Add(copy, QStringLiteral("accent"));
    auto* email = Button(QStringLiteral("EmailButton"), QStringLiteral("Email support"), 14, this);
    Platform::Ui::PlainText::SetToolTip(email, QStringLiteral("Write to ") + support +
                                                   QStringLiteral(", then paste the details"));
    auto* logs = Button(QStringLiteral("OpenLogsButton"), QStringLiteral("Open logs folder"), 14, this);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusText"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setContentsMargins(4, 0, 0, 0);
    Add(m_status, QStringLiteral("muted"));
    auto* close = Button(QStringLiteral("CloseButton"), QStringLiteral("Close"), 16, this);
    close->setDefault(true);
    row->addWidget(copy, 0, 0);
    row->addWidget(email, 0, 1);
    row->addWidget(logs, 0, 2);
    row->addWidget(m_status, 0, 3, Qt::AlignVCenter);
    row->addWidget(close, 0, 4);
    row->setColumnStretch(3, 1);
    layout->addLayout(row);

    connect(copy, &QPushButton::clicked, this, &CrashWindow::CopyDetails);
    connect(email, &QPushButton::clicked, this,
            [this] { Diagnostics::Launcher::Open(QUrl(Core::TessaryLinks::SupportMail(m_subject))); });
    connect(logs, &QPushButton::clicked, this, [this] { Platform::Mvvm::Ui::Fire(Diagnostics::LogsFolder::OpenAsync(this)); });
    // Close is both the default and the cancel button: Enter and Escape close the window too.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    Platform::Ui::Dialogs::FitHeightToContent(this, 680);
}

void CrashWindow::CopyDetails()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    clipboard->setText(m_details->toPlainText());
    m_status->setText(QStringLiteral("Copied."));
}

} // namespace Tessary::Desktop::Views
