#include "shell/Views/AboutWindow.h"

#include "foundation/TessaryLinks.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/StyleClass.h"
#include "shell/Diagnostics/AppVersion.h"
#include "shell/Diagnostics/Launcher.h"
#include "shell/Views/MakerLinks.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace Tessary::Desktop::Views {
namespace {

using Platform::Ui::StyleClass::Add;

QLabel* Text(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    Platform::Ui::PlainText::SetLabel(label, text);
    return label;
}

QPushButton* Link(const QString& name, const QString& text, const QUrl& target, QWidget* parent)
{
    auto* link = new QPushButton(text, parent);
    link->setObjectName(name);
    link->setFlat(true);
    link->setAutoDefault(false);
    link->setCursor(Qt::PointingHandCursor);
    Add(link, QStringLiteral("link"));
    QObject::connect(link, &QPushButton::clicked, parent, [target] { Desktop::Diagnostics::Launcher::Open(target); });
    return link;
}

} // namespace

AboutWindow::AboutWindow(const QString& name, const QString& note, QWidget* owner) : QDialog(owner)
{
    const auto version = Diagnostics::AppVersion::ThreePart();
    setWindowTitle(QStringLiteral("About ") + name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);

    auto* nameText = Text(QStringLiteral("NameText"), name, this);
    nameText->setWordWrap(true);
    Add(nameText, QStringLiteral("heading"));
    layout->addWidget(nameText);
    auto* versionText =
        Text(QStringLiteral("VersionText"), QStringLiteral("Version ") + version.value_or(QStringLiteral("unknown")), this);
    Add(versionText, QStringLiteral("muted"));
    layout->addWidget(versionText);
    auto* noteText = Text(QStringLiteral("NoteText"), note, this);
    noteText->setWordWrap(true);
    noteText->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(noteText);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 4, 0, 0);
    grid->setHorizontalSpacing(12);
    auto* website = Text(QStringLiteral("WebsiteLabel"), QStringLiteral("Website"), this);
    auto* support = Text(QStringLiteral("SupportLabel"), QStringLiteral("Support"), this);
    Add(website, QStringLiteral("muted"));
    Add(support, QStringLiteral("muted"));
    grid->addWidget(website, 0, 0, Qt::AlignVCenter);
    grid->addWidget(Link(QStringLiteral("WebsiteLink"), MakerLinks::WebDomain.toString(),
                         QUrl(MakerLinks::WebSite.toString()), this),
                    0, 1, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(support, 1, 0, Qt::AlignVCenter);
    const QString subject = name + u' ' + version.value_or(QString());
    grid->addWidget(Link(QStringLiteral("SupportLink"), Core::TessaryLinks::SupportAddress.toString(),
                         QUrl(Core::TessaryLinks::SupportMail(subject)), this),
                    1, 1, Qt::AlignLeft | Qt::AlignVCenter);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("CloseButton"));
    close->setDefault(true);
    close->setStyleSheet(QStringLiteral("padding: 5px 16px;"));
    Add(close, QStringLiteral("accent"));
    layout->addSpacing(6);
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    Platform::Ui::Dialogs::FitHeightToContent(this, 480);
}

} // namespace Tessary::Desktop::Views
