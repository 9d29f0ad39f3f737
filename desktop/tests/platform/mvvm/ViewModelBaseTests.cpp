#include "platform/mvvm/ViewModelBase.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>

using Tessary::Platform::Mvvm::ViewModelBase;

namespace {

class Sample : public ViewModelBase {
public:
    const std::optional<QString>& Error() const { return m_error; }
    bool SetError(std::optional<QString> value) { return SetProperty(m_error, std::move(value), "Error"); }
    QString seenDuringChanging;

private:
    std::optional<QString> m_error;
};

} // namespace

TEST(ViewModelBase, AnnouncesChangingBeforeAndChangedAfterTheValueIsStored)
{
    Sample model;
    QStringList events;
    QObject::connect(&model, &ViewModelBase::PropertyChanging, [&](std::string_view name) {
        events << "changing " + QString::fromUtf8(name.data(), qsizetype(name.size())) + " old="
                      + model.Error().value_or("none");
    });
    QObject::connect(&model, &ViewModelBase::PropertyChanged, [&](std::string_view name) {
        events << "changed " + QString::fromUtf8(name.data(), qsizetype(name.size())) + " new="
                      + model.Error().value_or("none");
    });

    EXPECT_TRUE(model.SetError(QStringLiteral("x")));
    EXPECT_EQ(events, (QStringList{"changing Error old=none", "changed Error new=x"}));
}

TEST(ViewModelBase, EqualValueRaisesNothingIncludingNoneToNone)
{
    Sample model;
    int raised = 0;
    QObject::connect(&model, &ViewModelBase::PropertyChanging, [&] { ++raised; });
    QObject::connect(&model, &ViewModelBase::PropertyChanged, [&] { ++raised; });

    EXPECT_FALSE(model.SetError(std::nullopt));
    model.SetError(QStringLiteral("x"));
    raised = 0;
    EXPECT_FALSE(model.SetError(QStringLiteral("x")));
    EXPECT_EQ(raised, 0);
    EXPECT_TRUE(model.SetError(QString())); // an empty text is not none
    EXPECT_EQ(raised, 2);
}
