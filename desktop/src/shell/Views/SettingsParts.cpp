#include "shell/Views/SettingsParts.h"

#include "platform/ui/StyleClass.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Tessary::Desktop::Views::SettingsParts {

QVBoxLayout* Block(QVBoxLayout* parent)
{
    auto* block = new QVBoxLayout;
    block->setSpacing(6);
    parent->addLayout(block);
    return block;
}

QLabel* Caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

QLabel* Note(const QString& text, QWidget* parent)
{
    auto* note = new QLabel(text, parent);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    Platform::Ui::StyleClass::Add(note, QStringLiteral("muted"));
    return note;
}

QPushButton* Button(const QString& name, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

} // namespace Tessary::Desktop::Views::SettingsParts
